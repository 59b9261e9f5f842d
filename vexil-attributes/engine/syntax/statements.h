// Statements.
//
// The shapes of the nodes (their children, in order) are declared in node_kinds.def.
#pragma once

#include <cstdint>

#include "syntax/parse.h"

namespace vexil {

// Parses a block's contents (inner attributes, then statements) into `block`.
Status parse_block_contents(ParseStream& input, Node& block);
// One statement. An expression statement that is not block-like needs its `;` unless
// nothing follows it.
Result<NodeBox> parse_stmt(ParseStream& input);

// The children of each node kind are read through the typed views of syntax/ast.h.

}  // namespace vexil
