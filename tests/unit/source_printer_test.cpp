// The printer of token streams as Rust source that the tool and the golden files share:
// its layout, its spacing, and that its text lexes back to the tokens it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "test_util.h"
#include "tokens/source_printer.h"

namespace vexil {
namespace {

std::string printed(std::string_view source, InvisibleGroups invisible = InvisibleGroups::Transparent) {
    test::Source s(source);
    EXPECT_TRUE(s.ok) << s.lex_error;
    return print_source(s.tokens, invisible);
}

struct LayoutCase {
    const char* source;
    const char* expected;
};

TEST(SourcePrinter, LaysOutStatementsItemsArmsAndFields) {
    const LayoutCase cases[] = {
        // A block with a statement breaks; a short one without stays inline.
        {"fn f() { let x = 1; if a { b } else { c } }", "fn f() {\n    let x = 1;\n    if a { b } else { c }\n}\n"},
        {"fn f() -> u8 { 1 }", "fn f() -> u8 { 1 }\n"},
        // Attributes and items each on a line.
        {"#[a] #[b] fn f() {} struct S;", "#[a]\n#[b]\nfn f() {}\nstruct S;\n"},
        // Match arms in a block that breaks, one per line, a braced arm going on with `,`.
        {"fn f() { match x { A => { g(); }, B => 1, C => 2 } }",
         "fn f() {\n    match x {\n        A => {\n            g();\n        },\n        B => 1,\n        C => 2\n    }\n}\n"},
        // A long brace group breaks at its fields.
        {"const P: S = S { first_field: 1, second_field: 2, third_field: 3, fourth_field: 4 };",
         "const P: S = S {\n    first_field: 1,\n    second_field: 2,\n    third_field: 3,\n    fourth_field: 4\n};\n"},
        // A comma between generic arguments at the top ends no field.
        {"fn f() -> Result<u8, String> { g() }", "fn f() -> Result<u8, String> { g() }\n"},
        {"fn f<T, U>(x: HashMap<T, U>) -> u8 { let y: Vec<(T, U)> = v; 1 }",
         "fn f<T, U>(x: HashMap<T, U>) -> u8 {\n    let y: Vec<(T, U)> = v;\n    1\n}\n"},
        // A block ends its line unless the expression goes on.
        {"fn f() { let v = { a; b }.len(); loop {} x }", "fn f() {\n    let v = {\n        a;\n        b\n    }.len();\n    loop {}\n    x\n}\n"},
    };
    for (const LayoutCase& c : cases) EXPECT_EQ(printed(c.source), c.expected) << c.source;
}

TEST(SourcePrinter, SpacesAsWrittenWhereItReads) {
    const LayoutCase cases[] = {
        {"let d: Box<dyn Send> = x;", "let d: Box<dyn Send> = x;\n"},
        {"f::<T>(a, b)?.g[0];", "f::<T>(a, b)?.g[0];\n"},
        {"let r = &mut *x; let n = -1; m!(x); macro_rules! m {}", "let r = &mut *x;\nlet n = -1;\nm!(x);\nmacro_rules! m {}\n"},
        {"event!(return = ?x, error = %e);", "event!(return = ?x, error = %e);\n"},
        {"fn f<'a>(x: &'a u8) -> impl Fn() -> u8 + 'a {}", "fn f<'a>(x: &'a u8) -> impl Fn() -> u8 + 'a {}\n"},
        {"return ::x::y;", "return ::x::y;\n"},
    };
    for (const LayoutCase& c : cases) EXPECT_EQ(printed(c.source), c.expected) << c.source;
}

// The printed text, lexed again, gives the same tokens, each punctuation with its
// spacing (`to_string` glues joint ones only).
TEST(SourcePrinter, TextLexesBackToTheSameTokens) {
    const char* sources[] = {
        "x = ? *y; z = % *w;",          // alone prefixes before another operator
        "let x = ; a = & &b; c = !!d;",  // alone punctuation never glued to the next
        "a / / b; c / *d;",              // glued, these would open comments
        "1 .max(2); 1. .max(2); x = 1.; 1 . 0;",
        "a . b; a.b; a :: b; x <- y; a && b;",
        "fn f<'a>() where 'a: 'a {} m! { # [x] $ y # ! [z] }",
        "if a { b } else { c }; S { x, .. } = s;",
    };
    for (const char* source : sources) {
        test::Source original(source);
        ASSERT_TRUE(original.ok) << original.lex_error;
        std::string text = print_source(original.tokens);
        test::Source again(text);
        ASSERT_TRUE(again.ok) << again.lex_error << " in:\n" << text;
        EXPECT_EQ(std::string(to_string(again.tokens)), std::string(to_string(original.tokens))) << "printed as:\n" << text;
    }
}

TEST(SourcePrinter, InvisibleGroupsShowMarkedOrNotAtAll) {
    test::Source parts("a + b * 2");
    ASSERT_TRUE(parts.ok);
    std::vector<TokenTree> trees(parts.tokens.begin(), parts.tokens.end());
    TokenStreamBuilder b;
    b.ident("f", Span::call_site());
    b.open_group(Delimiter::None, Span::call_site());
    for (size_t i = 0; i < 3; ++i) b.append(trees[i]);
    b.close_group();
    for (size_t i = 3; i < trees.size(); ++i) b.append(trees[i]);
    TokenStream stream = b.finish();
    EXPECT_EQ(print_source(stream, InvisibleGroups::Marked), "f «a + b» * 2\n");
    EXPECT_EQ(print_source(stream, InvisibleGroups::Transparent), "f a + b * 2\n");
}

// Deep input prints in a size linear in its depth: indentation stops growing, and
// whether each group breaks is found without walking its contents again.
TEST(SourcePrinter, DeepNestingPrintsInLinearSize) {
    constexpr int depth = 20000;
    TokenStreamBuilder b;
    b.ident("f", Span::call_site());
    for (int i = 0; i < depth; ++i) {
        b.open_group(Delimiter::Brace, Span::call_site());
        b.ident("x", Span::call_site());
        b.punct(';', Spacing::Alone, Span::call_site());
    }
    for (int i = 0; i < depth; ++i) b.close_group();
    std::string text = print_source(b.finish());
    // `f {`, then a line for each `x;`, each inner `{` and each `}`.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 * depth);
    EXPECT_EQ(text.find(std::string(16 * 4 + 1, ' ')), std::string::npos) << "indented past 16 levels";
    EXPECT_LT(text.size(), size_t(depth) * 3 * (16 * 4 + 3));
}

}  // namespace
}  // namespace vexil
