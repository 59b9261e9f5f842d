// The shapes of expression trees against an independent parser: tests/shape/shapes.txt
// holds generated expressions and each one's shape as syn parses it, fully
// parenthesised (the oracle crate in tests/shape checks that the file is what syn
// gives). Here the engine's parser must give the same shapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/expressions.h"
#include "test_util.h"

namespace vexil {
namespace {

// Tokens separated by single spaces, a joint punctuation glued to the next one;
// delimited groups (token groups and group nodes) print their delimiters.
class ShapePrinter {
public:
    std::string print(const Node& expr) {
        node(expr);
        return out_;
    }

private:
    void word(std::string_view text) {
        if (!out_.empty() && !glue_) out_ += ' ';
        out_ += text;
        glue_ = false;
    }
    void open(Delimiter d) {
        static constexpr const char* text[] = {"(", "{", "[", ""};
        if (d != Delimiter::None) word(text[int(d)]);
    }
    void close(Delimiter d) {
        static constexpr const char* text[] = {")", "}", "]", ""};
        if (d != Delimiter::None) word(text[int(d)]);
    }
    void token(const TokenTree& t) {
        if (t.is_group()) {
            open(t.delimiter());
            for (const TokenTree& inner : t.contents()) token(inner);
            close(t.delimiter());
        } else if (t.is_punct()) {
            word(std::string(1, t.ch()));
            glue_ = t.spacing() == Spacing::Joint;
        } else {
            word(std::string_view(t.text()));
        }
    }
    static bool has_attrs(const Node& n) { return n.child(NodeKind::Attr) != nullptr; }
    // Every expression is parenthesised but a plain path or literal, and one that
    // shows its own delimiters (parenthesised, tuple, array); those take parentheses
    // only to hold attributes.
    static bool wrapped(const Node& n) {
        if (!is_expr_kind(n.kind)) return false;
        bool plain = n.kind == NodeKind::PathExpr || n.kind == NodeKind::LitExpr || n.is_group;
        return !plain || has_attrs(n);
    }
    void node(const Node& n) {
        bool wrap = wrapped(n);
        if (wrap) word("(");
        if (n.is_group) open(n.group.delimiter);
        for (const Element& e : n.children) {
            if (e.is_node())
                node(e.node());
            else
                token(e.token());
        }
        if (n.is_group) close(n.group.delimiter);
        if (wrap) word(")");
    }

    std::string out_;
    bool glue_ = false;
};

struct ShapeCase {
    std::string expr;
    std::string shape;
};

std::vector<ShapeCase> read_cases() {
    std::ifstream in(std::filesystem::path(VEXIL_SOURCE_DIR) / "tests/shape/shapes.txt");
    std::vector<ShapeCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos) cases.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return cases;
}

std::string shape_of(const std::string& text) {
    test::Source src(text);
    if (!src.ok) return "lex error: " + src.lex_error;
    Result<NodeBox> expr = test::parse_all(src, parse_expr);
    if (!expr.ok()) return "error: " + test::failure(src, expr);
    return ShapePrinter().print(**expr);
}

TEST(ExpressionShapes, MatchTheOracle) {
    std::vector<ShapeCase> cases = read_cases();
    ASSERT_GE(cases.size(), 1000u) << "tests/shape/shapes.txt is missing or short";
    size_t failures = 0;
    for (const ShapeCase& c : cases) {
        std::string ours = shape_of(c.expr);
        if (ours == c.shape) continue;
        if (++failures <= 10) ADD_FAILURE() << c.expr << "\n  syn:  " << c.shape << "\n  ours: " << ours;
    }
    EXPECT_EQ(failures, 0u) << "of " << cases.size() << " expressions";
}

// The printer itself, on shapes whose nesting is known.
TEST(ExpressionShapes, PrinterParenthesisesEveryCompoundExpression) {
    const std::pair<const char*, const char*> cases[] = {
        {"a + b * c", "( a + ( b * c ) )"},
        {"a <<= b", "( a <<= b )"},
        {"(a)", "( a )"},
        {"#[p] (a, b)", "( # [ p ] ( a , b ) )"},
        {"x.m:: <u8>(1)", "( x . m :: < u8 > ( 1 ) )"},
        {"&mut x as u8", "( ( & mut x ) as u8 )"},
    };
    for (const auto& [text, shape] : cases) EXPECT_EQ(shape_of(text), shape) << text;
}

}  // namespace
}  // namespace vexil
