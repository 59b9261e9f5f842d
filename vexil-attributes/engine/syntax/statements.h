// Statements.
//
// Shapes (children in order; `?` optional, `*` repeated):
//   Block      brace group: Attr* (inner) statement*
//   LetStmt    Attr* `let` pattern (`:` type)? (`=` expr LetElse?)? `;`
//   LetElse    `else` Block
//   ExprStmt   expr `;`?         (outer attributes written before it are the expression's)
//   ItemStmt   item              (a `;` after an item is an EmptyStmt of its own)
//   MacroStmt  Attr* Path `!` group-token `;`?
//   EmptyStmt  `;`
//   GroupStmt  invisible group: statement  (a `$s:stmt` or `$i:item` fragment; a `;` after
//              the group is an EmptyStmt of its own)
// A macro invocation at the start of a statement is a MacroStmt when `;` follows it, or
// when its delimiters are braces and neither `.` nor `?` follows; otherwise it begins an
// expression (`m!(x).f();`, and a `m!(x)` that ends a block).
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
