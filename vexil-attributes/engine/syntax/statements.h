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
#include <vector>

#include "syntax/parse.h"

namespace vexil {

// Parses a block's contents (inner attributes, then statements) into `block`.
Status parse_block_contents(ParseStream& input, Node& block);
// One statement. An expression statement that is not block-like needs its `;` unless
// nothing follows it.
Result<NodeBox> parse_stmt(ParseStream& input);

// ---- Read-only views for the code generator --------------------------------------
// Pointers point into the node given and live as long as it does; nullptr means absent.

enum class StmtKind : uint8_t { Let, Item, Expr, Macro, Empty, NotAStatement };
StmtKind stmt_kind(const Node& stmt);
// Whether the statement ends with `;` (ExprStmt, MacroStmt, LetStmt, EmptyStmt).
bool stmt_has_semi(const Node& stmt);
// The expression of an ExprStmt.
const Node* stmt_expr(const Node& stmt);
// The item of an ItemStmt.
const Node* stmt_item(const Node& stmt);

// Block
std::vector<const Node*> block_stmts(const Node& block);
std::vector<const Node*> block_inner_attrs(const Node& block);
// The last statement of the block when it is an expression statement without `;`.
const Node* block_tail_expr(const Node& block);

// LetStmt
const Node* let_pattern(const Node& let);
const Node* let_type(const Node& let);
const Node* let_init(const Node& let);
const Node* let_else_block(const Node& let);  // the Block after `else`

}  // namespace vexil
