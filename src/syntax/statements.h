// Statements.
#pragma once

#include "syntax/parse.h"

namespace vexil {

// Parses a block's contents (inner attributes, then statements) into `block`.
Status parse_block_contents(ParseStream& input, Node& block);
// One statement.
Result<NodeBox> parse_stmt(ParseStream& input);

}  // namespace vexil
