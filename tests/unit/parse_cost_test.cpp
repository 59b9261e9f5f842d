// The cost of parsing stays linear in the input whatever its shape: inputs nested in
// the ways that make a backtracking parser read an inner construct again per level of
// an outer one. The work is counted by the parse stream (trees consumed and levels
// entered, in every attempt), and must grow with the input, not with 2^depth.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "syntax/expressions.h"
#include "syntax/patterns.h"
#include "syntax/statements.h"
#include "syntax/types.h"
#include "syntax_test_util.h"

namespace vexil {
namespace {

using syntax_test::FragmentSource;
using Parser = std::function<Result<NodeBox>(ParseStream&)>;

Result<NodeBox> parse_stmts(ParseStream& in) {
    NodeBox block = make_node(NodeKind::Block);
    VX_CHECK(parse_block_contents(in, *block));
    return block;
}

// `open` repeated `depth` times, then `core`, then `close` as often.
std::string nest(const char* open, const char* core, const char* close, int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += core;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

struct Outcome {
    bool ok;
    uint64_t work;
};

Outcome parse_counting(const Parser& parse, const std::string& marked) {
    FragmentSource src(marked);
    EXPECT_TRUE(src.ok) << marked;
    ParseStream input(src.tokens);
    Result<NodeBox> parsed = parse(input);
    bool ok = parsed.ok() && input.is_empty();
    if (ok) {
        EXPECT_TRUE(syntax_test::round_trips(src, *parsed.value())) << marked;
    }
    return {ok, input.work()};
}

struct Case {
    const char* name;
    Parser parse;
    const char *open, *core, *close;
    int depth;  // a depth the nesting limit admits; the case is also run at half of it
    bool ok;    // whether the input parses
};

TEST(ParseCost, NestedInputsCostLinearWork) {
    const Case cases[] = {
        // A generic argument in an invisible group: a type, or else an expression.
        // Neither reading closes the qualified self, so both fail at every level.
        {"generic arg group, both readings fail", parse_type, "X<«<X<", "u8", ">»>", 24, false},
        // The type reading fails after reading the inner groups; the expression holds.
        {"generic arg group, expression holds", parse_type, "X<«f::<", "u8", ">()»>", 24, true},
        // A group in statement position: an expression fragment or a statement.
        {"statement group holding a block", parse_stmts, "«{", "x", "}»", 30, true},
        {"statement group, unclosed inside", parse_stmts, "«{ let _ = ", "+", "; }»", 30, false},
        // A group before braces: a path beginning a struct literal, or an operand.
        {"group operand before braces", parse_expr, "«a::<[u8; ", "0", "]>» {}", 20, true},
        {"group operand, not a path", parse_expr, "«a::<[u8; ", "0 +", "]>» {}", 20, false},
        // Shapes that a peek decides: no trial reads, but guarded all the same.
        {"closures in closures", parse_expr, "|a| (", "a", ")", 30, true},
        {"comparisons in parentheses", parse_expr, "a < (b > (", "c", "))", 30, true},
        {"turbofish in turbofish", parse_expr, "f::<X<", "u8", ">>()", 30, false},
        {"or-patterns in parentheses", parse_pattern, "(a | (b | ", "c", "))", 30, true},
        {"struct literals in parentheses", parse_expr, "S { a: (", "1", ") }", 40, true},
        {"Fn sugar in return types", parse_type, "Box<dyn Fn(", "u8", ") -> u8>", 20, true},
        {"unclosed Fn sugar and parentheses", parse_type, "Box<dyn Fn((", "u8", ")) -> X", 20, false},
        {"type groups in parentheses", parse_type, "(«&", "u8", "»)", 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome half = parse_counting(c.parse, nest(c.open, c.core, c.close, c.depth / 2));
        Outcome full = parse_counting(c.parse, nest(c.open, c.core, c.close, c.depth));
        EXPECT_EQ(half.ok, c.ok);
        EXPECT_EQ(full.ok, c.ok);
        // Twice the input, about twice the work: linear, with room for reads that are
        // repeated a constant number of times.
        EXPECT_LE(full.work, 5 * half.work) << half.work << " -> " << full.work;
        EXPECT_LE(full.work, 64u * nest(c.open, c.core, c.close, c.depth).size()) << full.work;
    }
}

// Fragments that macros pass on level by level, each inside a const block or a block
// of the one around it (`Box<{ $e }>`): the group in statement position is tried as an
// expression; the operand then reads the same group, or the statement read does when
// the trial failed. Every doubling of the depth must about double the work; reading a
// group again per enclosing level (quadratic) would quadruple it.
TEST(ParseCost, StatementGroupsInBlocksCostLinearWork) {
    const Case cases[] = {
        {"const block in turbofish", parse_expr, "f::<Box<{ «", "0", "» }>>()", 0, true},
        {"const block in a path's generics", parse_expr, "Box::<{ «", "0", "» }>::new()", 0, true},
        {"block in a group in a const block", parse_expr, "f::<{ «{ ", "0", " }» }>()", 0, true},
        {"binary operand in a const block", parse_expr, "f::<{ «1 + ", "0", "» }>()", 0, true},
        {"blocks of groups", parse_expr, "{ «", "0", "» }", 0, true},
        {"const block in a type", parse_type, "Box<{ «f::<", "u8", ">()» }>", 0, true},
        // Groups that are no expression: read as statements, which fail or hold.
        {"every level fails", parse_expr, "f::<Box<{ «f::<Box<{ «", "0 +", "» }>>()» }>>()", 0, false},
        {"comparisons chained in a type", parse_type, "Box<{ «", "0", "» }>", 0, false},
        {"statement fragments", parse_expr, "{ «let _ = { ", "0", " };» 1 }", 0, true},
        {"statement fragments, the innermost fails", parse_expr, "{ «let _ = { ", "let", " };» 1 }", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t previous = 0;
        for (int depth : {25, 50, 100, 200}) {
            Outcome o = parse_counting(c.parse, nest(c.open, c.core, c.close, depth));
            EXPECT_EQ(o.ok, c.ok) << depth;
            if (previous) {
                EXPECT_LE(o.work, previous * 5 / 2) << "depth " << depth << ": " << previous << " -> " << o.work;
            }
            previous = o.work;
        }
    }
}

}  // namespace
}  // namespace vexil
