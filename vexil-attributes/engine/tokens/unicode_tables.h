// Unicode character classes the lexer needs beyond ASCII.
#pragma once

namespace vexil {

// XID_Start.
bool in_xid_start(char32_t c);
// XID_Continue less XID_Start.
bool in_xid_continue_only(char32_t c);

}  // namespace vexil
