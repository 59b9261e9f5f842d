// Patterns: every form, alternatives, ranges and their bounds, failures, nesting, and the
// views the parameter-name walk reads.
#include <string>
#include <vector>

#include "syntax/paths.h"
#include "syntax/patterns.h"
#include "syntax_test_util.h"

namespace vexil {
namespace {

using syntax_test::compact;
using syntax_test::failure;
using syntax_test::parse_all;
using syntax_test::round_trips;
using syntax_test::Source;

// Tokens left after the pattern count as a failure, which is how several rows in Failures get
// their "unexpected token".
Result<NodeBox> parse_pat(const Source& src) {
    return parse_all(src, [](ParseStream& input) { return parse_pattern(input); });
}

struct Case {
    const char* source;
    const char* shape;
};

// Pins which node each form gets where forms look alike. A lone name is an IdentPat, even if it
// might be a constant, because syntax can't tell; `a::B` and `Self` can't be bindings and become
// PathPat. `(a)` is a ParenPat, but a trailing comma or a lone `..` makes a TuplePat. `&&x`
// becomes two nested RefPat nodes with one `&` each.
TEST(SyntaxPatterns, Forms) {
    const Case cases[] = {
        {"x", "IdentPat[$x]"},
        {"r#type", "IdentPat[$r#type]"},
        {"ref mut x", "IdentPat[ref mut $x]"},
        {"mut x @ Some(_)", "IdentPat[mut $x @ TupleStructPat[Path[$Some] TupleStructPatFieldList(WildcardPat[_])]]"},
        {"_", "WildcardPat[_]"},
        {"1", "LitPat[1]"},
        {"-1", "LitPat[- 1]"},
        {"true", "LitPat[true]"},
        {"\"s\"", "LitPat[\"s\"]"},
        {"b'x'", "LitPat[b'x']"},
        {"&x", "RefPat[& IdentPat[$x]]"},
        {"&mut x", "RefPat[& mut IdentPat[$x]]"},
        {"&&x", "RefPat[&RefPat[& IdentPat[$x]]]"},
        {"S { a, b: p, ref c, mut d, .. }",
         "StructPat[Path[$S] StructPatFieldList{StructPatField[IdentPat[$a]] , StructPatField[$b : IdentPat[$p]] , "
         "StructPatField[IdentPat[ref $c]] , StructPatField[IdentPat[mut $d]] , RestPat[..]}]"},
        {"S { 0: x, b: A | B }",
         "StructPat[Path[$S] StructPatFieldList{StructPatField[0 : IdentPat[$x]] , StructPatField[$b : OrPat[IdentPat[$A] | "
         "IdentPat[$B]]]}]"},
        {"S { #[cfg(x)] a, #[cfg(y)] .. }",
         "StructPat[Path[$S] StructPatFieldList{StructPatField[Attr[# [ cfg ( x ) ]] IdentPat[$a]] , RestPat[Attr[# [ cfg ( y ) "
         "]] ..]}]"},
        {"Self { x }", "StructPat[Path[$Self] StructPatFieldList{StructPatField[IdentPat[$x]]}]"},
        {"(a, b)", "TuplePat(IdentPat[$a] , IdentPat[$b])"},
        {"(a,)", "TuplePat(IdentPat[$a] ,)"},
        {"()", "TuplePat()"},
        {"(..)", "TuplePat(RestPat[..])"},
        {"(a, .., b)", "TuplePat(IdentPat[$a] , RestPat[..] , IdentPat[$b])"},
        {"(a)", "ParenPat(IdentPat[$a])"},
        {"(A | B)", "ParenPat(OrPat[IdentPat[$A] | IdentPat[$B]])"},
        {"S(a, ..)", "TupleStructPat[Path[$S] TupleStructPatFieldList(IdentPat[$a] , RestPat[..])]"},
        {"[a, .., b]", "SlicePat[[IdentPat[$a] , RestPat[..] , IdentPat[$b]]]"},
        {"[a, rest @ ..]", "SlicePat[[IdentPat[$a] , IdentPat[$rest @ RestPat[..]]]]"},
        {"[..]", "SlicePat[[RestPat[..]]]"},
        {"a::B", "PathPat[Path[$a :: $B]]"},
        {"::a::B", "PathPat[Path[:: $a :: $B]]"},
        {"Self", "PathPat[Path[$Self]]"},
        {"<T as Tr>::C", "PathPat[QualifiedSelf[< PathType[Path[$T]] as Path[$Tr] >] Path[:: $C]]"},
        {"E::<T>::V(x)", "TupleStructPat[Path[PathSegment[$E GenericArgList[::< TypeArg[PathType[Path[$T]]] >]] :: $V] "
                         "TupleStructPatFieldList(IdentPat[$x])]"},
        {"m!(x)", "MacroPat[Path[$m] ! ( x )]"},
        {"const { 1 }", "ConstBlockPat[const Block{ExprStmt[LitExpr[1]]}]"},
    };
    for (const Case& c : cases) {
        Source src(c.source);
        ASSERT_TRUE(src.ok) << c.source;
        Result<NodeBox> r = parse_pat(src);
        // Every row here must parse, so a failure ends the test with the source and the error,
        // before the tree is read.
        ASSERT_TRUE(r.ok()) << c.source << ": " << failure(src, r);
        EXPECT_EQ(compact(**r), c.shape) << c.source;
        EXPECT_TRUE(round_trips(src, **r)) << c.source;
    }
}

// Shows how tightly the operators bind: `|` is loosest, so `x @ 1..=5 | y` is an OrPat whose first
// branch is the whole binding with its range. A leading `|` is kept and makes an OrPat even around
// a single alternative. As a range bound, a lone name such as `MIN` is a PathPat and not an
// IdentPat, since a bound can't bind anything.
TEST(SyntaxPatterns, RangesAndAlternatives) {
    const Case cases[] = {
        {"'a'..='z'", "RangePat[LitPat['a'] ..= LitPat['z']]"},
        {"0..10", "RangePat[LitPat[0] .. LitPat[10]]"},
        {"1..", "RangePat[LitPat[1] ..]"},
        {"..=5", "RangePat[..= LitPat[5]]"},
        {"..5", "RangePat[.. LitPat[5]]"},
        {"-1.5..", "RangePat[LitPat[- 1.5] ..]"},
        {"-10..=-1", "RangePat[LitPat[- 10] ..=LitPat[- 1]]"},
        {"MIN..=x::MAX", "RangePat[PathPat[Path[$MIN]] ..= PathPat[Path[$x :: $MAX]]]"},
        {"<T>::MIN..0", "RangePat[PathPat[QualifiedSelf[< PathType[Path[$T]] >] Path[:: $MIN]] .. LitPat[0]]"},
        // The older editions' `...`, still met in crates written for them.
        {"'A'...'Z'", "RangePat[LitPat['A'] ... LitPat['Z']]"},
        {"A | B", "OrPat[IdentPat[$A] | IdentPat[$B]]"},
        {"| A", "OrPat[| IdentPat[$A]]"},
        {"| A | B | C", "OrPat[| IdentPat[$A] | IdentPat[$B] | IdentPat[$C]]"},
        {"x @ 1..=5 | y", "OrPat[IdentPat[$x @ RangePat[LitPat[1] ..= LitPat[5]]] | IdentPat[$y]]"},
        {"Some(ref x) | None",
         "OrPat[TupleStructPat[Path[$Some] TupleStructPatFieldList(IdentPat[ref $x])] | IdentPat[$None]]"},
        {"(0 | 1, [a | b])",
         "TuplePat(OrPat[LitPat[0] | LitPat[1]] , SlicePat[[OrPat[IdentPat[$a] | IdentPat[$b]]]])"},
    };
    for (const Case& c : cases) {
        Source src(c.source);
        ASSERT_TRUE(src.ok) << c.source;
        Result<NodeBox> r = parse_pat(src);
        ASSERT_TRUE(r.ok()) << c.source << ": " << failure(src, r);
        EXPECT_EQ(compact(**r), c.shape) << c.source;
        EXPECT_TRUE(round_trips(src, **r)) << c.source;
    }
}

// A single alternative: function and closure parameters, `let`.
TEST(SyntaxPatterns, NoTopLevelAlternatives) {
    // Parsing stops after `A`, and the `|` in column 3 is what remains.
    Source src("A | B");
    Result<NodeBox> r = parse_all(src, [](ParseStream& input) { return parse_pattern_no_top_alt(input); });
    EXPECT_EQ(failure(src, r), "unexpected token @ 1:3");
    // The restriction covers the top level only; within parentheses alternatives are allowed
    // again.
    Source paren("(A | B)");
    Result<NodeBox> ok = parse_all(paren, [](ParseStream& input) { return parse_pattern_no_top_alt(input); });
    ASSERT_TRUE(ok.ok()) << failure(paren, ok);
    EXPECT_EQ((*ok)->kind, NodeKind::ParenPat);
}

// The position matters as much as the text. `&0..=5` fails at the `..=` because `&` takes a
// pattern without a bare range, leaving the operator over. `..` must come last in a struct
// pattern, so even a comma after it is refused. `..=` without an end is reported at the operator
// itself, while the open `1..` is accepted in the range test. `||` is one token here and doesn't
// pass for two separators.
TEST(SyntaxPatterns, Failures) {
    struct Failure {
        const char* source;
        const char* message;  // "text @ line:col"
    };
    const Failure cases[] = {
        {"&0..=5", "unexpected token @ 1:3"},
        {"S { .., }", "expected `}`, found `,` @ 1:7"},
        {"S { a b }", "unexpected token, expected `}` @ 1:7"},
        {"S { fn }", "expected identifier, found keyword `fn` @ 1:5"},
        {"1..=", "inclusive range with no end @ 1:2"},
        {"..=", "inclusive range with no end @ 1:1"},
        {"box x", "expected pattern, found keyword `box` @ 1:1"},
        {"mut 1", "expected identifier @ 1:5"},
        {"-x", "expected pattern, found `-` @ 1:1"},
        {"(a b)", "unexpected token, expected `)` @ 1:4"},
        {"", "unexpected end of input, expected pattern @ call-site"},
        {"A ||", "unexpected token @ 1:3"},
    };
    for (const Failure& c : cases) {
        Source src(c.source);
        ASSERT_TRUE(src.ok) << c.source;
        EXPECT_EQ(failure(src, parse_pat(src)), c.message) << c.source;
    }
}

// Tries each way a pattern can contain another. `&` and `x @ ` nest without any delimiters, so a
// bound that counted only token groups would not stop them.
TEST(SyntaxPatterns, NestingBound) {
    for (const char* open : {"(", "[", "&", "S(", "x @ "}) {
        // Picks the closer from the first character: `(` and `S(` need `)`, `[` needs `]`, and the
        // two prefix forms need none. With `S(` and depth 2, nest builds `S(S(x))`.
        std::string close = open[0] == '(' || open[0] == 'S' ? ")" : open[0] == '[' ? "]" : "";
        auto nest = [&](int depth) {
            std::string source;
            for (int i = 0; i < depth; ++i) source += open;
            source += "x";
            for (int i = 0; i < depth; ++i) source += close;
            return source;
        };
        // One level over the limit must fail and 2000 must pass, so lowering max_nesting below
        // 2000 breaks this test.
        Source deep(nest(ParseStream::max_nesting + 1)), within(nest(2000));
        // Lexing has to cope with the full depth too; only then does the error checked below come
        // from the pattern parser.
        ASSERT_TRUE(deep.ok && within.ok) << open;
        // Both parses recurse far down, so they run inside on_deep_stack. An ASSERT_* in the
        // closure skips only the rest of the closure, and the next opener is still tried.
        test::on_deep_stack([&] {
            Result<NodeBox> r = parse_pat(deep);
            ASSERT_FALSE(r.ok()) << open;
            EXPECT_EQ(r.error().first_text(), "this code is nested too deeply to be parsed") << open;
            Result<NodeBox> ok = parse_pat(within);
            EXPECT_TRUE(ok.ok()) << open << ": " << failure(within, ok);
        });
    }
}

}  // namespace
}  // namespace vexil
