// Expressions, with rustc's precedence and associativity.
//
// The shapes of the nodes (their children, in order) are declared in node_kinds.def.
#pragma once

#include "syntax/parse.h"
#include "tokens/text.h"

namespace vexil {

// A full expression; struct literals allowed.
Result<NodeBox> parse_expr(ParseStream& input);
// An expression where a struct literal is barred at the top (conditions, scrutinees,
// `for` iterators): `if x == S {}` reads `S` as a path.
Result<NodeBox> parse_expr_no_struct(ParseStream& input);
// block := `{` inner-attrs statements `}`        -> Block (a brace group)
Result<NodeBox> parse_block(ParseStream& input);
// Whether the expression ends a statement without `;` (blocks, `if`, `match`, loops...),
// looking through invisible groups. Async blocks are not among them.
bool is_block_like(const Node& expr);

// The children of each node kind are read through the typed views of syntax/ast.h.

}  // namespace vexil
