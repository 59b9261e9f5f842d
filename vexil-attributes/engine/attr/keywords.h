// The primitives of the argument language: its ten keywords, and the small value
// forms `LitStrOrIdent`, `keyword = "text"` or `keyword = ident` (parse_str_arg) and
// `keyword = expression` (parse_expr_arg).
#pragma once

#include <string>
#include <string_view>

#include "attr/owned_node.h"
#include "tokens/error.h"
#include "syntax/parse.h"
#include "tokens/token.h"

namespace vexil::attr {

namespace kw {

// What the keywords below share, out of line: a keyword's text is all that differs.
bool peek_argument_keyword(Lookahead& lookahead, const ParseStream& input, std::string_view text);
Status parse_argument_keyword(ParseStream& input, std::string_view text);

// A keyword of the argument language: an identifier with a fixed text. It matches
// only that exact identifier (case included), never a raw identifier `r#name`.
template <class K>
struct Keyword {
    static bool peek(const ParseStream& input) { return input.peek_keyword(K::text); }
    // Tests the keyword as one alternative of a lookahead at `input` ("`skip`").
    static bool peek(Lookahead& lookahead, const ParseStream& input) { return peek_argument_keyword(lookahead, input, K::text); }
    // Consumes the keyword, or fails with "expected `skip`".
    static Status parse(ParseStream& input) { return parse_argument_keyword(input, K::text); }
};

#define VX_ARGUMENT_KEYWORD(word)                           \
    struct word : Keyword<word> {                           \
        static constexpr std::string_view text = #word;     \
    }
VX_ARGUMENT_KEYWORD(skip_all);
VX_ARGUMENT_KEYWORD(follows_from);
VX_ARGUMENT_KEYWORD(err);
VX_ARGUMENT_KEYWORD(ret);
VX_ARGUMENT_KEYWORD(name);
VX_ARGUMENT_KEYWORD(skip);
VX_ARGUMENT_KEYWORD(level);
VX_ARGUMENT_KEYWORD(fields);
VX_ARGUMENT_KEYWORD(parent);
VX_ARGUMENT_KEYWORD(target);
#undef VX_ARGUMENT_KEYWORD

}  // namespace kw

// A string literal or a plain identifier, kept as the user wrote it.
class LitStrOrIdent {
public:
    enum class Kind : uint8_t { LitStr, Ident };

    LitStrOrIdent(Kind kind, TokenTree token) : kind_(kind), token_(std::move(token)) {}

    // lit-str-or-ident := STRING | IDENT   (`self` and other reserved words refused)
    static Result<LitStrOrIdent> parse(ParseStream& input);
    // Appends the kept token unchanged.
    void print(TokenStreamBuilder& out) const { out.append(token_); }

    Kind kind() const { return kind_; }
    bool is_lit_str() const { return kind_ == Kind::LitStr; }
    bool is_ident() const { return kind_ == Kind::Ident; }
    const TokenTree& token() const { return token_; }
    Span span() const { return token_.span(); }

private:
    Kind kind_;
    TokenTree token_;
};

// keyword `=` lit-str-or-ident, e.g. `name = "load"` or `target = MY_TARGET`; the
// keyword is K::text of one of the keywords above.
Result<LitStrOrIdent> parse_str_arg(ParseStream& input, std::string_view keyword);

// Parses one full expression (struct literals allowed) into an owned tree.
Result<OwnedNode> parse_owned_expr(ParseStream& input);

// keyword `=` expression, e.g. `parent = None` or `follows_from = [a, b]`.
Result<OwnedNode> parse_expr_arg(ParseStream& input, std::string_view keyword);

}  // namespace vexil::attr
