// The primitives of the argument language: its ten keywords, and the small value
// forms `LitStrOrIdent`, `keyword = "text"` or `keyword = ident` (parse_str_arg) and
// `keyword = expression` (parse_expr_arg).
#pragma once

#include "attr/owned_node.h"
#include "syntax/parse.h"
#include "tokens/error.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil::attr {

namespace kw {

// A keyword of the argument language: an identifier with a fixed text. It matches
// only that exact identifier (case included), never a raw identifier `r#name`.
// The keywords differ only in their text, so one out-of-line copy serves them all.
struct Keyword {
    StringView text;

    bool peek(const ParseStream& input) const noexcept { return input.peek_keyword(text); }
    // Tests the keyword as one alternative of a lookahead at `input` ("`skip`").
    bool peek(Lookahead& lookahead, const ParseStream& input) const;
    // Consumes the keyword, or fails with "expected `skip`".
    Status parse(ParseStream& input) const;
};

inline constexpr Keyword skip_all{"skip_all"};
inline constexpr Keyword follows_from{"follows_from"};
inline constexpr Keyword err{"err"};
inline constexpr Keyword ret{"ret"};
inline constexpr Keyword name{"name"};
inline constexpr Keyword skip{"skip"};
inline constexpr Keyword level{"level"};
inline constexpr Keyword fields{"fields"};
inline constexpr Keyword parent{"parent"};
inline constexpr Keyword target{"target"};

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

// keyword `=`, both consumed: the start of every `keyword = value` argument.
Status parse_keyword_eq(ParseStream& input, const kw::Keyword& keyword);

// keyword `=` lit-str-or-ident, e.g. `name = "load"` or `target = MY_TARGET`.
Result<LitStrOrIdent> parse_str_arg(ParseStream& input, const kw::Keyword& keyword);

// Parses one full expression (struct literals allowed) into an owned tree.
Result<OwnedNode> parse_owned_expr(ParseStream& input);

// keyword `=` expression, e.g. `parent = None` or `follows_from = [a, b]`.
Result<OwnedNode> parse_expr_arg(ParseStream& input, const kw::Keyword& keyword);

}  // namespace vexil::attr
