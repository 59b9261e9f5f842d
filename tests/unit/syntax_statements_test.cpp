// Statements and blocks: where an expression statement ends, macro statements, items,
// `let` with let-else, failures, and the code generator's views.
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "syntax/expressions.h"
#include "syntax/items.h"
#include "syntax/ast.h"
#include "syntax/statements.h"
#include "syntax_test_util.h"

namespace vexil {
namespace {

using syntax_test::compact;
using syntax_test::failure;
using syntax_test::parse_all;
using syntax_test::round_trips;
using syntax_test::Source;

// A block's contents, parsed into a Block node without braces.
Result<NodeBox> parse_contents(const Source& src) {
    // The stream has to be used up for the parse to count: leftover tokens are a failure, so a row
    // that passes shows that the statement list reached the end of its source.
    return parse_all(src, [](ParseStream& input) -> Result<NodeBox> {
        // The node starts empty and is not a group, as there are no braces here. compact()
        // therefore prints the outer block as `Block[..]`, while a braced block inside a statement
        // prints as `Block{..}`; the expected shapes rely on that difference.
        NodeBox block = make_node(NodeKind::Block);
        // The statements are added to the block in place. An error leaves the lambda here as the
        // Result's error, which is what the Failures test reads.
        VX_CHECK(parse_block_contents(input, *block));
        return block;
    });
}

// Compact form with one-identifier paths and literals shortened to their text.
std::string brief(const Node& node) {
    // Matches a PathExpr holding just a Path of one name, so `PathExpr[Path[$x]]` becomes `x`.
    // `PathExpr[Path[$a :: $b :: $c]]` stays in full, and so does a path with an attribute in
    // front, because the Attr stands between the two opening brackets. Being static, the regex is
    // built once for the many rows.
    static const std::regex path(R"(PathExpr\[Path\[\$([A-Za-z_][A-Za-z0-9_]*)\]\])");
    // `LitExpr[1]` becomes `1`. A literal whose text holds a space or a square bracket does not
    // match and keeps its long form.
    static const std::regex lit(R"(LitExpr\[([^\[\] ]+)\])");
    return std::regex_replace(std::regex_replace(compact(node), path, "$1"), lit, "$1");
}

// The shape is compared with the output of brief(), not of compact(), so a new row has to write
// lone names and plain literals in their short form.
struct Case {
    const char* source;
    const char* shape;  // of the Block holding the statements
};

TEST(SyntaxStatements, WhereStatementsEnd) {
    // The same tokens read differently by position. `match x {} - 1` gives two statements, the
    // second negating 1, while `let x = match y {} - 1;` gives one subtraction. A row whose last
    // expression has no `;` still yields an ExprStmt, just without the `;` token in it.
    const Case cases[] = {
        // A block-like expression at the start of a statement ends it ...
        {"match x {} - 1", "Block[ExprStmt[MatchExpr[match x MatchArmList{}]] ExprStmt[PrefixExpr[- 1]]]"},
        {"{} [1]", "Block[ExprStmt[BlockExpr[Block{}]] ExprStmt[ArrayExpr[[1]]]]"},
        {"unsafe {} (1)", "Block[ExprStmt[BlockExpr[unsafe Block{}]] ExprStmt[ParenExpr(1)]]"},
        {"if a {} *b = 1;", "Block[ExprStmt[IfExpr[if a Block{}]] ExprStmt[BinaryExpr[PrefixExpr[* b] = 1] ;]]"},
        {"loop {} &x", "Block[ExprStmt[LoopExpr[loop Block{}]] ExprStmt[RefExpr[& x]]]"},
        {"'a: {} || 1", "Block[ExprStmt[BlockExpr[Label['$a :] Block{}]] ExprStmt[ClosureExpr[ClosureParamList[||] 1]]]"},
        // ... but takes `.` and `?`, after which it is an ordinary operand
        {"match x {}.f()", "Block[ExprStmt[MethodCallExpr[MatchExpr[match x MatchArmList{}] . $f ArgList()]]]"},
        {"match x {}.f() + 1;",
         "Block[ExprStmt[BinaryExpr[MethodCallExpr[MatchExpr[match x MatchArmList{}] . $f ArgList()] + 1] ;]]"},
        {"if a {} else {}?;", "Block[ExprStmt[TryExpr[IfExpr[if a Block{} ElseBranch[else Block{}]] ?] ;]]"},
        {"{}.f()[0](1);",
         "Block[ExprStmt[CallExpr[IndexExpr[MethodCallExpr[BlockExpr[Block{}] . $f ArgList()] IndexArg[[0]]] ArgList(1)] ;]]"},
        // ... and a `;` after it belongs to it.
        {"if a {}; b", "Block[ExprStmt[IfExpr[if a Block{}] ;] ExprStmt[b]]"},
        // An async block is not block-like.
        {"async {}; 1", "Block[ExprStmt[BlockExpr[async Block{}] ;] ExprStmt[1]]"},
        {"async {}.await", "Block[ExprStmt[AwaitExpr[BlockExpr[async Block{}] . await]]]"},
        // Not at the start of a statement, a block is an operand like any other.
        {"let x = match y {} - 1;",
         "Block[LetStmt[let IdentPat[$x] = BinaryExpr[MatchExpr[match y MatchArmList{}] - 1] ;]]"},
        {"x.await?.f()", "Block[ExprStmt[MethodCallExpr[TryExpr[AwaitExpr[x . await] ?] . $f ArgList()]]]"},
        {"x; y", "Block[ExprStmt[x ;] ExprStmt[y]]"},
        {";;", "Block[EmptyStmt[;] EmptyStmt[;]]"},
        {"", "Block[]"},
        {"#![a] x;", "Block[Attr[#! [ a ]] ExprStmt[x ;]]"},
        {"#[a] x + y;", "Block[ExprStmt[BinaryExpr[PathExpr[Attr[# [ a ]] Path[$x]] + y] ;]]"},
        {"#[a] {}", "Block[ExprStmt[BlockExpr[Attr[# [ a ]] Block{}]]]"},
        {"union.x = 1;", "Block[ExprStmt[BinaryExpr[FieldExpr[union . $x] = 1] ;]]"},
        {"const {} 1", "Block[ExprStmt[BlockExpr[const Block{}]] ExprStmt[1]]"},
    };
    for (const Case& c : cases) {
        Source src(c.source);
        // ASSERT leaves the test at once, as a source that did not lex has no usable tokens; the
        // EXPECT checks below let the remaining rows run.
        ASSERT_TRUE(src.ok) << c.source;
        Result<NodeBox> r = parse_contents(src);
        ASSERT_TRUE(r.ok()) << c.source << ": " << failure(src, r);
        // The first `*` opens the Result and the second the NodeBox, so r must be known to hold a
        // value by this point.
        EXPECT_EQ(brief(**r), c.shape) << c.source;
        // The shape shows how tokens are grouped; this compares the printed tokens with those
        // lexed from the source, so a lost, added or reordered token is caught independently of
        // the expected text.
        EXPECT_TRUE(round_trips(src, **r)) << c.source;
    }
}

TEST(SyntaxStatements, MacrosItemsAndLets) {
    // What follows the macro decides its node. `m!(x);` is a MacroStmt, but `m!(x)` at the end of
    // the block is a MacroExpr inside an ExprStmt. With braces no `;` is needed, so `m!{} - 1`
    // splits in two where `m!() - 1;` is one subtraction. A `.` or `?` after the braces turns the
    // macro back into an operand.
    const Case cases[] = {
        {"m!(x);", "Block[MacroStmt[Path[$m] ! ( x ) ;]]"},
        {"m![x];", "Block[MacroStmt[Path[$m] ! [ x ] ;]]"},
        {"m!{} x", "Block[MacroStmt[Path[$m] ! {}] ExprStmt[x]]"},
        {"m!{};", "Block[MacroStmt[Path[$m] ! {} ;]]"},
        {"m!{} - 1", "Block[MacroStmt[Path[$m] ! {}] ExprStmt[PrefixExpr[- 1]]]"},
        {"m!{}.f();", "Block[ExprStmt[MethodCallExpr[MacroExpr[Path[$m] ! {}] . $f ArgList()] ;]]"},
        {"m!{}?;", "Block[ExprStmt[TryExpr[MacroExpr[Path[$m] ! {}] ?] ;]]"},
        {"m!(x).f();", "Block[ExprStmt[MethodCallExpr[MacroExpr[Path[$m] ! ( x )] . $f ArgList()] ;]]"},
        {"m!() - 1;", "Block[ExprStmt[BinaryExpr[MacroExpr[Path[$m] ! ()] - 1] ;]]"},
        {"vec![1][0]", "Block[ExprStmt[IndexExpr[MacroExpr[Path[$vec] ! [ 1 ]] IndexArg[[0]]]]]"},
        {"m!(x)", "Block[ExprStmt[MacroExpr[Path[$m] ! ( x )]]]"},
        {"#[a] m!();", "Block[MacroStmt[Attr[# [ a ]] Path[$m] ! () ;]]"},
        {"#[a] m!().f();", "Block[ExprStmt[MethodCallExpr[Attr[# [ a ]] MacroExpr[Path[$m] ! ()] . $f ArgList()] ;]]"},
        {"a::b!{}", "Block[MacroStmt[Path[$a :: $b] ! {}]]"},
        {"try!(x);", "Block[MacroStmt[Path[$try] ! ( x ) ;]]"},
        {"::a::b::c!(x);", "Block[MacroStmt[Path[:: $a :: $b :: $c] ! ( x ) ;]]"},
        {"a::b::c;", "Block[ExprStmt[PathExpr[Path[$a :: $b :: $c]] ;]]"},
        {"#[a] #[b] m!();", "Block[MacroStmt[Attr[# [ a ]] Attr[# [ b ]] Path[$m] ! () ;]]"},
        {"#[a] #[b] struct S;", "Block[ItemStmt[Struct[Attr[# [ a ]] Attr[# [ b ]] Visibility[] struct $S ;]]]"},
        {"struct S; fn f() {};",
         "Block[ItemStmt[Struct[Visibility[] struct $S ;]] ItemStmt[Fn[Visibility[] Signature[fn $f ParamList()] Block{}]] "
         "EmptyStmt[;]]"},
        {"macro_rules! m { () => {} }", "Block[ItemStmt[MacroRules[macro_rules ! $m { () => {} }]]]"},
        {"let x;", "Block[LetStmt[let IdentPat[$x] ;]]"},
        {"let x: u8 = 1;", "Block[LetStmt[let IdentPat[$x] : PathType[Path[$u8]] = 1 ;]]"},
        {"#[a] let (a, b) = c;", "Block[LetStmt[Attr[# [ a ]] let TuplePat(IdentPat[$a] , IdentPat[$b]) = c ;]]"},
        {"let Some(x) = y else { return };",
         "Block[LetStmt[let TupleStructPat[Path[$Some] TupleStructPatFieldList(IdentPat[$x])] = y LetElse[else "
         "Block{ExprStmt[ReturnExpr[return]]}] ;]]"},
        {"let x = m!() else { return };", "Block[LetStmt[let IdentPat[$x] = MacroExpr[Path[$m] ! ()] LetElse[else Block{ExprStmt[ReturnExpr[return]]}] ;]]"},
        {"let x = (a && b) else { return };",
         "Block[LetStmt[let IdentPat[$x] = ParenExpr(BinaryExpr[a && b]) LetElse[else Block{ExprStmt[ReturnExpr[return]]}] ;]]"},
    };
    for (const Case& c : cases) {
        Source src(c.source);
        ASSERT_TRUE(src.ok) << c.source;
        Result<NodeBox> r = parse_contents(src);
        // The message is built only when the check fails, so failure() is not asked about a Result
        // that holds a value.
        ASSERT_TRUE(r.ok()) << c.source << ": " << failure(src, r);
        EXPECT_EQ(brief(**r), c.shape) << c.source;
        EXPECT_TRUE(round_trips(src, **r)) << c.source;
    }
}

TEST(SyntaxStatements, Failures) {
    struct Failure {
        const char* source;
        // Columns count from 1: in `x y` the missing `;` is reported at `y`, column 3. When the
        // input has run out there is no token to point at, and the place reads `call-site`
        // instead.
        const char* message;  // "text @ line:col"
    };
    // The let-else rows differ in where they point. For `a && b` it is the start of the
    // initialiser, column 9; for an initialiser ending in `}` it is the `else` after it, column 14
    // in the `S {}` row. `match x {} + 1` fails although `- 1` is accepted there, because the
    // match has ended its statement and `+` cannot begin an expression.
    const Failure cases[] = {
        {"x y", "expected `;` @ 1:3"},
        {"m!(x) y", "expected `;` @ 1:7"},
        {"async {} 1", "expected `;` @ 1:10"},
        {"if a {} else {} as u8", "expected expression, found keyword `as` @ 1:17"},
        {"match x {} + 1", "expected expression, found `+` @ 1:12"},
        {"#[a]", "unexpected end of input, expected statement after outer attribute @ call-site"},
        {"#[a] ;", "expected statement after outer attribute @ 1:6"},
        {"#[a] #[b] ;", "expected statement after outer attribute @ 1:11"},
        {"#[a] #[b]", "unexpected end of input, expected statement after outer attribute @ call-site"},
        {"x; #![a]", "an inner attribute is not permitted in this context @ 1:4"},
        {"let x = a && b else {};", "a `&&` expression cannot be directly assigned in `let...else` @ 1:9"},
        {"let x = a || b else {};", "a `||` expression cannot be directly assigned in `let...else` @ 1:9"},
        {"let x = S {} else {};", "right curly brace `}` before `else` in a `let...else` statement not allowed @ 1:14"},
        {"let x = m!{} else {};", "right curly brace `}` before `else` in a `let...else` statement not allowed @ 1:14"},
        {"let x = || {} else {};", "right curly brace `}` before `else` in a `let...else` statement not allowed @ 1:15"},
        {"let A | B = x;", "top-level or-patterns are not allowed in `let` bindings @ 1:7"},
        {"let x = 1", "unexpected end of input, expected `;` @ call-site"},
        {"let x 1;", "expected `;` @ 1:7"},
        {"let = 1;", "expected pattern, found `=` @ 1:5"},
    };
    for (const Failure& c : cases) {
        Source src(c.source);
        ASSERT_TRUE(src.ok) << c.source;
        // Text and place are compared as one string, so the right message at the wrong token fails
        // too.
        EXPECT_EQ(failure(src, parse_contents(src)), c.message) << c.source;
    }
}

TEST(SyntaxStatements, BlocksNestTooDeeply) {
    // Writes the opening braces first and then as many closing ones: nest(2) gives `{ { } } `.
    auto nest = [](int depth) {
        std::string source;
        for (int i = 0; i < depth; ++i) source += "{ ";
        for (int i = 0; i < depth; ++i) source += "} ";
        return source;
    };
    // One source goes a single level past the parser's limit, the other stays within it, so both
    // the refusal and ordinary deep code are covered.
    Source deep(nest(ParseStream::max_nesting + 1)), within(nest(2000));
    // The lambda uses both sources by reference, so they are declared outside it and outlive the
    // call.
    test::on_deep_stack([&] {
        Result<NodeBox> r = parse_contents(deep);
        // Inside a lambda ASSERT returns from the lambda alone. Here that keeps error() from being
        // read on a parse that succeeded.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().first_text(), "this code is nested too deeply to be parsed");
        Result<NodeBox> ok = parse_contents(within);
        EXPECT_TRUE(ok.ok()) << failure(within, ok);
    });
}

// Deciding what a statement is looks past its attributes and along a macro's path;
// the look must cost no more than the tokens it passes (50,000 attributes took seconds
// when every peek walked from the statement's start).
TEST(SyntaxStatements, LongAttributeRunsAndPathsParseInLinearTime) {
    std::string attrs;
    for (int i = 0; i < 50000; ++i) attrs += "#[a] ";
    std::string path = "a";
    for (int i = 0; i < 50000; ++i) path += "::a";
    // The attribute runs lead to an expression, a `let`, a macro and an item, so each way of
    // deciding is timed. The two paths share 50,001 segments and differ only in the `!` or `;`
    // after them, which is what tells a macro from an expression.
    const std::string sources[] = {
        attrs + "x;", attrs + "let x = 1;", attrs + "m!();", attrs + "fn f() {}", path + "!();", path + ";",
    };
    for (const std::string& source : sources) {
        Source src(source);
        ASSERT_TRUE(src.ok);
        // The clock starts after lexing and is read again before the round trip, so the limit
        // applies to the parse alone.
        auto start = std::chrono::steady_clock::now();
        Result<NodeBox> r = parse_contents(src);
        auto elapsed = std::chrono::steady_clock::now() - start;
        // Names the source by its last 12 characters, where the six differ, instead of printing
        // hundreds of thousands.
        ASSERT_TRUE(r.ok()) << source.substr(source.size() - 12) << ": " << failure(src, r);
        EXPECT_TRUE(round_trips(src, **r));
        // Walking back over the run at every attribute would take about 50,000 * 50,000 / 2 = 1.25
        // billion steps, against 50,000 for a single pass.
        EXPECT_LT(elapsed, std::chrono::seconds(3)) << source.substr(source.size() - 12);
    }
}

// Statements compare equal with spans ignored, so the code generator can find a
// statement again in a copy; a different token makes them unequal.
TEST(SyntaxStatements, StructuralEquality) {
    Source a("Box::pin(async move { f().await });");
    Source b("Box::pin(  async move {\n f().await }) ;");
    Source c("Box::pin(async move { g().await });");
    Result<NodeBox> ra = parse_contents(a), rb = parse_contents(b), rc = parse_contents(c);
    ASSERT_TRUE(ra.ok() && rb.ok() && rc.ok());
    // The reference points into the tree owned by the NodeBox, so the box must outlive its use.
    // Without the written return type the lambda would return a Node by value.
    auto first = [](const NodeBox& block) -> const Node& { return ast::Block::cast(block.get()).stmts()[0].syntax(); };
    EXPECT_TRUE(structurally_equal(first(*ra), first(*rb)));
    // The sources differ in one name, `f` against `g`, inside the async block, so the comparison
    // has to go down through call, argument and block to see it.
    EXPECT_FALSE(structurally_equal(first(*ra), first(*rc)));
}

}  // namespace
}  // namespace vexil
