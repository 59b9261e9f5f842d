// The tree checker against trees that break their declared shapes: parsed trees,
// each bent the way a parser fault would leave it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "syntax/ast.h"
#include "syntax/expressions.h"
#include "syntax/generics.h"
#include "syntax/tree_check.h"
#include "syntax/types.h"
#include "syntax_test_util.h"

namespace vexil {
namespace {

using syntax_test::Source;

// The i-th child element of a node that is a node.
Element& nth_node(Node& node, size_t i) {
    for (Element& e : node.children)
        if (e.is_node() && i-- == 0) return e;
    ADD_FAILURE() << "no child node " << i;
    return node.children.front();
}

struct BentCase {
    const char* source;
    std::function<void(Node&)> bend;
    const char* found;  // the checker's messages, "message @ line:col" one a line
};

TEST(TreeCheck, ReportsEachNodeThatBreaksItsDeclaration) {
    const BentCase cases[] = {
        // A child kind the parent does not declare, and so a required child missing.
        {"x as u8",
         [](Node& cast) {
             NodeBox ty = std::move(nth_node(cast, 1).node_box());
             cast.children.pop_back();
             nth_node(cast, 0).node().add(std::move(ty));
         },
         "`CastExpr` lacks its required `Type` child @ 1:1\n"
         "`PathExpr` has an undeclared `PathType` child @ 1:6\n"},
        // Declared children in the wrong order.
        {"x as u8",
         [](Node& cast) { std::swap(cast.children[0].node_box(), cast.children[2].node_box()); },
         "`CastExpr` lacks its required `Expr` child @ 1:6\n"
         "`CastExpr` has a `PathExpr` child out of its declared order or count @ 1:1\n"},
        // More children than declared, and fewer.
        {"a + b", [](Node& binary) { binary.add(deep_copy(nth_node(binary, 1).node())); },
         "`BinaryExpr` has a `PathExpr` child out of its declared order or count @ 1:5\n"},
        {"a + b", [](Node& binary) { binary.children.pop_back(); },
         "`BinaryExpr` lacks its required `Expr` child @ 1:1\n"},
        // Deep in the tree: the node whose children are wrong is reported, not its parents.
        {"f(a + b)",
         [](Node& call) {
             Node& binary = nth_node(nth_node(call, 1).node(), 0).node();
             binary.add(make_node(NodeKind::Block));
         },
         "`BinaryExpr` has an undeclared `Block` child @ call-site\n"},
        // The same tree unbent has its declared shape.
        {"f(a + b)", [](Node&) {}, ""},
    };
    for (const BentCase& c : cases) {
        Source src(c.source);
        ASSERT_TRUE(src.ok) << c.source;
        // Parsed without the helpers, which check the tree before it is bent.
        Result<NodeBox> r = parse_whole<NodeBox>(src.tokens, Span::call_site(), parse_expr);
        ASSERT_TRUE(r.ok()) << c.source;
        c.bend(*r.value());
        EXPECT_EQ(test::shape_failures(*r.value(), [&](Span span) { return src.where(span); }), c.found) << c.source;
    }
}

// Generic parameters and arguments come in any order (`Mixed`); a kind outside the
// interleaved entries still breaks the shape.
TEST(TreeCheck, InterleavedChildrenComeInAnyOrder) {
    struct Case {
        const char* source;
        const char* found;
    } const cases[] = {
        {"<'a, T, const N: usize, U, const M: u8>", ""},
        {"<T, 'a, const N: usize, 'b>", ""},
        {"Vec<T, 'a, 3, Item = u8, U>", ""},
    };
    for (const Case& c : cases) {
        Source src(c.source);
        Result<NodeBox> r = parse_whole<NodeBox>(src.tokens, Span::call_site(), [](ParseStream& input) {
            return input.peek_punct("<") ? parse_opt_generic_params(input) : parse_type(input);
        });
        ASSERT_TRUE(r.ok()) << c.source;
        EXPECT_EQ(test::shape_failures(*r.value(), [&](Span span) { return src.where(span); }), c.found) << c.source;
    }
    Source src("<T, 'a>");
    Result<NodeBox> r = parse_whole<NodeBox>(src.tokens, Span::call_site(), parse_opt_generic_params);
    ASSERT_TRUE(r.ok());
    // The lifetime of the LifetimeParam moved up beside it.
    Node& list = *r.value();
    Node& param = list.children[3].node();
    NodeBox lifetime = std::move(param.children.back().node_box());
    param.children.pop_back();
    list.add(std::move(lifetime));
    EXPECT_EQ(test::shape_failures(list, [&](Span span) { return src.where(span); }),
              "`GenericParamList` has an undeclared `Lifetime` child @ 1:5\n"
              "`LifetimeParam` lacks its required `Lifetime` child @ call-site\n");
}

// A `for<..>` binder holds its lifetimes in a GenericParamList, which its view reads.
TEST(TreeCheck, ForBinderParamsAreAGenericParamList) {
    Source src("for<'a, 'b> Fn(&'a u8, &'b u8)");
    Result<NodeBox> r = syntax_test::parse_all(src, parse_type);
    ASSERT_TRUE(r.ok());
    const Node& bound = *r.value()->child(NodeKind::TypeBoundList)->child(NodeKind::TypeBound);
    ast::GenericParamList params = ast::ForBinder::cast(bound.child(NodeKind::ForBinder)).params();
    ASSERT_TRUE(params);
    EXPECT_EQ(params.children().size(), 2u);
    EXPECT_EQ(syntax_test::compact(params.syntax()),
              "GenericParamList[< LifetimeParam[Lifetime['$a]] , LifetimeParam[Lifetime['$b]] >]");
}

}  // namespace
}  // namespace vexil
