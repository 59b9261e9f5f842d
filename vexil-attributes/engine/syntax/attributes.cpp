#include "syntax/attributes.h"

#include "syntax/paths.h"

namespace vexil {

namespace {

// The contents of an attribute's brackets begin with a path (`doc`, `::a::b`,
// `unsafe(no_mangle)`); the rest is kept unread. A macro's `$m:meta` fragment is an
// invisible group holding the whole contents.
Status check_attr_contents(const ParseStream& input, const TokenTree& brackets) {
    TokenTree group = brackets;
    while (true) {
        ParseStream contents = input.fork().nested(group);
        if (contents.peek_ident() || contents.peek_punct("::")) return success();
        bool fragment = contents.peek_group(Delimiter::None) && !contents.peek_tree(1).valid();
        if (!fragment) return expected_found(contents, "identifier");
        group = contents.peek_tree();
    }
}

// attr := `#` `!`? `[` path ... `]`       (the caller has seen `#`, `!` and the brackets)
Result<NodeBox> parse_attr(ParseStream& input, bool inner) {
    NodeBox attr = input.bump_into_new(NodeKind::Attr);
    if (inner) input.bump_into(*attr);
    TokenTree brackets = input.bump();
    VX_CHECK(check_attr_contents(input, brackets));
    attr->add(std::move(brackets));
    return attr;
}

bool is_restriction_word(const TokenTree& t) {
    return t.is_ident("crate") || t.is_ident("self") || t.is_ident("super");
}

}  // namespace

bool peek_outer_attr(const ParseStream& input) {
    return input.peek_punct("#") && input.peek_group(Delimiter::Bracket, 1);
}

ParseStream skip_outer_attrs(const ParseStream& input) {
    ParseStream ahead = input.fork();
    while (peek_outer_attr(ahead)) {
        ahead.bump();
        ahead.bump();
    }
    return ahead;
}

bool peek_inner_attr(const ParseStream& input) {
    return input.peek_punct("#") && input.peek_punct("!", 1) && input.peek_group(Delimiter::Bracket, 2);
}

// outer-attr := `#` `[` attr `]`
Status parse_outer_attrs(ParseStream& input, Node& into) {
    while (peek_outer_attr(input)) {
        VX_CHECK(add(into, parse_attr(input, false)));
    }
    return success();
}

// inner-attr := `#` `!` `[` attr `]`
Status parse_inner_attrs(ParseStream& input, Node& into) {
    while (peek_inner_attr(input)) {
        VX_CHECK(add(into, parse_attr(input, true)));
    }
    return success();
}

// visibility := (`pub` (`(` (`crate` | `self` | `super` | `in` simple-path) `)`)?)?
Result<NodeBox> parse_visibility(ParseStream& input) {
    NodeBox vis = make_node(NodeKind::Visibility);
    // A macro's `$v:vis` fragment: an invisible group holding a whole visibility, maybe
    // an empty one. Kept as one token; any other group is left for what follows.
    if (input.peek_group(Delimiter::None)) {
        NestingGuard guard(input);
        if (guard.exceeded()) return guard.error();
        if (peek_invisible_group_holding(input, parse_visibility)) input.bump_into(*vis);
        return vis;
    }
    if (!input.peek_keyword("pub")) return vis;
    input.bump_into(*vis);
    if (!input.peek_group(Delimiter::Parenthesis)) return vis;
    TokenTree group = input.peek_tree();
    TokenStream contents = group.contents();
    auto it = contents.begin();
    if (it == contents.end()) return vis;
    TokenTree first = *it;
    if (is_restriction_word(first) && ++it == contents.end()) {
        input.bump_into(*vis);
        return vis;
    }
    if (first.is_ident("in")) {
        ParseStream inner = input.fork().nested(group);
        inner.bump();
        VX_CHECK(parse_path(inner, PathStyle::Mod));
        VX_CHECK(expect_end(inner));
        input.bump_into(*vis);
    }
    return vis;
}


}  // namespace vexil
