/*
 * Matches the fixed words of the argument language and reads the values written after them.
 * parse_str_arg and parse_expr_arg both start with parse_keyword_eq, so the keyword and the `=`
 * are already consumed when the value itself turns out wrong. VX_CHECK and VX_TRY pass a failure
 * straight to the caller.
 */
#include "attr/keywords.h"

#include "syntax/expressions.h"

namespace vexil::attr {

namespace kw {

bool Keyword::peek(Lookahead& lookahead, const ParseStream& input) const {
    return lookahead.test(input.peek_keyword(text), concat("`", text, "`"));
}

Status Keyword::parse(ParseStream& input) const {
    // The test comes before the bump, so on a mismatch this function consumes nothing and the
    // error is raised at the token that did not match.
    if (!input.peek_keyword(text)) return input.error(concat("expected `", text, "`"));
    input.bump();
    return success();
}

}  // namespace kw

Result<LitStrOrIdent> LitStrOrIdent::parse(ParseStream& input) {
    // A `$n:literal` or `$n:expr` fragment keeps its invisible group when printed.
    if (input.peek_string_literal()) return LitStrOrIdent(Kind::LitStr, input.bump());
    // The string literal's error is dropped: the identifier's is the one reported.
    VX_TRY(TokenTree&& ident, parse_ident(input));
    return LitStrOrIdent(Kind::Ident, std::move(ident));
}

Status parse_keyword_eq(ParseStream& input, const kw::Keyword& keyword) {
    VX_CHECK(keyword.parse(input));
    VX_CHECK(parse_punct(input, '='));
    return success();
}

Result<LitStrOrIdent> parse_str_arg(ParseStream& input, const kw::Keyword& keyword) {
    VX_CHECK(parse_keyword_eq(input, keyword));
    return LitStrOrIdent::parse(input);
}

Result<OwnedNode> parse_owned_expr(ParseStream& input) {
    VX_TRY(NodeBox&& expr, parse_expr(input));
    return OwnedNode(std::move(expr));
}

Result<OwnedNode> parse_expr_arg(ParseStream& input, const kw::Keyword& keyword) {
    VX_CHECK(parse_keyword_eq(input, keyword));
    return parse_owned_expr(input);
}

}  // namespace vexil::attr
