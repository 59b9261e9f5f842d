// Expressions: precedence and associativity, postfix chains, every operand form, the
// struct-literal bar, let chains, attributes, invisible groups, failures, flat chains,
// nesting, the code generator's views and what the mutable walk reaches.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "syntax/ast.h"
#include "syntax/expressions.h"
#include "syntax/paths.h"
#include "syntax/patterns.h"
#include "syntax/statements.h"
#include "syntax_test_util.h"

namespace vexil {
namespace {

using syntax_test::compact;
using syntax_test::failure;
using syntax_test::parse_all;
using syntax_test::round_trips;
using syntax_test::Source;

// The Result owns the tree, so callers must keep it alive while they use `**r` or any view made
// from `r->get()`.
Result<NodeBox> parse_expression(const Source& src) {
    return parse_all(src, [](ParseStream& input) { return parse_expr(input); });
}

// The compact form with one-identifier path expressions and literals shortened to their
// text, so that a tree's shape reads at a glance: `BinaryExpr[a + BinaryExpr[b * c]]`.
std::string brief(const Node& node) {
    // Matches only a path expression that holds one plain segment: `PathExpr[Path[$a]]` becomes
    // `a`. Paths with more segments or a leading `::`, raw names such as `$r#type`, path
    // expressions with attributes and every `PathType[...]` keep their full form, so the expected
    // strings must spell those out.
    static const std::regex path(R"(PathExpr\[Path\[\$([A-Za-z_][A-Za-z0-9_]*)\]\])");
    // The literal's text may hold no space or square bracket, because either would blur where the
    // node ends. `LitExpr[0u8]` becomes `0u8`, while a string literal with a space in it would
    // stay as `LitExpr[...]`.
    static const std::regex lit(R"(LitExpr\[([^\[\] ]+)\])");
    return std::regex_replace(std::regex_replace(compact(node), path, "$1"), lit, "$1");
}

// The shape is compared letter for letter with the output of brief(), spaces included. The
// generics tests define a `Case` of their own, and the anonymous namespace keeps the two types
// apart when both are linked into one program.
struct Case {
    const char* source;
    const char* shape;
};

// ASSERT returns from this helper only, so a source that does not lex or parse ends its table and
// leaves the later rows unchecked, while a wrong shape is reported and the loop goes on. Put a new
// row where an earlier failure will not hide it, or fix failures from the top down.
void expect_shapes(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Source src(c.source);
        ASSERT_TRUE(src.ok) << c.source << ": " << src.lex_error;
        Result<NodeBox> r = parse_expression(src);
        ASSERT_TRUE(r.ok()) << c.source << ": " << failure(src, r);
        EXPECT_EQ(brief(**r), c.shape) << c.source;
        // Checked on the tree itself and not on the shortened text, so nothing that brief()
        // rewrites can hide a difference here.
        EXPECT_TRUE(round_trips(src, **r)) << c.source;
    }
}

// In a shape, the inner node binds tighter. `a - b - c` nests to the left, `a = b = c` to the
// right. A sign printed without a space after it is one that another sign follows directly in the
// source: `&..a + b` starts with `RefExpr[&RangeExpr[`, while `-x` gives `PrefixExpr[- x]`.
TEST(SyntaxExpressions, PrecedenceAndAssociativity) {
    // Worked example for `-x as u32 + 1`: the prefix takes `x` first, the cast then takes `-x`,
    // and the sum takes the whole cast as its left side. `return` and closures work the other way
    // and swallow everything to their right, so in `a || return b || c` the second `||` belongs to
    // the returned value.
    expect_shapes({
        {"a + b * c", "BinaryExpr[a + BinaryExpr[b * c]]"},
        {"a * b + c", "BinaryExpr[BinaryExpr[a * b] + c]"},
        {"a - b - c", "BinaryExpr[BinaryExpr[a - b] - c]"},
        {"a / b % c", "BinaryExpr[BinaryExpr[a / b] % c]"},
        {"a = b = c", "BinaryExpr[a = BinaryExpr[b = c]]"},
        {"a += b -= c", "BinaryExpr[a += BinaryExpr[b -= c]]"},
        {"a <<= b >>= c", "BinaryExpr[a <<= BinaryExpr[b >>= c]]"},
        {"!a && b || c", "BinaryExpr[BinaryExpr[PrefixExpr[! a] && b] || c]"},
        {"a || b && c", "BinaryExpr[a || BinaryExpr[b && c]]"},
        {"a | b ^ c & d", "BinaryExpr[a | BinaryExpr[b ^ BinaryExpr[c & d]]]"},
        {"a << b + c", "BinaryExpr[a << BinaryExpr[b + c]]"},
        {"a >> b << c", "BinaryExpr[BinaryExpr[a >> b] << c]"},
        {"a == b && c != d", "BinaryExpr[BinaryExpr[a == b] && BinaryExpr[c != d]]"},
        {"a <= b | c", "BinaryExpr[a <= BinaryExpr[b | c]]"},
        {"a || b..c", "RangeExpr[BinaryExpr[a || b] .. c]"},
        {"x = a..b", "BinaryExpr[x = RangeExpr[a .. b]]"},
        {"*a.b[c]", "PrefixExpr[* IndexExpr[FieldExpr[a . $b] IndexArg[[c]]]]"},
        {"&a as *const T", "CastExpr[RefExpr[& a] as PtrType[* const PathType[Path[$T]]]]"},
        {"-x as u32 + 1", "BinaryExpr[CastExpr[PrefixExpr[- x] as PathType[Path[$u32]]] + 1]"},
        {"x as u8 as i32", "CastExpr[CastExpr[x as PathType[Path[$u8]]] as PathType[Path[$i32]]]"},
        {"a + b as u8 * c", "BinaryExpr[a + BinaryExpr[CastExpr[b as PathType[Path[$u8]]] * c]]"},
        {"-x.f()", "PrefixExpr[- MethodCallExpr[x . $f ArgList()]]"},
        {"!x?", "PrefixExpr[! TryExpr[x ?]]"},
        {"- -x", "PrefixExpr[- PrefixExpr[- x]]"},
        {"&..a + b", "RefExpr[&RangeExpr[.. BinaryExpr[a + b]]]"},
        {"-..", "PrefixExpr[-RangeExpr[..]]"},
        {"-1", "PrefixExpr[- 1]"},
        {"(a + b) * c", "BinaryExpr[ParenExpr(BinaryExpr[a + b]) * c]"},
        // A range without a start is an operand of its own: rustc reads `a + ..b` so.
        {"a + ..b", "BinaryExpr[a + RangeExpr[.. b]]"},
        // After an assignment's range, rustc's loop goes on with the next `..`.
        {"x = a..b..c", "RangeExpr[BinaryExpr[x = RangeExpr[a .. b]] .. c]"},
        {"a = |x| x + 1", "BinaryExpr[a = ClosureExpr[ClosureParamList[| ClosureParam[IdentPat[$x]] |] BinaryExpr[x + 1]]]"},
        {"return a + b", "ReturnExpr[return BinaryExpr[a + b]]"},
        {"a || return b || c", "BinaryExpr[a || ReturnExpr[return BinaryExpr[b || c]]]"},
    });
}

// The lexer reads `0.1` in `x.0.1` as one float literal, and the tree keeps that token whole in a
// single FieldExpr so that it prints back unchanged. Code that reads a field must therefore expect
// text that names two fields. With a space, `x.0 .1` has two tokens and gives two nested FieldExpr
// nodes.
TEST(SyntaxExpressions, PostfixChains) {
    // `x.await(1)` is a call of the awaited value, whereas `x.await()` with an empty argument list
    // is refused; that row stands in the Failures table. A change to how `await` looks ahead has
    // to keep both.
    expect_shapes({
        {"f(x)(y)", "CallExpr[CallExpr[f ArgList(x)] ArgList(y)]"},
        {"x?.y", "FieldExpr[TryExpr[x ?] . $y]"},
        {"x.0.1", "FieldExpr[x . 0.1]"},
        {"x.0 .1", "FieldExpr[FieldExpr[x . 0] . 1]"},
        // The float `0.` holds the first field and the dot before the second.
        {"x.0. 1", "FieldExpr[FieldExpr[x . 0.] 1]"},
        {"x.0. f()", "MethodCallExpr[FieldExpr[x . 0.] $f ArgList()]"},
        {"x.0. await", "AwaitExpr[FieldExpr[x . 0.] await]"},
        {"x.a.0", "FieldExpr[FieldExpr[x . $a] . 0]"},
        {"x.0()", "CallExpr[FieldExpr[x . 0] ArgList()]"},
        {"x.r#type", "FieldExpr[x . $r#type]"},
        {"x.f::<T>(1, 2,)",
         "MethodCallExpr[x . $f GenericArgList[::< TypeArg[PathType[Path[$T]]] >] ArgList(1 , 2 ,)]"},
        {"x.await", "AwaitExpr[x . await]"},
        {"x.await?.f()", "MethodCallExpr[TryExpr[AwaitExpr[x . await] ?] . $f ArgList()]"},
        {"x.await(1)", "CallExpr[AwaitExpr[x . await] ArgList(1)]"},
        {"a.b().c().d", "FieldExpr[MethodCallExpr[MethodCallExpr[a . $b ArgList()] . $c ArgList()] . $d]"},
        {"x[0][1]", "IndexExpr[IndexExpr[x IndexArg[[0]]] IndexArg[[1]]]"},
        {"1.0.abs()", "MethodCallExpr[1.0 . $abs ArgList()]"},
        {"self.x", "FieldExpr[self . $x]"},
        {"f(#[a] x, y)", "CallExpr[f ArgList(PathExpr[Attr[# [ a ]] Path[$x]] , y)]"},
        {"a..b", "RangeExpr[a .. b]"},
    });
}

// `&&` before an operand is two references, one RefExpr for each sign. `raw` is a keyword only
// when `const` or `mut` follows: `&raw const x` is a raw borrow, but plain `&raw` borrows a
// variable of that name. brief() prints both as `raw`, so only the rest of the shape tells them
// apart.
TEST(SyntaxExpressions, PathsReferencesAndRanges) {
    expect_shapes({
        {"<T>::f", "PathExpr[QualifiedSelf[< PathType[Path[$T]] >] Path[:: $f]]"},
        {"<T as Tr>::f::<U>()",
         "CallExpr[PathExpr[QualifiedSelf[< PathType[Path[$T]] as Path[$Tr] >] Path[:: PathSegment[$f "
         "GenericArgList[::< TypeArg[PathType[Path[$U]]] >]]]] ArgList()]"},
        {"::std::mem::swap(a, b)", "CallExpr[PathExpr[Path[:: $std :: $mem :: $swap]] ArgList(a , b)]"},
        {"Self::new()", "CallExpr[PathExpr[Path[$Self :: $new]] ArgList()]"},
        {"&&x", "RefExpr[&RefExpr[& x]]"},
        {"& &x", "RefExpr[& RefExpr[& x]]"},
        {"&&mut x", "RefExpr[&RefExpr[& mut x]]"},
        {"&mut *x", "RefExpr[& mut PrefixExpr[* x]]"},
        {"&raw const x", "RefExpr[& raw const x]"},
        {"&raw mut x.y", "RefExpr[& raw mut FieldExpr[x . $y]]"},
        {"&raw", "RefExpr[& raw]"},
        {"a..=b", "RangeExpr[a ..= b]"},
        {"..", "RangeExpr[..]"},
        {"..b", "RangeExpr[.. b]"},
        {"..=b", "RangeExpr[..= b]"},
        {"a..", "RangeExpr[a ..]"},
        {"1..2", "RangeExpr[1 .. 2]"},
    });
}

// Nodes that wrap a source group print its round or curly delimiters in place of their own
// brackets, as in `TupleExpr(a , b)` and `Block{...}`. Square ones appear twice, so
// `ArrayExpr[[]]` is an empty array and not an array in an array. The comma decides between the
// kinds: `(a)` is a ParenExpr, `(a,)` a TupleExpr with one element, and `()` a TupleExpr with
// none.
TEST(SyntaxExpressions, OperandForms) {
    expect_shapes({
        {"S { a, b: 1, ..c }",
         "StructExpr[Path[$S] StructExprFieldList{StructExprField[$a] , StructExprField[$b : 1] , StructBase[.. c]}]"},
        {"S { 0: x, 1: y }", "StructExpr[Path[$S] StructExprFieldList{StructExprField[0 : x] , StructExprField[1 : y]}]"},
        {"S { .. }", "StructExpr[Path[$S] StructExprFieldList{StructBase[..]}]"},
        {"S { #[cfg(x)] a: 1 }",
         "StructExpr[Path[$S] StructExprFieldList{StructExprField[Attr[# [ cfg ( x ) ]] $a : 1]}]"},
        {"<S as T>::A { x }",
         "StructExpr[QualifiedSelf[< PathType[Path[$S]] as Path[$T] >] Path[:: $A] StructExprFieldList{StructExprField[$x]}]"},
        {"m!(a b)", "MacroExpr[Path[$m] ! ( a b )]"},
        {"a::m![x]", "MacroExpr[Path[$a :: $m] ! [ x ]]"},
        {"m! { }", "MacroExpr[Path[$m] ! {}]"},
        {"try!(x)", "MacroExpr[Path[$try] ! ( x )]"},
        {"(a, b)", "TupleExpr(a , b)"},
        {"(a,)", "TupleExpr(a ,)"},
        {"()", "TupleExpr()"},
        {"(a)", "ParenExpr(a)"},
        {"[]", "ArrayExpr[[]]"},
        {"[1, 2,]", "ArrayExpr[[1 , 2 ,]]"},
        {"[0u8; N]", "ArrayExpr[[0u8 ; N]]"},
        {"_", "UnderscoreExpr[_]"},
        {"(_, a) = b", "BinaryExpr[TupleExpr(UnderscoreExpr[_] , a) = b]"},
        {"true", "true"},
        {"b\"x\"", "b\"x\""},
        {"{ 1 }", "BlockExpr[Block{ExprStmt[1]}]"},
        {"unsafe { x }", "BlockExpr[unsafe Block{ExprStmt[x]}]"},
        {"const { 1 }", "BlockExpr[const Block{ExprStmt[1]}]"},
        {"async { 1 }", "BlockExpr[async Block{ExprStmt[1]}]"},
        {"async move { 1 }", "BlockExpr[async move Block{ExprStmt[1]}]"},
        {"'a: { break 'a 1 }", "BlockExpr[Label['$a :] Block{ExprStmt[BreakExpr[break Lifetime['$a] 1]]}]"},
    });
}

// The value after `let ... =` takes operators that bind tighter than `&&` and stops there: `let x
// = a == b` matches against the whole comparison, while in `let Some(x) = y && x > 0` the value is
// just `y`. The chain itself nests to the left like any other `&&`. Match guards follow the same
// rule, and the Failures table holds the places where `let` is refused.
TEST(SyntaxExpressions, LetChains) {
    expect_shapes({
        {"if let Some(x) = y && x > 0 && let Ok(z) = w {}",
         "IfExpr[if BinaryExpr[BinaryExpr[LetExpr[let TupleStructPat[Path[$Some] TupleStructPatFieldList(IdentPat[$x])] = y] "
         "&& BinaryExpr[x > 0]] && LetExpr[let TupleStructPat[Path[$Ok] TupleStructPatFieldList(IdentPat[$z])] = w]] Block{}]"},
        {"if let A | B = x {}", "IfExpr[if LetExpr[let OrPat[IdentPat[$A] | IdentPat[$B]] = x] Block{}]"},
        {"if let x = a == b {}", "IfExpr[if LetExpr[let IdentPat[$x] = BinaryExpr[a == b]] Block{}]"},
        {"if (a || b) && let x = y {}",
         "IfExpr[if BinaryExpr[ParenExpr(BinaryExpr[a || b]) && LetExpr[let IdentPat[$x] = y]] Block{}]"},
        {"match x { _ if let Some(y) = z => {} }",
         "MatchExpr[match x MatchArmList{MatchArm[WildcardPat[_] MatchGuard[if LetExpr[let TupleStructPat[Path[$Some] "
         "TupleStructPatFieldList(IdentPat[$y])] = z]] => BlockExpr[Block{}]]}]"},
        {"match x { _ if a && let Some(y) = z => {} }",
         "MatchExpr[match x MatchArmList{MatchArm[WildcardPat[_] MatchGuard[if BinaryExpr[a && LetExpr[let "
         "TupleStructPat[Path[$Some] TupleStructPatFieldList(IdentPat[$y])] = z]]] => BlockExpr[Block{}]]}]"},
    });
}

// Outer attributes belong to the operand they precede: the prefix expression or the
// whole postfix chain; on a group-node expression they sit in an AttrExpr.
TEST(SyntaxExpressions, Attributes) {
    // In `#[a] x + y` the attribute lands on `x` and not on the sum, and a cast does not take it
    // either: `#[a] x as u8` keeps it on `x`. In `#[a] x.f()?` it moves out to the TryExpr, the
    // last step of the postfix chain, so the parser has to hold attributes back until the chain is
    // complete.
    expect_shapes({
        {"#[a] x + y", "BinaryExpr[PathExpr[Attr[# [ a ]] Path[$x]] + y]"},
        {"#[a] x.f()?", "TryExpr[Attr[# [ a ]] MethodCallExpr[x . $f ArgList()] ?]"},
        {"#[a] -x", "PrefixExpr[Attr[# [ a ]] - x]"},
        {"#[a] #[b] (x)", "AttrExpr[Attr[# [ a ]] Attr[# [ b ]] ParenExpr(x)]"},
        {"#[a] [1]", "AttrExpr[Attr[# [ a ]] ArrayExpr[[1]]]"},
        {"#[a] async move {}", "BlockExpr[Attr[# [ a ]] async move Block{}]"},
        {"#[a] x..y", "RangeExpr[PathExpr[Attr[# [ a ]] Path[$x]] .. y]"},
        {"#[a] x as u8 + y", "BinaryExpr[CastExpr[PathExpr[Attr[# [ a ]] Path[$x]] as PathType[Path[$u8]]] + y]"},
        {"#[a] x = y", "BinaryExpr[PathExpr[Attr[# [ a ]] Path[$x]] = y]"},
        {"a + #[b] c", "BinaryExpr[a + PathExpr[Attr[# [ b ]] Path[$c]]]"},
        {"#[a] || 1", "ClosureExpr[Attr[# [ a ]] ClosureParamList[||] 1]"},
    });
}

// The position is where the first span of the error starts, counted from 1. `call-site` stands for
// an error with no place in the source, which is what running out of input at the top level gives.
struct Failure {
    const char* source;
    const char* message;  // "text @ line:col"
};

// The positions are part of the contract, since they decide what the user sees underlined. `a == b
// == c` points at the second operator, column 8. Both `||` errors point at the `let`, on whichever
// side of the operator it stands: column 4 in `if let a = b || c {}` and column 9 in `if a || let
// b = c {}`. `a..=` points at the operator and not at the end of input.
TEST(SyntaxExpressions, Failures) {
    const Failure cases[] = {
        {"a == b == c", "comparison operators cannot be chained @ 1:8"},
        {"a < b > c", "comparison operators cannot be chained @ 1:7"},
        {"a..=", "inclusive range with no end @ 1:2"},
        {"x.f::<T>", "field expressions cannot have generic arguments @ 1:4"},
        {"x.0u8", "suffixes on a tuple index are invalid @ 1:3"},
        {"x.1e3", "unexpected token: `1e3` @ 1:3"},
        {"x.match", "expected identifier, found keyword `match` @ 1:3"},
        {"x.", "unexpected end of input, expected identifier @ call-site"},
        {"x.0.", "unexpected end of input, expected identifier @ call-site"},
        {"x.await()", "incorrect use of `await` @ 1:8"},
        {"'static: {}", "labels cannot use keyword names @ 1:1"},
        {"'_: loop {}", "labels cannot use keyword names @ 1:1"},
        {"(a b)", "unexpected token, expected `)` @ 1:4"},
        {"f(a b)", "unexpected token, expected `)` @ 1:5"},
        {"[a b]", "unexpected token, expected `]` @ 1:4"},
        {"1 +", "unexpected end of input, expected expression @ call-site"},
        {"+1", "expected expression, found `+` @ 1:1"},
        {"let x = 1", "expected expression, found `let` statement @ 1:1"},
        {"if let a = b || c {}", "`||` operators are not supported in let chain conditions @ 1:4"},
        {"if a || let b = c {}", "`||` operators are not supported in let chain conditions @ 1:9"},
        {"if (let a = b) {}", "expected expression, found `let` statement @ 1:5"},
        {"if !let a = b {}", "expected expression, found `let` statement @ 1:5"},
        {"if let a = 0..1 {}", "expected expression, found `let` statement @ 1:4"},
        {"if let a = b {} else c", "expected `{` or `if`, found `c` @ 1:22"},
        {"if a", "unexpected end of input, expected curly braces @ call-site"},
        {"S { a, ..b, }", "cannot use a comma after the base struct @ 1:11"},
        // No operand takes them, and rustc refuses them.
        {"#[a] ..b", "attributes are not allowed on range expressions starting with `..` @ 1:6"},
        {"&#[a] ..=b", "attributes are not allowed on range expressions starting with `..` @ 1:7"},
        {"S { a b }", "unexpected token, expected `}` @ 1:7"},
        {"S { fn: 1 }", "expected identifier, found keyword `fn` @ 1:5"},
        {"|x| -> u8 x", "expected `{`, found `x` @ 1:11"},
        {"|x x| x", "expected `,` or `|`, found `x` @ 1:4"},
        {"'a: unsafe {}", "expected `while`, `for`, `loop` or `{` after a label @ 1:5"},
        {"unsafe x", "expected `{`, found `x` @ 1:8"},
        {"async x", "expected `|`, found `x` @ 1:7"},
        {"match x { a => b c => d }", "expected `,` @ 1:18"},
        {"match x { a b }", "expected `=>` @ 1:13"},
        {"(#![a] 1)", "an inner attribute is not permitted in this context @ 1:2"},
        {"loop { break 'a: loop {} }", "parentheses are required around this expression to avoid confusion with a labeled break expression @ 1:14"},
        {"yield 1", "expected expression, found keyword `yield` @ 1:1"},
        {"box 1", "expected expression, found keyword `box` @ 1:1"},
        {"for x y {}", "expected `in` @ 1:7"},
    };
    // The rows are sources that lex; a lexer error would end the loop at the ASSERT, because this
    // table is about the parser's messages.
    for (const Failure& c : cases) {
        Source src(c.source);
        ASSERT_TRUE(src.ok) << c.source;
        EXPECT_EQ(failure(src, parse_expression(src)), c.message) << c.source;
    }
}

// An invisible group from a declarative macro (`$e:expr`, `$p:path`) is one operand.
TEST(SyntaxExpressions, InvisibleGroups) {
    // Rust source has no way to write an invisible group, so these streams are built by hand. All
    // their tokens carry the call-site span, which is why the failing case below compares the
    // message text and no position.
    Span s = Span::call_site();
    {
        // «a + b» * c
        TokenStreamBuilder b;
        // Were the group ignored, the stream would read `a + b * c` and the product would bind
        // first. The sum has to stay together as the left operand of `*`.
        b.open_group(Delimiter::None, s);
        b.ident("a", s);
        b.punct('+', Spacing::Alone, s);
        b.ident("b", s);
        b.close_group();
        b.punct('*', Spacing::Alone, s);
        b.ident("c", s);
        TokenStream tokens = b.finish();
        Result<NodeBox> r = parse_whole<NodeBox>(tokens, s, [](ParseStream& in) { return parse_expr(in); });
        ASSERT_TRUE(r.ok()) << r.error().first_text();
        // The two escapes are the UTF-8 bytes of « and ». The literal is split after the first
        // pair because a hex escape takes every hex digit that follows, and the `B` of
        // `BinaryExpr` is one.
        EXPECT_EQ(brief(**r), "BinaryExpr[GroupExpr\xC2\xAB" "BinaryExpr[a + b]\xC2\xBB * c]");
        // With no source text to compare against, the printed tree is checked against the stream
        // that was built above.
        EXPECT_TRUE(same_tokens(to_tokens(**r), tokens));
    }
    {
        // «S» { a: 1 }.f()
        TokenStreamBuilder b;
        // Here the group holds just the path of a struct literal. The parser may not stop after
        // the group: it has to see the brace that follows, take it as the field list, and then go
        // on to the method call. The shape shows the group inside Path, not as a GroupExpr.
        b.open_group(Delimiter::None, s);
        b.ident("S", s);
        b.close_group();
        b.open_group(Delimiter::Brace, s);
        b.ident("a", s);
        b.punct(':', Spacing::Alone, s);
        b.literal("1", s);
        b.close_group();
        b.punct('.', Spacing::Alone, s);
        b.ident("f", s);
        b.open_group(Delimiter::Parenthesis, s);
        b.close_group();
        TokenStream tokens = b.finish();
        Result<NodeBox> r = parse_whole<NodeBox>(tokens, s, [](ParseStream& in) { return parse_expr(in); });
        ASSERT_TRUE(r.ok()) << r.error().first_text();
        EXPECT_EQ(brief(**r),
                  "MethodCallExpr[StructExpr[Path\xC2\xAB" "Path[$S]\xC2\xBB StructExprFieldList{StructExprField[$a : 1]}] . $f ArgList()]");
        EXPECT_TRUE(same_tokens(to_tokens(**r), tokens));
    }
    {
        // «x» y: the group holds all of an operand, nothing is left over after it
        TokenStreamBuilder b;
        // `x` alone is a full operand, which leaves `y` inside the group. The parse has to fail on
        // it; going on after the group would drop a token without a word.
        b.open_group(Delimiter::None, s);
        b.ident("x", s);
        b.ident("y", s);
        b.close_group();
        TokenStream tokens = b.finish();
        Result<NodeBox> r = parse_whole<NodeBox>(tokens, s, [](ParseStream& in) { return parse_expr(in); });
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().first_text(), "unexpected token");
    }
}

