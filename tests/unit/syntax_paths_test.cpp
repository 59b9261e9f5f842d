/*
 * Checks path parsing by turning short sources into trees and comparing a compact printed shape,
 * or the error text with its position, against a table row. A Source lexes the text, whole_path
 * feeds its tokens to parse_path in one PathStyle, and the trees accepted from the shape tables
 * also go through round_trips. Further tests call parse_qualified_path, the ast::Path accessors
 * and the peek functions directly. Token streams built by hand stand for input that comes from
 * macros, and deep inputs pin both the cost of parsing and the nesting limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "syntax/ast.h"
#include "syntax/paths.h"
#include "syntax/types.h"
#include "syntax_test_util.h"

namespace vexil {
namespace {

using syntax_test::compact;
using syntax_test::failure;
using syntax_test::parse_all;
using syntax_test::Source;

// Succeeds only if the path uses up the input: a token that parse_path leaves behind becomes an
// "unexpected token" error at that token. So `a::b::{c}` in Mod style fails at 1:5, the second
// `::`, although parse_path itself simply stops after `b`.
Result<NodeBox> whole_path(const Source& src, PathStyle style) {
    return parse_all(src, [style](ParseStream& s) { return parse_path(s, style); });
}

// A row doesn't say whether it expects success. The loops pick the comparison from the parse
// result, so a source that parses when it should fail still fails the test, because its tree is
// compared with the error text.
struct PathCase {
    PathStyle style;
    const char* source;
    const char* shape;  // or "message @ line:col" for a failure
};

// In the shapes `$` marks an identifier, and a segment gets a PathSegment node only when it
// carries arguments; a plain one is a bare `$a`. The `::` of `b::<T>` is printed inside
// GenericArgList, while in `Fn::(u8)` it sits in the PathSegment before ParenthesizedArgs. Errors
// at the end of input have no token to point at and are placed at the call site. The same `a<T>`
// is an error in Expr and Mod, since parsing stops at the `<` in column 2.
const PathCase path_cases[] = {
    // Expression paths: generic arguments only after `::`.
    {PathStyle::Expr, "a::b::<T>::c", "Path[$a :: PathSegment[$b GenericArgList[::< TypeArg[PathType[Path[$T]]] >]] :: $c]"},
    {PathStyle::Expr, "::a::b", "Path[:: $a :: $b]"},
    {PathStyle::Expr, "self::run", "Path[$self :: $run]"},
    {PathStyle::Expr, "Self::new", "Path[$Self :: $new]"},
    {PathStyle::Expr, "super::crate::x", "Path[$super :: $crate :: $x]"},
    {PathStyle::Expr, "a::<>", "Path[PathSegment[$a GenericArgList[::<>]]]"},
    {PathStyle::Expr, "Vec::<u8>::new", "Path[PathSegment[$Vec GenericArgList[::< TypeArg[PathType[Path[$u8]]] >]] :: $new]"},
    {PathStyle::Expr, "a<T>", "unexpected token @ 1:2"},
    {PathStyle::Expr, "a::b<T>", "unexpected token @ 1:5"},
    {PathStyle::Expr, "a::", "unexpected end of input, expected identifier @ call-site"},
    {PathStyle::Expr, "a::fn", "expected identifier, found keyword `fn` @ 1:4"},
    {PathStyle::Expr, "fn", "expected identifier, found keyword `fn` @ 1:1"},
    {PathStyle::Expr, "_", "expected identifier, found reserved identifier `_` @ 1:1"},
    {PathStyle::Expr, "a::<T", "unexpected end of input, expected `,` or `>` @ call-site"},
    {PathStyle::Expr, "a::<T u8>", "expected `,` or `>` @ 1:7"},
    // Type paths: `<` directly or after `::`, and `Fn` sugar.
    {PathStyle::Type, "a::b<T>::c", "Path[$a :: PathSegment[$b GenericArgList[< TypeArg[PathType[Path[$T]]] >]] :: $c]"},
    {PathStyle::Type, "a::b::<T>::c", "Path[$a :: PathSegment[$b GenericArgList[::< TypeArg[PathType[Path[$T]]] >]] :: $c]"},
    {PathStyle::Type, "Fn(u8, u16,) -> u8",
     "Path[PathSegment[$Fn ParenthesizedArgs(PathType[Path[$u8]] , PathType[Path[$u16]] ,) RetType[-> "
     "PathType[Path[$u8]]]]]"},
    {PathStyle::Type, "Fn::(u8) -> u8",
     "Path[PathSegment[$Fn :: ParenthesizedArgs(PathType[Path[$u8]]) RetType[-> PathType[Path[$u8]]]]]"},
    {PathStyle::Type, "FnMut()", "Path[PathSegment[$FnMut ParenthesizedArgs()]]"},
    {PathStyle::Type, "Fn(u8 u8)", "unexpected token, expected `)` @ 1:7"},
    // Module paths: no generic arguments; a `::` not followed by a segment is left.
    {PathStyle::Mod, "a::b::c", "Path[$a :: $b :: $c]"},
    {PathStyle::Mod, "self::super::crate", "Path[$self :: $super :: $crate]"},
    {PathStyle::Mod, "a::b::{c}", "unexpected token @ 1:5"},
    {PathStyle::Mod, "a::b::*", "unexpected token @ 1:5"},
    {PathStyle::Mod, "a<T>", "unexpected token @ 1:2"},
};

// Runs the three styles through one loop, so that a change meant for one style shows up if it also
// alters another.
TEST(SyntaxPaths, ThreeStyles) {
    for (const PathCase& c : path_cases) {
        // Adds the source to each failure reported in this iteration, since all rows share the
        // same assertion lines.
        SCOPED_TRACE(c.source);
        Source src(c.source);
        // A lexing error ends the test here, before it could be mistaken for the parse error that
        // some rows expect.
        ASSERT_TRUE(src.ok) << src.lex_error;
        Result<NodeBox> r = whole_path(src, c.style);
        // A failed result holds no tree, so this branch must leave the iteration before `**r` is
        // read below.
        if (!r.ok()) {
            EXPECT_EQ(failure(src, r), c.shape);
            continue;
        }
        EXPECT_EQ(compact(**r), c.shape);
        EXPECT_TRUE(syntax_test::round_trips(src, **r));
    }
}

// The choice of argument kind often rests on the token after the first one. `'a` before `,` is a
// LifetimeArg, but in `'a + B` it opens a bound list and becomes a DynTraitType; `'a: 'b` is
// neither and fails at the `:` in column 5. `Item =` and `Iter:` make an AssocTypeArg, whereas
// `==` doesn't count as `=` and fails at 1:8. A bare `N` reads as a type because syntax can't tell
// a constant from a type. Expressions such as `3 + 4` need braces; without them parsing stops at
// the `+`.
const PathCase generic_arg_cases[] = {
    {PathStyle::Type, "A<'a, 'static, '_>",
     "Path[PathSegment[$A GenericArgList[< LifetimeArg[Lifetime['$a]] , LifetimeArg[Lifetime['$static]] , "
     "LifetimeArg[Lifetime['$_]] >]]]"},
    // Const arguments: literals, negative literals, `true`/`false`; a path or `_` reads as a type.
    {PathStyle::Type, "A<3, -1, true, 'x', \"s\", N, _>",
     "Path[PathSegment[$A GenericArgList[< ConstArg[LitExpr[3]] , ConstArg[PrefixExpr[- LitExpr[1]]] , "
     "ConstArg[LitExpr[true]] , ConstArg[LitExpr['x']] , ConstArg[LitExpr[\"s\"]] , TypeArg[PathType[Path[$N]]] , "
     "TypeArg[InferType[_]] >]]]"},
    // A block is a const argument of any expression.
    {PathStyle::Type, "A<{ N + 1 }, { 3 }>",
     "Path[PathSegment[$A GenericArgList[< ConstArg[BlockExpr[Block{ExprStmt[BinaryExpr[PathExpr[Path[$N]] + "
     "LitExpr[1]]]}]] , ConstArg[BlockExpr[Block{ExprStmt[LitExpr[3]]}]] >]]]"},
    // Associated-type bindings and constraints, with generic arguments of their own.
    {PathStyle::Type, "A<Item = u8, Iter: Clone + 'a,>",
     "Path[PathSegment[$A GenericArgList[< AssocTypeArg[$Item = PathType[Path[$u8]]] , AssocTypeArg[$Iter : "
     "TypeBoundList[TypeBound[Path[$Clone]] + TypeBound[Lifetime['$a]]]] ,>]]]"},
    {PathStyle::Type, "A<Item<'a> = &'a T, B<T>: Clone>",
     "Path[PathSegment[$A GenericArgList[< AssocTypeArg[$Item GenericArgList[< LifetimeArg[Lifetime['$a]] >] = "
     "RefType[& Lifetime['$a] PathType[Path[$T]]]] , AssocTypeArg[$B GenericArgList[< TypeArg[PathType[Path[$T]]] "
     ">] : TypeBoundList[TypeBound[Path[$Clone]]]] >]]]"},
    // `ident <..>` that is no binding stays a type, its path and bounds continuing.
    {PathStyle::Type, "A<B<u8>::C, D<u8> + Send, E<F<G>>>",
     "Path[PathSegment[$A GenericArgList[< TypeArg[PathType[Path[PathSegment[$B GenericArgList[< "
     "TypeArg[PathType[Path[$u8]]] >]] :: $C]]] , TypeArg[DynTraitType[TypeBoundList[TypeBound[Path[PathSegment[$D "
     "GenericArgList[< TypeArg[PathType[Path[$u8]]] >]]]] + TypeBound[Path[$Send]]]]] , "
     "TypeArg[PathType[Path[PathSegment[$E GenericArgList[< TypeArg[PathType[Path[PathSegment[$F GenericArgList[< "
     "TypeArg[PathType[Path[$G]]] >]]]]] >]]]]] >]]]"},
    {PathStyle::Type, "A<'a + B>",
     "Path[PathSegment[$A GenericArgList[< TypeArg[DynTraitType[TypeBoundList[TypeBound[Lifetime['$a]] + "
     "TypeBound[Path[$B]]]]] >]]]"},
    {PathStyle::Expr, "f::<Item = u8>", "Path[PathSegment[$f GenericArgList[::< AssocTypeArg[$Item = PathType[Path[$u8]]] >]]]"},
    {PathStyle::Type, "a<Item = >", "expected type, found `>` @ 1:10"},
    {PathStyle::Type, "a<Item: >", "expected trait bound, found `>` @ 1:9"},
    {PathStyle::Type, "a<'a: 'b>", "expected `,` or `>` @ 1:5"},
    {PathStyle::Type, "a<3 + 4>", "expected `,` or `>` @ 1:5"},
    {PathStyle::Type, "a<Item == u8>", "expected `,` or `>` @ 1:8"},
};

// Uses the same steps as ThreeStyles, but most rows are in Type style, where `<` may follow the
// name directly; the Expr row shows that a binding is also read after `::<`.
TEST(SyntaxPaths, GenericArguments) {
    for (const PathCase& c : generic_arg_cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ASSERT_TRUE(src.ok) << src.lex_error;
        Result<NodeBox> r = whole_path(src, c.style);
        if (!r.ok()) {
            EXPECT_EQ(failure(src, r), c.shape);
            continue;
        }
        EXPECT_EQ(compact(**r), c.shape);
        EXPECT_TRUE(syntax_test::round_trips(src, **r));
    }
}

// There is no time limit in the assertions, so a regression would show as a test that doesn't
// finish. Parsing each level twice would double the work per level, giving about 2^40, or a
// trillion, visits to the innermost `u8`.
TEST(SyntaxPaths, DeepGenericArgumentsStayLinear) {
    // Each `ident <` argument is read once: 40 levels would take ages if a level were
    // parsed twice (once to look for a binding, once for real).
    std::string text;
    for (int i = 0; i < 40; ++i) text += "A<";
    text += "u8";
    // The closing brackets touch each other, so the parser must also end one argument list per `>`
    // in a run of 40 and not treat neighbours as a shift operator.
    for (int i = 0; i < 40; ++i) text += ">";
    Source src(text);
    Result<NodeBox> r = whole_path(src, PathStyle::Type);
    ASSERT_TRUE(r.ok()) << failure(src, r);
    EXPECT_TRUE(syntax_test::round_trips(src, **r));
}

// parse_qualified_path adds its parts to a node supplied by the caller, so each case makes a
// PathExpr to hold them. With `<T as Trait>::f` the type and trait go into QualifiedSelf, and the
// remaining Path begins with `::`. A plain `a::b` takes the same route and yields just a Path.
// Inside the angle brackets type rules apply even when the outer style is Expr: `Vec<T>` needs no
// `::` there, while `f::<u8>` after them does.
TEST(SyntaxPaths, QualifiedPaths) {
    struct Case {
        PathStyle style;
        const char* source;
        const char* shape;
    } cases[] = {
        {PathStyle::Expr, "<T as Trait>::f",
         "PathExpr[QualifiedSelf[< PathType[Path[$T]] as Path[$Trait] >] Path[:: $f]]"},
        {PathStyle::Expr, "<T>::f::<u8>",
         "PathExpr[QualifiedSelf[< PathType[Path[$T]] >] Path[:: PathSegment[$f GenericArgList[::< "
         "TypeArg[PathType[Path[$u8]]] >]]]]"},
        {PathStyle::Expr, "<[T]>::len", "PathExpr[QualifiedSelf[< SliceType[[PathType[Path[$T]]]] >] Path[:: $len]]"},
        {PathStyle::Expr, "<Vec<T> as a::B<u8>>::C::d",
         "PathExpr[QualifiedSelf[< PathType[Path[PathSegment[$Vec GenericArgList[< TypeArg[PathType[Path[$T]]] >]]]] "
         "as Path[$a :: PathSegment[$B GenericArgList[< TypeArg[PathType[Path[$u8]]] >]]] >] Path[:: $C :: $d]]"},
        {PathStyle::Expr, "<<T as A>::B as C>::D",
         "PathExpr[QualifiedSelf[<PathType[QualifiedSelf[< PathType[Path[$T]] as Path[$A] >] Path[:: $B]] as Path[$C] >] "
         "Path[:: $D]]"},
        {PathStyle::Expr, "a::b", "PathExpr[Path[$a :: $b]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        // The return type is written out because `return expr` alone would deduce NodeBox, which
        // has no room for the parse error.
        Result<NodeBox> r = parse_all(src, [&](ParseStream& s) -> Result<NodeBox> {
            NodeBox expr = make_node(NodeKind::PathExpr);
            VX_CHECK(parse_qualified_path(s, c.style, *expr));
            return expr;
        });
        ASSERT_TRUE(r.ok()) << failure(src, r);
        EXPECT_EQ(compact(**r), c.shape);
        EXPECT_TRUE(syntax_test::round_trips(src, **r));
    }
    // After the closing `>` a `::` is required. The error points at the token found in its place,
    // the `f` in column 10, and not at the bracket before it.
    Source bad("<T as A> f");
    Result<NodeBox> r = parse_all(bad, [](ParseStream& s) -> Result<NodeBox> {
        NodeBox expr = make_node(NodeKind::PathExpr);
        VX_CHECK(parse_qualified_path(s, PathStyle::Expr, *expr));
        return expr;
    });
    EXPECT_EQ(failure(bad, r), "expected `::` @ 1:10");
}

// text() joins the segment names with `::` and leaves out a leading `::`, generic arguments and
// the `Fn(..) -> ..` sugar, but keeps `r#`. Thus `::std::boxed::Box::<T>::pin` gives
// `std::boxed::Box::pin` with 4 segments. What the text drops is still reported by
// has_leading_colon and has_generic_args, and the latter counts the parenthesized form as
// arguments too.
TEST(SyntaxPaths, PathText) {
    struct Case {
        PathStyle style;
        const char* source;
        const char* text;
        const char* last;
        size_t segments;
        bool leading;
        bool args;
    } cases[] = {
        {PathStyle::Expr, "::std::boxed::Box::<T>::pin", "std::boxed::Box::pin", "pin", 4, true, true},
        {PathStyle::Expr, "run::<T>", "run", "run", 1, false, true},
        {PathStyle::Expr, "::run", "run", "run", 1, true, false},
        {PathStyle::Expr, "self::run", "self::run", "run", 2, false, false},
        {PathStyle::Expr, "Self::run", "Self::run", "run", 2, false, false},
        {PathStyle::Expr, "r#type::r#fn", "r#type::r#fn", "r#fn", 2, false, false},
        {PathStyle::Type, "Fn(u8) -> u8", "Fn", "Fn", 1, false, true},
        {PathStyle::Type, "a<T>::b<U>", "a::b", "b", 2, false, true},
        {PathStyle::Mod, "a::b::c::d", "a::b::c::d", "d", 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        Result<NodeBox> r = whole_path(src, c.style);
        ASSERT_TRUE(r.ok()) << failure(src, r);
        // cast works from the raw pointer while `r` keeps ownership of the tree, so `r` has to
        // stay alive as long as `path` is used.
        ast::Path path = ast::Path::cast(r->get());
        String text = path.text();
        EXPECT_EQ(text, c.text);
        // Tests the room reserved, not the length: `a::b::c::d` has only 10 characters, yet its 4
        // segments require a capacity of at least 20.
        EXPECT_GE(text.capacity(), 5 * c.segments);
        EXPECT_EQ(path.last_segment_text(), c.last);
        EXPECT_EQ(path.segments().size(), c.segments);
        EXPECT_EQ(path.has_leading_colon(), c.leading);
        EXPECT_EQ(path.has_generic_args(), c.args);
    }
}

// These streams have no source text behind them and every span is the call site, so there are no
// columns to compare; failures print first_text() instead of going through failure().
TEST(SyntaxPaths, MacroTokensAsSegments) {
    // `$crate` arrives from a declarative macro as one identifier; an invisible group
    // holding a whole path (`$p:path`) is a path too.
    TokenStreamBuilder b;
    b.ident("$crate", Span::call_site());
    b.puncts("::", Span::call_site());
    b.ident("x", Span::call_site());
    TokenStream tokens = b.finish();
    Result<NodeBox> r =
        parse_whole<NodeBox>(tokens, Span::call_site(), [](ParseStream& s) { return parse_path(s, PathStyle::Expr); });
    ASSERT_TRUE(r.ok()) << r.error().first_text();
    EXPECT_EQ(ast::Path::cast(r->get()).text(), "$crate::x");

    Source inner("a::b::<u8>");
    TokenStreamBuilder g;
    g.group(Delimiter::None, inner.tokens, Span::call_site());
    TokenStream grouped = g.finish();
    Result<NodeBox> r2 =
        parse_whole<NodeBox>(grouped, Span::call_site(), [](ParseStream& s) { return parse_path(s, PathStyle::Expr); });
    ASSERT_TRUE(r2.ok()) << r2.error().first_text();
    // The node is marked as a group so that the invisible delimiters aren't lost. The accessors
    // see through the mark and give `a::b`, while the final check compares against `grouped`,
    // which has the delimiters, and not against the inner tokens.
    EXPECT_TRUE((*r2)->is_group);
    EXPECT_EQ(ast::Path::cast(r2->get()).text(), "a::b");
    EXPECT_TRUE(same_tokens(to_tokens(**r2), grouped));
}

// Invisible groups add depth without any visible bracket, so the parser has to bound them as well.
// An input 100000 levels deep must come back as an ordinary error and not exhaust the stack.
TEST(SyntaxPaths, DeeplyNestedInvisibleGroupsFailCleanly) {
    for (int depth : {3, 2000, 100000}) {
        TokenStreamBuilder b;
        for (int i = 0; i < depth; ++i) b.open_group(Delimiter::None, Span::call_site());
        b.ident("a", Span::call_site());
        for (int i = 0; i < depth; ++i) b.close_group();
        TokenStream tokens = b.finish();
        // ASSERT_* returns only from this closure, so a failure at one depth doesn't keep the loop
        // from trying the next.
        test::on_deep_stack([&] {
            Result<NodeBox> r = parse_whole<NodeBox>(tokens, Span::call_site(),
                                                     [](ParseStream& s) { return parse_path(s, PathStyle::Type); });
            // The limit isn't named here: 2000 levels must parse and 100000 must not, so it can
            // move between the two without changing this test.
            if (depth <= 2000) {
                ASSERT_TRUE(r.ok()) << r.error().first_text();
                EXPECT_EQ(ast::Path::cast(r->get()).text(), "a");
                EXPECT_TRUE(same_tokens(to_tokens(**r), tokens));
            } else {
                ASSERT_FALSE(r.ok());
                EXPECT_EQ(r.error().first_text(), "this code is nested too deeply to be parsed");
            }
        });
    }
}

// A path may start with `::` or `<`, but neither is a segment name, so `::a` and `<T>::a` are true
// for the first peek and false for the second. Keywords that can be segments, such as `self` and
// `crate`, pass both; `fn` passes neither unless written `r#fn`.
TEST(SyntaxPaths, PeeksOfPathStarts) {
    struct Case {
        const char* source;
        bool start;
        bool segment;
    } cases[] = {
        {"a", true, true},       {"self", true, true},  {"Self", true, true}, {"super", true, true},
        {"crate", true, true},   {"::a", true, false},  {"<T>::a", true, false}, {"fn", false, false},
        {"_", false, false},     {"r#fn", true, true},  {"1", false, false},  {"'a", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ParseStream input(src.tokens);
        // Both peeks share one stream, so the first must not consume anything. If it did, the row
        // `a` would find the second peek at the end of the input.
        EXPECT_EQ(peek_path_start(input), c.start);
        EXPECT_EQ(peek_path_segment_ident(input), c.segment);
    }
}

}  // namespace
}  // namespace vexil
