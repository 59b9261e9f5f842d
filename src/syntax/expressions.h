// Expressions, with rustc's precedence and associativity.
#pragma once

#include "syntax/parse.h"

namespace vexil {

// A full expression; struct literals allowed.
Result<NodeBox> parse_expr(ParseStream& input);
// An expression where a struct literal is barred at the top (conditions, scrutinees,
// `for` iterators): `if x == S {}` reads `S` as a path.
Result<NodeBox> parse_expr_no_struct(ParseStream& input);
// A block expression `{ ... }` (label and modifiers handled by the caller).
Result<NodeBox> parse_block(ParseStream& input);
// Whether the expression ends a statement without `;` (blocks, `if`, `match`, loops...).
bool is_block_like(const Node& expr);

}  // namespace vexil
