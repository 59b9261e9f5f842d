/*
 * Checks how generic parameter lists, where clauses, `for` binders and lifetimes are parsed, and
 * what the parser says when they are malformed. The tables pair a source with one expected string,
 * and a shared loop lexes each source, runs the rule under test and compares either the tree's
 * shape or the error with its position. Trees must also survive a round trip. Two tests drive a
 * ParseStream directly instead, because they look at what a rule leaves unread: the tokens after a
 * where clause, and the whole input when an optional construct is absent.
 */
#include <gtest/gtest.h>

#include "syntax/generics.h"
#include "syntax/types.h"
#include "syntax_test_util.h"

namespace vexil {
namespace {

using syntax_test::compact;
using syntax_test::failure;
using syntax_test::parse_all;
using syntax_test::Source;

// Nothing in a row says whether it should parse: check_table picks the comparison by the outcome.
// A row that is meant to fail but parses is still caught, since its tree text cannot equal the
// message. Shapes are the unshortened compact form here, with `LitExpr[3]` where the expression
// tests write `3`.
struct Case {
    const char* source;
    const char* shape;  // or "message @ line:col" for a failure
};

// A template so that each test can pass its own lambda. The range is half open, and the parser is
// run afresh on a new stream for every row.
template <class F>
void check_table(const Case* begin, const Case* end, F parse) {
    for (const Case* c = begin; c != end; ++c) {
        // Adds the source to any failure reported in this round of the loop, so the checks below
        // need not repeat it.
        SCOPED_TRACE(c->source);
        Source src(c->source);
        ASSERT_TRUE(src.ok) << src.lex_error;
        Result<NodeBox> r = parse_all(src, parse);
        if (!r.ok()) {
            EXPECT_EQ(failure(src, r), c->shape);
            continue;
        }
        // The optional rules succeed with a null box when their construct is absent, and `**r`
        // would then dereference null. Every row that should parse must therefore contain the
        // construct; a row with just `T` would end the table here.
        ASSERT_TRUE(*r) << "nothing parsed";
        EXPECT_EQ(compact(**r), c->shape);
        EXPECT_TRUE(syntax_test::round_trips(src, **r));
    }
}

// Bounds on a lifetime can only be lifetimes, so in `<'a: T>` the bound list is empty and the
// error falls on `T`, column 6, as a missing `,` or `>`. `::` is not taken apart into a colon and
// the rest, which is why `<T:: X>` fails at column 3. Parentheses around a bound stay in its node:
// `(?Sized)` gives `TypeBound(? Path[$Sized])`.
const Case generic_params[] = {
    {"<'a: 'b + 'c, T: ?Sized + 'a = u8, const N: usize = 3, #[attr] U>",
     "GenericParamList[< LifetimeParam[Lifetime['$a] : TypeBoundList[TypeBound[Lifetime['$b]] + "
     "TypeBound[Lifetime['$c]]]] , TypeParam[$T : TypeBoundList[TypeBound[? Path[$Sized]] + TypeBound[Lifetime['$a]]] = "
     "PathType[Path[$u8]]] , ConstParam[const $N : PathType[Path[$usize]] = LitExpr[3]] , TypeParam[Attr[# [ attr ]] "
     "$U] >]"},
    {"<>", "GenericParamList[<>]"},
    {"<'a,>", "GenericParamList[< LifetimeParam[Lifetime['$a]] ,>]"},
    // Empty bound lists after `:` are allowed.
    {"<'a:, T:>", "GenericParamList[< LifetimeParam[Lifetime['$a] :] , TypeParam[$T :] >]"},
    {"<T: for<'a> Fn(&'a u8) + ?Sized + (Send) + (?Sized)>",
     "GenericParamList[< TypeParam[$T : TypeBoundList[TypeBound[ForBinder[for GenericParamList[< LifetimeParam[Lifetime['$a]] >]] "
     "Path[PathSegment[$Fn ParenthesizedArgs(RefType[& Lifetime['$a] PathType[Path[$u8]]])]]] + TypeBound[? "
     "Path[$Sized]] + TypeBound(Path[$Send]) + TypeBound(? Path[$Sized])]] >]"},
    {"<T: Trait<Output = u8>, U = Vec<T>>",
     "GenericParamList[< TypeParam[$T : TypeBoundList[TypeBound[Path[PathSegment[$Trait GenericArgList[< "
     "AssocTypeArg[$Output = PathType[Path[$u8]]] >]]]]]] , TypeParam[$U = PathType[Path[PathSegment[$Vec "
     "GenericArgList[< TypeArg[PathType[Path[$T]]] >]]]]] >]"},
    {"<const N: usize = -1, const B: bool = true, const M: usize = X>",
     "GenericParamList[< ConstParam[const $N : PathType[Path[$usize]] = PrefixExpr[- LitExpr[1]]] , ConstParam[const "
     "$B : PathType[Path[$bool]] = LitExpr[true]] , ConstParam[const $M : PathType[Path[$usize]] = "
     "PathExpr[Path[$X]]] >]"},
    {"<const N: usize = { 1 + 2 }>",
     "GenericParamList[< ConstParam[const $N : PathType[Path[$usize]] = "
     "BlockExpr[Block{ExprStmt[BinaryExpr[LitExpr[1] + LitExpr[2]]]}]] >]"},
    {"<#[cfg(x)] 'a, #[a] #[b] const N: u8>",
     "GenericParamList[<LifetimeParam[Attr[# [ cfg ( x ) ]] Lifetime['$a]] , ConstParam[Attr[# [ a ]] Attr[# [ b ]] "
     "const $N : PathType[Path[$u8]]] >]"},
    {"<T, 3>", "expected one of: lifetime, `const`, identifier @ 1:5"},
    {"<fn>", "expected one of: lifetime, `const`, identifier @ 1:2"},
    {"<T:: X>", "expected `,` or `>` @ 1:3"},
    {"<T", "unexpected end of input, expected `,` or `>` @ call-site"},
    {"<const N>", "expected `:` @ 1:9"},
    {"<const N: usize = >", "expected const argument, found `>` @ 1:19"},
    {"<'a: T>", "expected `,` or `>` @ 1:6"},
    {"<T = >", "expected type, found `>` @ 1:6"},
};

TEST(SyntaxGenerics, GenericParameters) {
    check_table(std::begin(generic_params), std::end(generic_params),
                [](ParseStream& s) { return parse_opt_generic_params(s); });
}

// The colon is required but the bounds after it are not: `where T:` parses and `where T` fails. A
// bare `where` is a clause with no predicates. In `where T: Clone U: Copy` the rule itself stops
// happily before `U`; the error at column 16 comes from the check that the whole input was used.
const Case where_clauses[] = {
    {"where T: Clone, 'a: 'b + 'c, for<'a> F: Fn(&'a u8), T::Item: Clone,",
     "WhereClause[where WherePred[PathType[Path[$T]] : TypeBoundList[TypeBound[Path[$Clone]]]] , "
     "WherePred[Lifetime['$a] : TypeBoundList[TypeBound[Lifetime['$b]] + TypeBound[Lifetime['$c]]]] , "
     "WherePred[ForBinder[for GenericParamList[< LifetimeParam[Lifetime['$a]] >]] PathType[Path[$F]] : "
     "TypeBoundList[TypeBound[Path[PathSegment[$Fn ParenthesizedArgs(RefType[& Lifetime['$a] "
     "PathType[Path[$u8]]])]]]]] , WherePred[PathType[Path[$T :: $Item]] : TypeBoundList[TypeBound[Path[$Clone]]]] ,]"},
    {"where", "WhereClause[where]"},
    {"where T:", "WhereClause[where WherePred[PathType[Path[$T]] :]]"},
    {"where 'a:", "WhereClause[where WherePred[Lifetime['$a] :]]"},
    {"where Vec<T>: Debug, <T as A>::B: C, [T]: Sized, &'a T: X",
     "WhereClause[where WherePred[PathType[Path[PathSegment[$Vec GenericArgList[< TypeArg[PathType[Path[$T]]] >]]]] "
     ": TypeBoundList[TypeBound[Path[$Debug]]]] , WherePred[PathType[QualifiedSelf[< PathType[Path[$T]] as Path[$A] "
     ">] Path[:: $B]] : TypeBoundList[TypeBound[Path[$C]]]] , WherePred[SliceType[[PathType[Path[$T]]]] : "
     "TypeBoundList[TypeBound[Path[$Sized]]]] , WherePred[RefType[& Lifetime['$a] PathType[Path[$T]]] : "
     "TypeBoundList[TypeBound[Path[$X]]]]]"},
    {"where T", "unexpected end of input, expected `:` @ call-site"},
    {"where 'a", "unexpected end of input, expected `:` @ call-site"},
    {"where for<'a>", "unexpected end of input, expected type @ call-site"},
    {"where T: Clone U: Copy", "unexpected token @ 1:16"},
};

TEST(SyntaxGenerics, WhereClauses) {
    check_table(std::begin(where_clauses), std::end(where_clauses),
                [](ParseStream& s) { return parse_opt_where_clause(s); });
}

// parse_all would refuse the leftover tokens that matter here, so the rule runs on a stream of its
// own. The first row has a comma before the brace: after it the rule must see that no further
// predicate starts and leave the body alone.
TEST(SyntaxGenerics, WhereClauseEndsBeforeTheBodyOrSemicolon) {
    struct {
        const char* source;
        const char* rest;
    } cases[] = {
        {"where T: A, { body }", "{ body }"},
        {"where T: A + B {}", "{}"},
        {"where T: A;", ";"},
        {"where T: A = u8;", "= u8 ;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ParseStream input(src.tokens);
        Result<NodeBox> r = parse_opt_where_clause(input);
        ASSERT_TRUE(r.ok()) << r.error().first_text();
        // The expected text is the printer's, with spaces between tokens, not the source's: `=
        // u8;` reads back as `= u8 ;`.
        EXPECT_EQ(to_string(input.remaining()), c.rest);
    }
}

TEST(SyntaxGenerics, OptionalRulesGiveNothingWhenAbsent) {
    Source src("T");
    ParseStream input(src.tokens);
    // The three rules run one after another on the same stream. A rule that took a token and still
    // returned null would be caught by the check after the loop, where `T` must remain. The braced
    // list compiles only while all three functions share one signature.
    for (auto parse : {parse_opt_generic_params, parse_opt_where_clause, parse_opt_for_binder}) {
        Result<NodeBox> r = parse(input);
        ASSERT_TRUE(r.ok());
        EXPECT_FALSE(*r);
    }
    EXPECT_EQ(to_string(input.remaining()), "T");
    // `for` not followed by `<` is no binder (a `for` loop, say).
    Source loop("for x");
    ParseStream l(loop.tokens);
    Result<NodeBox> r = parse_opt_for_binder(l);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(*r);
}

// A binder takes lifetimes only, so `for<T>` fails on `T`, although a full parameter list would
// accept it. parse_lifetime itself accepts `'static` and `'_`; it is the label rule in the
// expression parser that refuses those two.
TEST(SyntaxGenerics, ForBindersAndLifetimes) {
    const Case binders[] = {
        {"for<'a, 'b,>", "ForBinder[for GenericParamList[< LifetimeParam[Lifetime['$a]] , LifetimeParam[Lifetime['$b]] ,>]]"},
        {"for<>", "ForBinder[for GenericParamList[<>]]"},
        {"for<T>", "expected lifetime, found `T` @ 1:5"},
        {"for<'a", "unexpected end of input, expected `,` or `>` @ call-site"},
    };
    check_table(std::begin(binders), std::end(binders), [](ParseStream& s) { return parse_opt_for_binder(s); });
    const Case lifetimes[] = {
        {"'a", "Lifetime['$a]"},
        {"'static", "Lifetime['$static]"},
        {"'_", "Lifetime['$_]"},
        {"a", "expected lifetime, found `a` @ 1:1"},
        {"", "unexpected end of input, expected lifetime @ call-site"},
    };
    check_table(std::begin(lifetimes), std::end(lifetimes), [](ParseStream& s) { return parse_lifetime(s); });
}

}  // namespace
}  // namespace vexil
