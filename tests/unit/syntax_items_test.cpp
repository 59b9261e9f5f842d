// Items, signatures and source files: tree shapes, round trips, errors, the views
// the code generator reads, and the item-start test used by statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/items.h"
#include "tokens/token.h"
#include "syntax/tree.h"
#include "tokens/edition.h"

#include "syntax_test_util.h"
#include "test_util.h"

namespace vexil {
namespace {

// Lexed with the span table kept, so that positions read back; spans not joined.
struct Lexed : test::Source {
    // where() looks a span up in the table this object holds, so a Lexed must outlive any error
    // whose position is still to be read.
    explicit Lexed(const std::string& source) : Source(source, test::Joining::Off) {}
};

// A new item node kind has to be added here by hand. The default branch keeps the compiler from
// pointing out a forgotten one, and shape() would then print it as a flat run of tokens and hide
// its structure.
bool is_own_kind(NodeKind k) {
    switch (k) {
        case NodeKind::SourceFile: case NodeKind::Fn: case NodeKind::Signature: case NodeKind::Abi:
        case NodeKind::ParamList: case NodeKind::Param: case NodeKind::SelfParam: case NodeKind::VariadicParam:
        case NodeKind::Struct: case NodeKind::Enum: case NodeKind::Union: case NodeKind::VariantList:
        case NodeKind::Variant: case NodeKind::RecordFieldList: case NodeKind::RecordField:
        case NodeKind::TupleFieldList: case NodeKind::TupleField: case NodeKind::Discriminant:
        case NodeKind::Trait: case NodeKind::TraitAlias: case NodeKind::Impl: case NodeKind::AssocItemList:
        case NodeKind::Module: case NodeKind::ItemList: case NodeKind::Use: case NodeKind::UseTree:
        case NodeKind::UseTreeList: case NodeKind::Const: case NodeKind::Static: case NodeKind::TypeAlias:
        case NodeKind::ExternCrate: case NodeKind::ExternBlock: case NodeKind::ExternItemList:
        case NodeKind::MacroCall: case NodeKind::MacroRules: case NodeKind::Rename:
            return true;
        default:
            return false;
    }
}

// Compact shape: item-grammar nodes as `Kind{children}`, their tokens as text (names
// as `name:x`, opaque groups as `(..)`), and the nodes of the other grammars (types,
// expressions, patterns, paths, attributes...) as `Kind<their tokens>`, so that these
// expectations do not depend on how those grammars shape their own nodes.
void shape(const Node& node, std::string& out) {
    // Appends to `out` and calls itself for child nodes, so one string is built up across the
    // whole tree.
    out += std::string_view(node_kind_name(node.kind));
    if (!is_own_kind(node.kind)) {
        TokenStream printed = to_tokens(node);
        // A node from another grammar that prints no tokens shows just its kind, without an empty
        // `<>`.
        if (!printed.empty()) out += "<" + std::string(to_string(printed)) + ">";
        return;
    }
    out += "{";
    bool first = true;
    for (const Element& e : node.children) {
        // Children are separated by one space whatever the source had between them, so layout
        // never affects an expected shape.
        if (!first) out += " ";
        first = false;
        if (e.is_node()) {
            shape(e.node(), out);
            continue;
        }
        const TokenTree& t = e.token();
        // A group that is still a plain token has not been parsed further, and only its delimiter
        // is shown. Groups that the parser did open appear as nodes, through the branch above.
        if (t.is_group()) {
            switch (t.delimiter()) {
                case Delimiter::Parenthesis: out += "(..)"; break;
                case Delimiter::Brace: out += "{..}"; break;
                case Delimiter::Bracket: out += "[..]"; break;
                case Delimiter::None: out += "<none>"; break;
            }
        } else if (e.role() == TokenRole::Name) {
            out += "name:" + std::string(to_string(t));
        } else {
            out += std::string_view(to_string(t));
        }
    }
    out += "}";
}

std::string shape_of(const Node& node) {
    std::string out;
    shape(node, out);
    return out;
}

// Parses `source` as a whole file; gives the shape of its single item (or of the file
// when it holds several or none), or "error: message @line:col".
std::string parse_shape(const std::string& source, bool* round_trips = nullptr) {
    // A lexer error gets its own prefix, so it can never match a row of the error table, where
    // each expectation begins with `error: `.
    Lexed lexed(source);
    if (!lexed.lex_error.empty()) return "lex error: " + lexed.lex_error;
    // No scope span is passed, so an error at the end of the file has no position and prints as
    // `call-site`.
    Result<NodeBox> file = parse_file(lexed.tokens);
    if (!file.ok()) return "error: " + std::string(file.error().first_text()) + " @" + lexed.where(file.error().first_span());
    test::expect_declared_shapes(lexed, *file.value());
    // Written only when the file parses. On an error the caller's flag keeps its old value, so it
    // should be set before the call.
    if (round_trips) *round_trips = same_tokens(to_tokens(*file.value()), lexed.tokens);
    const Node& root = *file.value();
    // Drops the outer SourceFile node when it has a single child node, which keeps the usual
    // one-item case short.
    if (root.children.size() == 1 && root.children[0].is_node()) return shape_of(root.children[0].node());
    return shape_of(root);
}

// The shapes of whole items are the parser's test files (tests/parser/items_*.rs beside
// their printed trees); the errors stay a table.

struct ErrorCase {
    // Holds the text and position without the `error: ` prefix, which the test adds. The position
    // follows a bare `@`, unlike the `@ ` with a space in the expression and generics tables.
    const char* source;
    const char* error;
};

class ItemErrors : public ::testing::TestWithParam<ErrorCase> {};

// Each row runs as a test of its own, so a failing one does not hide the rest. If a source parses
// after all, the mismatch shows the tree's shape in place of the message.
TEST_P(ItemErrors, FailWithMessageAtPosition) {
    EXPECT_EQ(parse_shape(GetParam().source), std::string("error: ") + GetParam().error) << GetParam().source;
}

// Running out of input is reported in two ways. At the end of the file the position is
// `call-site`, but inside a group it is the closing delimiter: `fn f(x) {}` misses its `:` at
// column 7, where the `)` stands. Some errors point back at the cause instead of the token where
// parsing stopped, as with `pub m!();`, which is reported at `pub`.
INSTANTIATE_TEST_SUITE_P(Items, ItemErrors, ::testing::Values(
    ErrorCase{"let x = 1;", "expected item, found keyword `let` @1:1"},
    ErrorCase{"fn f() {} 5", "expected item, found `5` @1:11"},
    // The next token is described as everywhere else: the whole operator, `_` as reserved.
    ErrorCase{"== 1", "expected item, found `==` @1:1"},
    ErrorCase{"_", "expected item, found reserved identifier `_` @1:1"},
    ErrorCase{"'a: loop {}", "expected item, found `'a` @1:1"},
    ErrorCase{"pub", "unexpected end of input, expected item after visibility @call-site"},
    ErrorCase{"fn () {}", "expected identifier @1:4"},
    ErrorCase{"fn self() {}", "expected identifier, found keyword `self` @1:4"},
    ErrorCase{"fn f {}", "expected parentheses @1:6"},
    ErrorCase{"fn f()", "unexpected end of input, expected `;` or `{` @call-site"},
    ErrorCase{"fn f(x) {}", "unexpected end of input, expected `:` @1:7"},
    ErrorCase{"fn f(x: u8 y: u8) {}", "expected `,` @1:12"},
    ErrorCase{"fn f(x: u8, &self) {}", "unexpected `self` parameter in function @1:13"},
    ErrorCase{"struct S", "unexpected end of input, expected one of: `where`, `{`, `(`, `;` @call-site"},
    ErrorCase{"struct S(u8)", "unexpected end of input, expected `;` @call-site"},
    ErrorCase{"struct S { a: u8 b: u8 }", "expected `,` @1:18"},
    ErrorCase{"enum E { A B }", "expected `,` @1:12"},
    ErrorCase{"impl X { struct S; }", "struct is not supported in `trait`s or `impl`s @1:10"},
    ErrorCase{"trait X { use a; }", "import is not supported in `trait`s or `impl`s @1:11"},
    ErrorCase{"extern { const X: u8; }", "constant item is not supported in `extern` blocks @1:10"},
    ErrorCase{"impl (X) for Y {}", "expected a trait, found type @1:6"},
    ErrorCase{"impl !Trait {}", "inherent impls cannot be negative @1:7"},
    ErrorCase{"impl !! {}", "inherent impls cannot be negative @1:7"},
    ErrorCase{"impl !! for S {}", "expected a trait, found type @1:7"},
    ErrorCase{"pub m!();", "can't qualify macro invocation with `pub` @1:1"},
    ErrorCase{"m! x", "expected one of: `(`, `[`, `{` @1:4"},
    ErrorCase{"m!()", "unexpected end of input, expected `;` @call-site"},
    ErrorCase{"foo bar", "expected `!` or `::` @1:5"},
    ErrorCase{"use a::;", "expected one of: identifier, `*`, `{` @1:8"},
    ErrorCase{"use a", "unexpected end of input, expected `;` @call-site"},
    ErrorCase{"mod m", "unexpected end of input, expected `;` or `{` @call-site"},
    ErrorCase{"const X = 1;", "expected `:` @1:9"},
    ErrorCase{"static X: u8 = 1", "unexpected end of input, expected `;` @call-site"},
    ErrorCase{"default x", "expected `!` or `::` @1:9"}));

// The strict function-item parse used by the plug-in's entry.
TEST(FnItem, StrictParseNeedsABody) {
    struct Case {
        const char* source;
        const char* result;
    };
    // Stricter than parsing a file in two ways: a signature that ends in `;` is refused for its
    // missing body, at column 7, and nothing may follow the function, so the second `fn` at column
    // 22 is an error even though it is a valid item.
    const Case cases[] = {
        {"#[a] pub async fn f(x: u8) -> u8 { #![inner] x }", "ok"},
        {"fn f();", "expected curly braces @1:7"},
        {"struct S;", "expected `fn` @1:1"},
        {"pub(crate) fn f() {} fn g() {}", "unexpected token @1:22"},
    };
    for (const Case& c : cases) {
        Lexed lexed(c.source);
        Result<NodeBox> r = parse_whole<NodeBox>(lexed.tokens, Span::call_site(),
                                                 [](ParseStream& in) { return parse_fn_item(in); });
        std::string got = r.ok() ? "ok" : std::string(r.error().first_text()) + " @" + lexed.where(r.error().first_span());
        EXPECT_EQ(got, c.result) << c.source;
        // The tree exists only on success, so the checks that read r.value() stay behind this
        // test.
        if (r.ok()) {
            test::expect_declared_shapes(lexed, *r.value());
            EXPECT_EQ(r.value()->kind, NodeKind::Fn);
            EXPECT_TRUE(same_tokens(to_tokens(*r.value()), lexed.tokens));
        }
    }
}

// Under the compiler the edition is unknown: the words that later editions reserve
// are identifiers (valid 2015 code) unless only the keyword fits. Each case parses
// whole and round trips, its tree holds `shows`, and in 2021 it reads as `in_2021`
// ("ok", or the message of the error).
TEST(FnItem, LaterKeywordsReadAsWhatFitsWhereTheEditionIsUnknown) {
    struct Case {
        const char* source;
        const char* shows;
        const char* in_2021;
    };
    // Take `d: dyn,` in the fifth row. In 2021 `dyn` is a keyword that needs a bound, so the comma
    // at column 12 is the error. With the edition unknown no bound follows, so `dyn` is read as a
    // type name, while `dyn Display` in the second row remains a trait object. In the same way
    // `x.await` is an AwaitExpr but `y.await()` a method call. `gen` is an ordinary identifier in
    // 2021, hence the `ok` in the last row.
    const Case cases[] = {
        {"fn f(async: u8, dyn: u8, try: u8, await: u8) -> u8 { async + dyn + try + await }",
         "Param[IdentPat[$async] : PathType[Path[$u8]]]", "expected pattern, found keyword `async` @1:6"},
        {"fn f() { let async = 1; let await = async; await }", "LetStmt[let IdentPat[$await] =", "expected pattern, found keyword `async` @1:14"},
        {"fn f(x: &dyn Display, y: Box<dyn Fn(u8) + Send>) {}", "RefType[& DynTraitType[dyn", "ok"},
        {"fn f(x: &dyn 'static, y: &dyn ?Sized, z: &dyn for<'a> Fn(&'a u8)) {}", "DynTraitType[dyn TypeBoundList[TypeBound[? Path[$Sized]]]]", "ok"},
        {"fn f(d: dyn, e: Vec<dyn>, g: dyn::Inner, h: dyn<u8>) -> dyn { d }", "Param[IdentPat[$g] : PathType[Path[$dyn :: $Inner]]]",
         "expected trait bound, found `,` @1:12"},
        {"fn f() { let x = async { 1 }; let y = async move { 2 }; let z = async || 3; }",
         "BlockExpr[async Block{", "ok"},
        {"fn f() { x.await; y.await() }", "MethodCallExpr[PathExpr[Path[$y]] . $await ArgList()]", "incorrect use of `await` @1:26"},
        {"fn f() { let dyn = 1; try!(dyn); }", "MacroStmt[Path[$try] ! ( dyn ) ;]", "expected pattern, found keyword `dyn` @1:14"},
        {"async fn f(gen: u8) { g.await }", "AwaitExpr[PathExpr[Path[$g]] . await]", "ok"},
    };
    for (const Case& c : cases) {
        // Every row runs under both editions, so a change made for one of them cannot quietly
        // alter the other.
        for (Edition edition : {Edition::Unknown, Edition::E2021}) {
            // Set up before the source is lexed, so that lexing and parsing both run under this
            // edition. It ends with the loop body, before the next edition is tried.
            EditionScope scope(edition);
            Lexed lexed(c.source);
            Result<NodeBox> r = parse_whole<NodeBox>(lexed.tokens, Span::call_site(),
                                                     [](ParseStream& in) { return parse_fn_item(in); });
            // Under 2021 only the outcome is compared. The tree checks below are for the unknown
            // edition, where every row has to parse.
            if (edition == Edition::E2021) {
                std::string got = r.ok() ? "ok" : std::string(r.error().first_text()) + " @" + lexed.where(r.error().first_span());
                EXPECT_EQ(got, c.in_2021) << c.source;
                continue;
            }
            ASSERT_TRUE(r.ok()) << c.source << ": " << r.error().first_text() << " @" << lexed.where(r.error().first_span());
            test::expect_declared_shapes(lexed, *r.value());
            EXPECT_TRUE(same_tokens(to_tokens(*r.value()), lexed.tokens)) << c.source;
            // Looks for a piece of the shape instead of the whole, which is why some `shows`
            // strings break off in the middle of a node. On failure the full shape is printed for
            // comparison.
            EXPECT_NE(syntax_test::compact(*r.value()).find(c.shows), std::string::npos) << c.source << "\n" << syntax_test::compact(*r.value());
        }
    }
}

// The lenient head parse stops right before the body.
TEST(FnItem, SignatureStopsBeforeBody) {
    Lexed lexed("fn f<T>(x: T) -> T where T: Copy { x }");
    ParseStream input(lexed.tokens);
    Result<NodeBox> sig = parse_signature(input);
    ASSERT_TRUE(sig.ok()) << sig.error().first_text();
    // The brace group must still be the next thing on the stream, so that the caller can read the
    // body from there.
    EXPECT_TRUE(input.peek_group(Delimiter::Brace));
    // The where clause is part of the signature, along with the return type. The text is the token
    // printer's spacing, not the source's.
    EXPECT_EQ(to_string(to_tokens(*sig.value())), "fn f < T > ( x : T ) -> T where T : Copy");
}

TEST(ItemStart, SeesItemsAndLeavesExpressions) {
    struct Case {
        const char* source;
        bool item;
    };
    // The answer comes from the leading tokens alone, so a row need not be a complete item: `pub
    // x` counts. Several words are items only in context: `union` needs a name after it, `const {`
    // and `async move {` start expressions, and `static ||` starts a closure. Attributes are
    // skipped before deciding. `m!()` is not reported as an item, though `macro_rules! m {}` is,
    // and `r#fn` is a plain identifier.
    const Case cases[] = {
        {"fn f() {}", true},           {"pub x", true},
        {"#[a] #[b] struct S;", true}, {"#[a] x + 1", false},
        {"unsafe fn f() {}", true},    {"unsafe { }", false},
        {"unsafe impl X for Y {}", true}, {"unsafe trait T {}", true},
        {"unsafe extern \"C\" {}", true}, {"unsafe extern \"C\" fn f() {}", true},
        {"const fn f() {}", true},     {"const X: u8 = 1;", true},
        {"const _: () = ();", true},   {"const { 1 }", false},
        {"async fn f() {}", true},     {"async { }", false},
        {"async move { }", false},     {"async || 1", false},
        {"async unsafe fn f() {}", true}, {"extern crate a;", true},
        {"extern \"C\" {}", true},     {"extern \"C\" fn f() {}", true},
        {"static X: u8 = 1;", true},   {"static mut X: u8 = 1;", true},
        {"static || 1", false},        {"union U { a: u8 }", true},
        {"union.x", false},            {"union", false},
        {"macro_rules! m {}", true},   {"m!()", false},
        {"use a::b;", true},           {"mod m;", true},
        {"type A = u8;", true},        {"trait T {}", true},
        {"impl X {}", true},           {"enum E {}", true},
        {"let x = 1;", false},         {"x", false},
        {"safe fn f();", true},        {"safe(1)", false},
        {"self.x", false},             {"r#fn()", false},
        {"default fn f() {}", true},   {"default(1)", false},
        {"default.x", false},          {"default", false},
    };
    for (const Case& c : cases) {
        Lexed lexed(c.source);
        // A fresh stream for each row, so every answer is given from the first token.
        ParseStream input(lexed.tokens);
        EXPECT_EQ(peek_item_start(input), c.item) << c.source;
    }
}

TEST(SourceFile, DeepModulesFailCleanly) {
    std::string source;
    // The depth is a fixed number and has to stay above the parser's nesting bound. Should the
    // bound be raised past it, the source would parse and the test would fail at ASSERT_FALSE.
    for (int i = 0; i < 10000; ++i) source += "mod m {";
    for (int i = 0; i < 10000; ++i) source += "}";
    Lexed lexed(source);
    // The lexer has to accept this depth by itself; otherwise the parser's own bound would not be
    // what is tested.
    ASSERT_TRUE(lexed.lex_error.empty()) << lexed.lex_error;
    test::on_deep_stack([&] {
        Result<NodeBox> r = parse_file(lexed.tokens);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().first_text(), "this code is nested too deeply to be parsed");
    });
}

TEST(SourceFile, DeepUseTreesFailCleanly) {
    std::string source = "use ";
    // Use trees nest through a rule of their own and not through items, so they need a separate
    // check that this recursion counts towards the bound too. The result is one `use` declaration
    // with 10000 nested braces, the innermost of them empty.
    for (int i = 0; i < 10000; ++i) source += "a::{";
    for (int i = 0; i < 10000; ++i) source += "}";
    source += ";";
    Lexed lexed(source);
    ASSERT_TRUE(lexed.lex_error.empty()) << lexed.lex_error;
    test::on_deep_stack([&] {
        Result<NodeBox> r = parse_file(lexed.tokens);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().first_text(), "this code is nested too deeply to be parsed");
    });
}

TEST(SourceFile, ManyItemsInOneFile) {
    std::string source;
    // Twice as many items as the nesting tests have levels. Items side by side must not add up as
    // depth, so this has to parse where 10000 nested modules do not.
    for (int i = 0; i < 20000; ++i) source += "fn f" + std::to_string(i) + "(x: u8) -> u8 { x }\n";
    Lexed lexed(source);
    Result<NodeBox> r = parse_file(lexed.tokens);
    ASSERT_TRUE(r.ok()) << r.error().first_text();
    // One child for each function: the items hang directly under the file's node.
    EXPECT_EQ(r.value()->children.size(), 20000u);
    EXPECT_TRUE(same_tokens(to_tokens(*r.value()), lexed.tokens));
}

// Errors at the end of the file attach to the scope the caller gives.
TEST(SourceFile, EndOfInputErrorsAttachToTheScope) {
    Lexed lexed("fn f()");
    Span scope = lexed.spans().add(SourceLocation{0, 6, 6, 1, 7, 1, 7});
    Result<NodeBox> r = parse_file(lexed.tokens, scope);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(lexed.where(r.error().first_span()), "1:7");
}

}  // namespace
}  // namespace vexil
