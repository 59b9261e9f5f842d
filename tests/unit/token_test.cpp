/*
 * Checks how token streams are built, printed, compared and walked. Tokens go into a
 * TokenStreamBuilder in source order, open_group and close_group enclose the tokens between them,
 * and finish() hands out the stream. Most expectations compare the text from to_string, where a
 * group prints with its delimiters around its contents. The rest covers what is easy to break in a
 * shared buffer: iterators that outlive their stream, moved builders and very deep nesting.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "tokens/token.h"

namespace vexil {
namespace {

// Loops, so the helper itself uses no stack per level. A depth of 2 gives `( ( x ) )`.
TokenStream nested_groups(size_t depth) {
    TokenStreamBuilder b;
    for (size_t i = 0; i < depth; ++i) b.open_group(Delimiter::Parenthesis, Span::call_site());
    b.ident("x", Span::call_site());
    for (size_t i = 0; i < depth; ++i) b.close_group();
    return b.finish();
}

TEST(TokenStream, BuildsSlicesAndPrints) {
    TokenStreamBuilder b;
    b.puncts("::", Span::call_site());
    b.ident("vexil", Span::call_site());
    b.puncts("::", Span::call_site());
    b.ident("span", Span::call_site());
    b.punct('!', Spacing::Alone, Span::call_site());
    b.open_group(Delimiter::Parenthesis, Span::call_site());
    b.ident("target", Span::call_site());
    b.punct(':', Spacing::Alone, Span::call_site());
    b.literal("\"t\"", Span::call_site());
    b.punct(',', Spacing::Alone, Span::call_site());
    b.group(Delimiter::Brace, TokenStream(), Span::call_site());
    b.close_group();
    TokenStream s = b.finish();
    EXPECT_EQ(to_string(s), ":: vexil :: span ! ( target : \"t\" , {} )");
    // A group counts as one token whatever it holds: 2 + 1 + 2 + 1 + 1 + 1.
    EXPECT_EQ(s.count(), 8u);  // each `::` is two tokens

    auto it = s.begin();
    // Seven tokens precede the group, and the iterator has to step over it as a single one.
    std::advance(it, 7);
    TokenTree group = *it;
    ASSERT_TRUE(group.is_group(Delimiter::Parenthesis));
    EXPECT_EQ(group.contents().count(), 5u);
    EXPECT_EQ(to_string(s.slice(s.begin(), it)), ":: vexil :: span !");

    TokenStreamBuilder copy;
    // Appending the contents leaves out the parentheses; appending the stream keeps them.
    copy.append(group.contents());
    copy.append(s);
    EXPECT_EQ(to_string(copy.finish()), "target : \"t\" , {} :: vexil :: span ! ( target : \"t\" , {} )");
}

TEST(TokenStream, ComparesIgnoringSpans) {
    TokenStreamBuilder a, b;
    a.ident("x", Span{3});
    b.ident("x", Span{7});
    EXPECT_TRUE(same_tokens(a.finish(), b.finish()));
    // The character is the same and only the spacing differs. It counts, because a joint colon can
    // be the first half of `::`.
    a.punct(':', Spacing::Joint, Span{});
    b.punct(':', Spacing::Alone, Span{});
    EXPECT_FALSE(same_tokens(a.finish(), b.finish()));
}

TEST(TokenStream, DeepNestingNeedsNoRecursion) {
    TokenStream s = nested_groups(100000);
    TokenStreamBuilder b;
    b.append(s);
    TokenStream copy = b.finish();
    EXPECT_TRUE(same_tokens(s, copy));
    // Each level adds four characters, "( " and " )", and the `x` adds one, so the text has
    // 400001. At this depth, one call per level would risk running out of stack.
    EXPECT_EQ(to_string(copy).size(), 100000u * 4 + 1);  // "( " ... "x" ... " )"
}

// Iterators hold their buffer: they stay valid after the stream they came from is
// gone, whether another handle keeps the buffer (a group's contents) or not (a
// builder's result).
TEST(TokenStream, IteratorsOutliveTheirStream) {
    TokenStreamBuilder b;
    b.open_group(Delimiter::Parenthesis, Span::call_site());
    b.ident("a", Span::call_site());
    b.ident("b", Span::call_site());
    b.close_group();
    // The stream from finish() is a temporary that ends with this statement, so the group has to
    // keep the buffer alive by itself.
    TokenTree group = *b.finish().begin();
    auto it = group.contents().begin();
    EXPECT_EQ((*it).text(), "a");
    ++it;
    EXPECT_EQ((*it).text(), "b");

    auto lone = nested_groups(2).begin();
    ASSERT_TRUE((*lone).is_group(Delimiter::Parenthesis));
    auto inner = (*lone).contents().begin();
    EXPECT_EQ(to_string(*inner), "( x )");
}

static_assert(!std::is_copy_constructible_v<TokenStreamBuilder> && !std::is_copy_assignable_v<TokenStreamBuilder>,
              "a copied builder could write into a buffer already handed out as a stream");
static_assert(std::is_nothrow_move_constructible_v<TokenStreamBuilder>);

TEST(TokenStreamBuilder, MovesTheBufferBeingBuilt) {
    TokenStreamBuilder a;
    a.ident("x", Span::call_site());
    // The new builder continues where the old one stopped: the `x` added before the move comes out
    // ahead of `y`.
    TokenStreamBuilder b(std::move(a));
    b.ident("y", Span::call_site());
    EXPECT_EQ(to_string(b.finish()), "x y");
}

TEST(TokenTree, RawIdentifiers) {
    TokenTree raw = TokenTree::ident("r#type", Span{});
    EXPECT_TRUE(raw.is_raw_ident());
    EXPECT_EQ(raw.unraw_text(), "type");
    // The prefix is part of the identifier, so a raw `r#type` does not pass for the keyword-like
    // `type`.
    EXPECT_FALSE(raw.is_ident("type"));
    EXPECT_FALSE(TokenTree::ident("r", Span{}).is_raw_ident());
}

}  // namespace
}  // namespace vexil
