// Pieces of the expression grammar shared by its source files and by statements.
#pragma once

#include <cstdint>

#include "syntax/parse.h"

namespace vexil::expr_detail {

// Where an expression stands, as far as the grammar cares.
struct Restrictions {
    bool no_struct = false;  // a path followed by `{` is not a struct literal
    bool stmt_expr = false;  // at the start of a statement: a block-like expression ends it
    bool allow_let = false;  // `let` may be an operand (conditions, let chains)
};

// Binding strength of operators, weakest first.
enum class Prec : uint8_t {
    Jump,  // return, break, closures: their operand extends as far as it can
    Assign,
    Range,
    Or,
    And,
    Compare,
    BitOr,
    BitXor,
    BitAnd,
    Shift,
    Sum,
    Product,
    Cast,
    Prefix,
};

// expression at or above `min` (binary operators weaker than `min` are left unread)
Result<NodeBox> parse_assoc(ParseStream& input, Restrictions r, Prec min);
// The binary-operator loop over an operand already parsed.
Result<NodeBox> parse_assoc_rest(ParseStream& input, Restrictions r, Prec min, NodeBox lhs);
// The postfix loop (`?`, `.f`, `.f()`, `.await`, calls, indexing) over an operand already parsed.
Result<NodeBox> parse_postfix(ParseStream& input, Restrictions r, NodeBox base);
// A full expression under the given restrictions.
inline Result<NodeBox> parse_expr_with(ParseStream& input, Restrictions r) { return parse_assoc(input, r, Prec::Jump); }

// Operands that are not operators or paths: literals, groups, blocks, control flow,
// closures (expressions_compound.cpp).
Result<NodeBox> parse_compound(ParseStream& input, Restrictions r);

// Whether an expression can start at the n-th tree ahead (rustc's list).
bool can_begin_expr(const ParseStream& input, size_t n = 0);

// Moves the Attr children of `attrs` in front of the expression's own children (into an
// AttrExpr when the expression is a group node).
NodeBox attach_attrs(NodeBox expr, NodeBox attrs);

// label := `'` ident `:`
bool peek_label(const ParseStream& input);
Result<NodeBox> parse_label(ParseStream& input);

// `try!(..)`: the 2015 edition's macro, whose name later editions reserve. Its path is
// the one segment `try`.
bool peek_legacy_try_macro(const ParseStream& input, size_t n = 0);
NodeBox parse_legacy_try_path(ParseStream& input);

// "expected expression, found ..." at the next token.
SyntaxError expected_expression(const ParseStream& input);

}  // namespace vexil::expr_detail
