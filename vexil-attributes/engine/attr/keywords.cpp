#include "attr/keywords.h"

#include "syntax/expressions.h"

namespace vexil::attr {

Result<LitStrOrIdent> LitStrOrIdent::parse(ParseStream& input) {
    // A `$n:literal` or `$n:expr` fragment keeps its invisible group when printed.
    if (input.peek_string_literal()) return LitStrOrIdent(Kind::LitStr, input.bump());
    // The string literal's error is dropped: the identifier's is the one reported.
    VX_TRY(TokenTree ident, parse_ident(input));
    return LitStrOrIdent(Kind::Ident, std::move(ident));
}

Result<OwnedNode> parse_owned_expr(ParseStream& input) {
    VX_TRY(NodeBox expr, parse_expr(input));
    return OwnedNode(std::move(expr));
}

}  // namespace vexil::attr
