// Patterns.
//
// The shapes of the nodes (their children, in order) are declared in node_kinds.def.
#pragma once

#include "syntax/parse.h"

namespace vexil {

// pattern := `|`? pattern-no-top-alt (`|` pattern-no-top-alt)*
Result<NodeBox> parse_pattern(ParseStream& input);
// A single alternative (function and closure parameters, `let`).
Result<NodeBox> parse_pattern_no_top_alt(ParseStream& input);

// The children of each node kind are read through the typed views of syntax/ast.h.

}  // namespace vexil