// `n` must not be negative: the cast to size_t would turn it into an enormous size for reserve().
// Zero gives an empty string.
std::string repeat(std::string_view piece, int n) {
    std::string out;
    out.reserve(piece.size() * size_t(n));
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Long flat chains are not nesting: they are built in loops and parse at any length.
TEST(SyntaxExpressions, FlatChains) {
    const int n = 5000;
    {
        // One `a` and n - 1 repeats of ` + a` give 5000 operands and 4999 operators, hence the
        // expected depth of n - 1.
        Source src("a" + repeat(" + a", n - 1));
        Result<NodeBox> r = parse_expression(src);
        ASSERT_TRUE(r.ok()) << failure(src, r);
        int depth = 0;
        // Follows the left operand down, as `+` nests to the left. The cast gives an empty view
        // once it reaches the innermost `a`, which ends the loop.
        for (ast::BinaryExpr e = ast::BinaryExpr::cast(r->get()); e; e = e.lhs().as<ast::BinaryExpr>()) ++depth;
        EXPECT_EQ(depth, n - 1);
        EXPECT_TRUE(round_trips(src, **r));
    }
    {
        // Here `x` is not counted, so n repeats give exactly n calls, the last call in the source
        // being the root of the tree.
        Source src("x" + repeat(".f()", n));
        Result<NodeBox> r = parse_expression(src);
        ASSERT_TRUE(r.ok()) << failure(src, r);
        int calls = 0;
        for (auto e = ast::MethodCallExpr::cast(r->get()); e; e = e.receiver().as<ast::MethodCallExpr>()) ++calls;
        EXPECT_EQ(calls, n);
        EXPECT_TRUE(round_trips(src, **r));
    }
    {
        // The leading `if` and n - 1 repeats make n arms. The closing plain `else` is there to
        // check that the walk below does not count it.
        Source src("if a {}" + repeat(" else if a {}", n - 1) + " else {}");
        Result<NodeBox> r = parse_expression(src);
        ASSERT_TRUE(r.ok()) << failure(src, r);
        int arms = 0;
        const Node* e = r->get();
        // Each ElseBranch holds either the next IfExpr or the final block. For the final block the
        // lookup gives null, and the loop stops with the count at n.
        while (e && e->kind == NodeKind::IfExpr) {
            ++arms;
            const Node* branch = e->child(NodeKind::ElseBranch);
            e = branch ? branch->child(NodeKind::IfExpr) : nullptr;
        }
        EXPECT_EQ(arms, n);
        EXPECT_TRUE(round_trips(src, **r));
        // The source is flat but its tree is not: every arm sits inside the ElseBranch of the one
        // before, 5000 levels down. Copying and comparing have to cope with that depth as well as
        // the parser does.
        NodeBox copy = deep_copy(**r);
        EXPECT_TRUE(structurally_equal(*copy, **r));
    }
    {
        // Each repeat adds four postfix steps (`?`, `.await`, an index and a field), so the tree
        // is 20000 nodes deep on its receiver side.
        Source src("x" + repeat("?.await[0].y", n));
        Result<NodeBox> r = parse_expression(src);
        ASSERT_TRUE(r.ok()) << failure(src, r);
        EXPECT_TRUE(round_trips(src, **r));
    }
}

// Nesting past the bound fails with the bound's message, whatever nests; nesting twice
// as deep as rustc's own parser takes parses.
TEST(SyntaxExpressions, NestingBound) {
    const std::string message = "this code is nested too deeply to be parsed";
    struct Nest {
        std::string open, core, close;
    };
    // Every level of a row uses the same text, so repeating `close` closes the levels in the right
    // order. Rows with an empty `close` nest by prefix or, for `a = `, by right associativity. The
    // `- ` row keeps a space between the signs, while the repeated `&` leaves none, so it also
    // covers long runs of joined signs. A new construct that recurses in the parser belongs in
    // this table.
    const Nest nests[] = {
        {"(", "x", ")"}, {"[", "x", "]"}, {"{", "x", "}"}, {"- ", "x", ""}, {"&", "x", ""},
        {"|a| ", "x", ""}, {"f(", "x", ")"}, {"if a { ", "x", " }"}, {"S { a: ", "x", " }"},
        {"a = ", "x", ""}, {"match a { _ => ", "x", " }"}, {"unsafe { ", "x", " }"},
    };
    // Taken from the parser's own constant so that the failing half follows when the bound
    // changes. The 2000 repeats below are fixed, so a bound lowered too far shows up as a failure
    // in the passing half.
    const int too_deep = ParseStream::max_nesting + 1;
    for (const Nest& nest : nests) {
        Source deep(repeat(nest.open, too_deep) + nest.core + repeat(nest.close, too_deep));
        ASSERT_TRUE(deep.ok) << nest.open;
        Source within(repeat(nest.open, 2000) + nest.core + repeat(nest.close, 2000));
        // The ASSERT inside leaves only the lambda, so one failing form does not keep the others
        // from being tried. Both results are also destroyed in here, which matters because freeing
        // a deeply nested tree may need as much stack as building it.
        test::on_deep_stack([&] {
            Result<NodeBox> r = parse_expression(deep);
            ASSERT_FALSE(r.ok()) << nest.open;
            EXPECT_EQ(r.error().first_text(), message) << nest.open;
            Result<NodeBox> ok = parse_expression(within);
            EXPECT_TRUE(ok.ok()) << nest.open << ": " << failure(within, ok);
        });
    }
}

TEST(SyntaxExpressions, BlockLike) {
    // Rust lets such expressions end a statement without a semicolon, so a wrong answer here
    // changes where statements end.
    for (const char* block_like : {"{}", "unsafe {}", "const {}", "'a: {}", "if a {}", "match a {}", "loop {}",
                                   "while a {}", "for a in b {}"}) {
        Source src(block_like);
        Result<NodeBox> r = parse_expression(src);
        ASSERT_TRUE(r.ok()) << block_like;
        EXPECT_TRUE(is_block_like(**r)) << block_like;
    }
    // The outermost node decides, not how the source starts or ends: `{}.f()` begins with a block
    // but is a method call, `(if a {})` is a ParenExpr, and `m! {}` is a macro in spite of its
    // braces.
    for (const char* not_block_like : {"async {}", "S {}", "m! {}", "|| {}", "{}.f()", "(if a {})"}) {
        Source src(not_block_like);
        Result<NodeBox> r = parse_expression(src);
        ASSERT_TRUE(r.ok()) << not_block_like;
        EXPECT_FALSE(is_block_like(**r)) << not_block_like;
    }
}

// The identifier hook sees every name an expression holds: path segments, fields,
// methods, labels, lifetimes, bindings in closures, lets and arms, struct literal
// fields, names of nested items; the argument tokens of macros stay unread.
TEST(SyntaxExpressions, WalkReachesNames) {
    // Only records names and changes none, although the walk hands out mutable elements. The
    // strings are copies, so the list does not depend on the tree.
    struct Names : MutVisitor {
        std::vector<std::string> seen;
        void visit_ident(Element& ident) override { seen.emplace_back(ident.token().text()); }
    };
    // Lifetimes and labels are reported without their quote, so `'l` shows up as `l` three times:
    // at the label, the `break` and the `continue`. The shorthand field `v` is reported once
    // though it is both field and variable, which a hook that renames has to keep in mind.
    // `hidden` must not appear, but the macro's own name `m` does.
    Source src(
        "'l: loop { let y = s.f; let g = |z: T| z.m::<U>(); "
        "match y { Some(w) => break 'l S { k: w, v }, _ => continue 'l } m!(hidden); fn inner() {} }");
    Result<NodeBox> r = parse_expression(src);
    ASSERT_TRUE(r.ok()) << failure(src, r);
    Names names;
    walk_mut(*r, names);
    const std::vector<std::string> want = {"l", "y", "s", "f", "g", "z", "T", "z", "m", "U", "y", "Some", "w",
                                           "l", "S", "k", "w", "v", "l", "m", "inner"};
    // Compares order and repeats too, so the walk is held to source order.
    EXPECT_EQ(names.seen, want);
}

}  // namespace
}  // namespace vexil
