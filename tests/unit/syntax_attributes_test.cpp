/*
 * Parses attributes and visibilities from short sources and compares the tree's compact form, or
 * the failure's text and position, with a table. Attribute sources run through parse_attrs, which
 * gathers them under one holder node, and must be used up to the last token. Visibilities are
 * mostly parsed from a bare stream, because what they leave unread is part of the result. The last
 * test builds its tokens by hand, since an invisible group cannot be written as source text.
 */
#include <gtest/gtest.h>

#include "syntax/ast.h"
#include "syntax/attributes.h"
#include "syntax/types.h"
#include "syntax_test_util.h"

namespace vexil {
namespace {

using syntax_test::compact;
using syntax_test::failure;
using syntax_test::parse_all;
using syntax_test::Source;

// Outer attributes, then inner ones, collected under one node.
Result<NodeBox> parse_attrs(ParseStream& s) {
    // The holder's kind carries no meaning; it is why the expected shapes begin with
    // `SourceFile[`.
    NodeBox holder = make_node(NodeKind::SourceFile);
    // Each pass stops at the other's form. For `#![a] #[b]` this one takes nothing, the next takes
    // `#![a]`, and `#[b]` is left over at column 7.
    VX_CHECK(parse_outer_attrs(s, *holder));
    VX_CHECK(parse_inner_attrs(s, *holder));
    return holder;
}

TEST(SyntaxAttributes, ContentsAreKeptAsOneBracketToken) {
    struct {
        const char* source;
        const char* shape;
    } cases[] = {
        {"#[doc = \"x\"] #![inner]", "SourceFile[Attr[# [ doc = \"x\" ]] Attr[#! [ inner ]]]"},
        {"#[unsafe(no_mangle)] #[a::b(c)] #[::x]",
         "SourceFile[Attr[# [ unsafe ( no_mangle ) ]] Attr[# [ a :: b ( c ) ]] Attr[# [ :: x ]]]"},
        {"#![allow(unused)] #![cfg_attr(x, y)]", "SourceFile[Attr[#! [ allow ( unused ) ]] Attr[#! [ cfg_attr ( x , y ) ]]]"},
        {"", "SourceFile[]"},
        // Doc comments arrive as `doc` attributes.
        {"/// outer\n//! inner", "SourceFile[Attr[# [ doc = \" outer\" ]] Attr[# ! [ doc = \" inner\" ]]]"},
        {"#[]", "unexpected end of input, expected identifier @ 1:3"},
        {"#[1]", "expected identifier, found `1` @ 1:3"},
        // Outer attributes stop at an inner one and inner ones at an outer one.
        {"#![a] #[b]", "unexpected token @ 1:7"},
        {"# x", "unexpected token @ 1:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        Result<NodeBox> r = parse_all(src, parse_attrs);
        // The shape column holds a tree or a message, and the outcome picks the comparison. No
        // flag is needed: a row that parses against expectation compares its tree with a message
        // and fails.
        if (!r.ok()) {
            EXPECT_EQ(failure(src, r), c.shape);
            continue;
        }
        EXPECT_EQ(compact(**r), c.shape);
        EXPECT_TRUE(syntax_test::round_trips(src, **r));
    }
}

TEST(SyntaxAttributes, InnerOrOuterAndTheirBrackets) {
    Source src("#[outer(x)] #![inner = 1]");
    Result<NodeBox> r = parse_all(src, parse_attrs);
    ASSERT_TRUE(r.ok()) << failure(src, r);
    PodVector<const Node*> attrs = (*r)->child_nodes();
    ASSERT_EQ(attrs.size(), 2u);
    ast::Attr outer = ast::Attr::cast(attrs[0]), inner = ast::Attr::cast(attrs[1]);
    EXPECT_FALSE(outer.bang());
    EXPECT_TRUE(inner.bang());
    // The next lines dereference the pointer, so a missing group has to stop the test here.
    ASSERT_NE(outer.brackets(), nullptr);
    EXPECT_EQ(to_string(*outer.brackets()), "[ outer ( x ) ]");
    EXPECT_EQ(to_string(*inner.brackets()), "[ inner = 1 ]");
    EXPECT_EQ(src.text_of(attrs[1]->span()), "#![inner = 1]");

    // A new stream over the same tokens starts again at `#[outer(x)]`, whatever the parse above
    // consumed.
    ParseStream peeks(src.tokens);
    EXPECT_TRUE(peek_outer_attr(peeks));
    EXPECT_FALSE(peek_inner_attr(peeks));
}

TEST(SyntaxAttributes, Visibilities) {
    struct {
        const char* source;
        const char* shape;
        const char* rest;  // what the visibility leaves
    } cases[] = {
        {"pub fn", "Visibility[pub]", "fn"},
        {"pub(crate) fn", "Visibility[pub ( crate )]", "fn"},
        {"pub(self) fn", "Visibility[pub ( self )]", "fn"},
        {"pub(super) fn", "Visibility[pub ( super )]", "fn"},
        {"pub(in a::b) fn", "Visibility[pub ( in a :: b )]", "fn"},
        {"pub(in crate) fn", "Visibility[pub ( in crate )]", "fn"},
        {"fn", "Visibility[]", "fn"},
        // In a tuple struct field, `pub` followed by a group that is no restriction is
        // `pub` alone, and the group is the field's type.
        {"pub (A, B)", "Visibility[pub]", "( A , B )"},
        {"pub (crate::A)", "Visibility[pub]", "( crate :: A )"},
        {"pub (self, u8)", "Visibility[pub]", "( self , u8 )"},
        {"pub ()", "Visibility[pub]", "()"},
        {"r#pub fn", "Visibility[]", "r#pub fn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        // Not parse_all, which would reject the tokens that the rest column expects to find.
        ParseStream input(src.tokens);
        Result<NodeBox> r = parse_visibility(input);
        ASSERT_TRUE(r.ok()) << r.error().first_text();
        EXPECT_EQ(compact(**r), c.shape);
        EXPECT_EQ(to_string(input.remaining()), c.rest);
        ast::Visibility vis = ast::Visibility::cast(r->get());
        // An absent visibility is still a node, only without a `pub` token, so callers test the
        // token and not the node. `r#pub` counts as absent.
        EXPECT_EQ(vis.pub_token() == nullptr, std::string(c.shape) == "Visibility[]");
    }
}

TEST(SyntaxAttributes, PubFollowedByATupleTypeParsesAsAField) {
    // `pub (A, B)` as a tuple-struct field: the visibility, then the type.
    Source src("pub (A, B)");
    // If parse_visibility took `(A, B)` for a restriction, parse_type would find nothing left to
    // read.
    Result<NodeBox> r = parse_all(src, [](ParseStream& s) -> Result<NodeBox> {
        NodeBox field = make_node(NodeKind::TupleField);
        VX_TRY(NodeBox vis, parse_visibility(s));
        field->add(std::move(vis));
        VX_TRY(NodeBox ty, parse_type(s));
        field->add(std::move(ty));
        return field;
    });
    ASSERT_TRUE(r.ok()) << failure(src, r);
    EXPECT_EQ(compact(**r), "TupleField[Visibility[pub] TupleType(PathType[Path[$A]] , PathType[Path[$B]])]");
}

TEST(SyntaxAttributes, MalformedRestrictionsFail) {
    struct {
        const char* source;
        const char* failure;
    } cases[] = {
        {"pub(in)", "unexpected end of input, expected identifier @ 1:7"},
        {"pub(in a b)", "unexpected token, expected `)` @ 1:10"},
        {"pub(in fn)", "expected identifier, found keyword `fn` @ 1:8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        // A group that ends too early is reported at its closing delimiter: in `pub(in)` that is
        // the `)` in column 7.
        EXPECT_EQ(failure(src, parse_all(src, [](ParseStream& s) { return parse_visibility(s); })), c.failure);
    }
}

TEST(SyntaxAttributes, VisibilityFromAMacroFragment) {
    // `$v:vis` arrives as an invisible group holding the visibility, or nothing.
    for (const char* text : {"pub(crate)", ""}) {
        SCOPED_TRACE(text);
        Source inner(text);
        TokenStreamBuilder b;
        // The `fn` added after the group shows where the visibility stops, for the empty group as
        // well.
        b.group(Delimiter::None, inner.tokens, Span::call_site());
        b.ident("fn", Span::call_site());
        TokenStream tokens = b.finish();
        ParseStream input(tokens);
        Result<NodeBox> r = parse_visibility(input);
        ASSERT_TRUE(r.ok()) << r.error().first_text();
        // Holds in both runs, so an empty group is consumed and not left in front of the item.
        EXPECT_TRUE(input.peek_keyword("fn"));
        // The group is kept whole: printing gives it back.
        TokenStream printed = to_tokens(**r);
        // True even for the empty fragment, because the group itself is a token; begin() below
        // relies on it.
        ASSERT_FALSE(printed.empty());
        EXPECT_TRUE((*printed.begin()).is_group(Delimiter::None));
        EXPECT_TRUE(same_tokens((*printed.begin()).contents(), inner.tokens));
    }
}

}  // namespace
}  // namespace vexil
