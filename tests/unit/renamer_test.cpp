// The renaming of custom field values and the text of paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expand/renamer.h"
#include "syntax/expressions.h"
#include "syntax/parse.h"
#include "syntax/paths.h"
#include "syntax/types.h"

#include "test_util.h"

namespace vexil {
namespace {

using test::canonical;

// Parses a text with the given function and holds the source and the tree together. A lexing or
// parsing error is recorded as a test failure and leaves `node` empty.
struct Parsed {
    test::Source src;
    NodeBox node;
    Parsed(std::string_view text, Result<NodeBox> (*parse)(ParseStream&)) : src(text) {
        EXPECT_TRUE(src.ok) << text;
        if (!src.ok) return;
        Result<NodeBox> r = test::parse_all(src, parse);
        EXPECT_TRUE(r.ok()) << text << ": " << (r.ok() ? "" : r.error().first_text());
        if (r.ok()) node = std::move(r).value();
    }
};

// Fixes the path style, so that the function has the one-argument signature that Parsed takes.
Result<NodeBox> parse_expr_path(ParseStream& input) { return parse_path(input, PathStyle::Expr); }

// Applies the pairs to an expression and returns its text. A null `self_type` means that no type
// pair is added.
std::string renamed(std::string_view expr, std::vector<std::pair<std::string, std::string>> idents,
                    const char* self_type) {
    Parsed e(expr, parse_expr);
    IdentAndTypesRenamer renamer;
    for (auto& [from, to] : idents)
        renamer.ident_pairs.emplace_back(TokenTree::ident(from, Span{}), TokenTree::ident(to, Span{}));
    // Parsed has to be given some type, so `X` is parsed and left unused when there is no self
    // type.
    Parsed ty(self_type ? self_type : "X", parse_type);
    if (self_type) renamer.type_pairs.emplace_back("Self", std::move(ty.node));
    // The walk changes the tree in place; the text below is printed from the changed tree.
    walk_mut(e.node, renamer);
    return std::string(to_string(to_tokens(*e.node)));
}

TEST(IdentAndTypesRenamer, RewritesIdentifiersAndSelfTypes) {
    struct {
        const char* expr;
        const char* expected;
    } cases[] = {
        {"self.id", "_self.id"},
        {"x as Self", "x as Foo"},
        {"Vec::<Self>::new()", "Vec::<Foo>::new()"},
        {"<Self as T>::f()", "<Foo as T>::f()"},
        {"|s: Self| s", "|s: Foo| s"},
        // A path expression, a type inside another type, and macro arguments stay.
        {"Self::new()", "Self::new()"},
        {"x as Vec<Self>", "x as Vec<Self>"},
        {"x as &Self", "x as &Self"},
        {"format!(\"{}\", self.id)", "format!(\"{}\", self.id)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(renamed(c.expr, {{"self", "_self"}}, "Foo"), canonical(c.expected)) << c.expr;
}

// Each identifier runs through the pairs in turn, and a later pair sees the result of an earlier
// one. With a to b before b to c, `a` ends as `c`; in the reverse order it stops at `b`.
TEST(IdentAndTypesRenamer, PairsApplyInOrderToTheRenamedIdentifier) {
    EXPECT_EQ(renamed("a + b", {{"a", "b"}, {"b", "c"}}, nullptr), canonical("c + c"));
    EXPECT_EQ(renamed("a + b", {{"b", "c"}, {"a", "b"}}, nullptr), canonical("b + c"));
    EXPECT_EQ(renamed("a.b(c)", {}, nullptr), canonical("a.b(c)"));
}

TEST(IdentAndTypesRenamer, SameTextTakesTheReplacementSpan) {
    Parsed e("x + 1", parse_expr);
    IdentAndTypesRenamer renamer;
    renamer.ident_pairs.emplace_back(TokenTree::ident("x", Span{}), TokenTree::ident("x", Span{12345}));
    walk_mut(e.node, renamer);
    // The text is the same before and after, so only the span of the first token, `x`, shows that
    // it was replaced.
    EXPECT_EQ(to_tokens(*e.node).begin().operator*().span(), Span{12345});
}

// A leading `self` is a segment and stays, unlike a leading `::`.
TEST(PathToString, LeavesOutLeadingColonsAndGenericArguments) {
    struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"run::<T>", "run"},
        {"::run", "run"},
        {"self::run", "self::run"},
        {"::std::boxed::Box::<T>::pin", "std::boxed::Box::pin"},
    };
    for (const auto& c : cases) {
        Parsed p(c.path, parse_expr_path);
        // Fatal, so that a path that failed to parse is not cast from an empty node.
        ASSERT_TRUE(p.node) << c.path;
        EXPECT_EQ(path_to_string(ast::Path::cast(p.node.get())), c.text) << c.path;
    }
}

}  // namespace
}  // namespace vexil
