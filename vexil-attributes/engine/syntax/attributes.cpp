#include "syntax/attributes.h"

#include "syntax/paths.h"

namespace vexil {

namespace {

// The contents of an attribute's brackets begin with a path (`doc`, `::a::b`,
// `unsafe(no_mangle)`); the rest is kept unread.
Status check_attr_contents(const ParseStream& input, const TokenTree& brackets) {
    ParseStream contents = input.fork().nested(brackets);
    if (contents.peek_ident() || contents.peek_punct("::")) return success();
    return expected_found(contents, "identifier");
}

// attr := `#` `!`? `[` path ... `]`       (the caller has seen `#`, `!` and the brackets)
Result<NodeBox> parse_attr(ParseStream& input, bool inner) {
    NodeBox attr = make_node(NodeKind::Attr);
    attr->add(input.bump());
    if (inner) attr->add(input.bump());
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

bool peek_inner_attr(const ParseStream& input) {
    return input.peek_punct("#") && input.peek_punct("!", 1) && input.peek_group(Delimiter::Bracket, 2);
}

// outer-attr := `#` `[` attr `]`
Status parse_outer_attrs(ParseStream& input, Node& into) {
    while (peek_outer_attr(input)) {
        VX_TRY(NodeBox attr, parse_attr(input, false));
        into.add(std::move(attr));
    }
    return success();
}

// inner-attr := `#` `!` `[` attr `]`
Status parse_inner_attrs(ParseStream& input, Node& into) {
    while (peek_inner_attr(input)) {
        VX_TRY(NodeBox attr, parse_attr(input, true));
        into.add(std::move(attr));
    }
    return success();
}

// visibility := (`pub` (`(` (`crate` | `self` | `super` | `in` simple-path) `)`)?)?
Result<NodeBox> parse_visibility(ParseStream& input) {
    NodeBox vis = make_node(NodeKind::Visibility);
    if (input.peek_group(Delimiter::None)) {
        // A macro's `$v:vis` fragment: an invisible group holding a visibility, maybe none.
        TokenTree tree = input.peek_tree();
        TokenStream contents = tree.contents();
        if (contents.empty() || (*contents.begin()).is_ident("pub")) {
            ParseStream inner = input.fork().nested(tree);
            VX_TRY(NodeBox parsed, parse_visibility(inner));
            VX_CHECK(expect_end(inner));
            vis->add(input.bump());
        }
        return vis;
    }
    if (!input.peek_keyword("pub")) return vis;
    vis->add(input.bump());
    if (!input.peek_group(Delimiter::Parenthesis)) return vis;
    TokenTree group = input.peek_tree();
    TokenStream contents = group.contents();
    auto it = contents.begin();
    if (it == contents.end()) return vis;
    TokenTree first = *it;
    if (is_restriction_word(first) && ++it == contents.end()) {
        vis->add(input.bump());
        return vis;
    }
    if (first.is_ident("in")) {
        ParseStream inner = input.fork().nested(group);
        inner.bump();
        VX_TRY(NodeBox path, parse_path(inner, PathStyle::Mod));
        VX_CHECK(expect_end(inner));
        vis->add(input.bump());
    }
    return vis;
}


}  // namespace vexil
