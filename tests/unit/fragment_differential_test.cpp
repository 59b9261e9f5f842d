// A differential property over real functions: wrapping one fragment of a function
// in an invisible group, where a declarative macro would make one (a whole type,
// pattern, lifetime, path, literal, expression, statement, visibility, attribute or
// block; never a lone identifier, which rustc passes bare), leaves the expansion as it
// was: the same fields, recorded the same way, the same body shape. The expansions are
// compared as token text, in which invisible groups leave no trace.
//
// The functions come from the hand-written corpus and from a deterministic sample of
// the registry's crates (every `registry_stride`-th file, in path order, and the first
// few functions of each).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "entry/instrument.h"
#include "test_util.h"
#include "syntax/ast.h"
#include "syntax/items.h"
#include "syntax/statements.h"
#include "tokens/lexer.h"
#include "tokens/span.h"

namespace vexil {
namespace {

namespace fs = std::filesystem;

// Unoptimised builds (the sanitizers' build) take a smaller sample, to stay within
// a few seconds.
#ifdef NDEBUG
constexpr size_t registry_stride = 7;
#else
constexpr size_t registry_stride = 70;
#endif
constexpr size_t functions_per_file = 3;

std::vector<fs::path> rust_files(const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->is_regular_file(ec) && it->path().extension() == ".rs") out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> sample_files() {
    std::vector<fs::path> files = rust_files(fs::path(VEXIL_SOURCE_DIR) / "tests/corpus/modern");
    std::vector<fs::path> registry = rust_files("/usr/share/cargo/registry");
    for (size_t i = 0; i < registry.size(); i += registry_stride) files.push_back(registry[i]);
    return files;
}

// A place to wrap: a node (replaced by an invisible group node holding it) or a
// token (replaced by an invisible group token holding it), found by its position in
// a pre-order walk of the function.
enum class Site { Node, BracketContents, Token };

struct Fragment {
    size_t index;  // element index in the pre-order walk
    Site site;
    std::string what;
};

// Pre-order over the elements below `root`, with each element's parent.
template <class F>
void each_element(Node& root, F&& f) {
    struct Frame {
        Node* node;
        size_t next;
    };
    std::vector<Frame> stack{{&root, 0}};
    size_t index = 0;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.node->children.size()) {
            stack.pop_back();
            continue;
        }
        Element& e = frame.node->children[frame.next++];
        Node* parent = frame.node;
        f(index++, e, *parent);
        if (e.is_node()) stack.push_back({&e.node(), 0});
    }
}

bool in_signature_or_head(NodeKind parent) {
    return parent != NodeKind::MacroType && parent != NodeKind::MacroExpr && parent != NodeKind::MacroStmt &&
           parent != NodeKind::MacroPat && parent != NodeKind::MacroCall;
}

// The fragments of one function that rustc could hand over in invisible groups: in
// the head, the body block, the body's item statements and its expression statements'
// expressions. Deeper parts of the body do not change what is recorded.
std::vector<Fragment> fragments_of(Node& fn) {
    std::vector<Fragment> out;
    const Node* body = ast::Fn::cast(&fn).body().node();
    std::vector<const Node*> stmts;
    for (ast::Stmt stmt : ast::Block::cast(body).stmts()) stmts.push_back(stmt.node());
    auto is_body_stmt = [&](const Node* n) { return std::find(stmts.begin(), stmts.end(), n) != stmts.end(); };
    std::unordered_set<const Node*> deep;  // nodes below the body's statements
    each_element(fn, [&](size_t index, Element& e, Node& parent) {
        if (deep.count(&parent) || is_body_stmt(&parent)) {
            if (e.is_node()) {
                deep.insert(&e.node());
                if (parent.kind == NodeKind::ExprStmt && is_body_stmt(&parent) && is_expr_kind(e.node().kind))
                    out.push_back({index, Site::Node, "expression statement"});
            }
            return;
        }
        if (e.is_token()) {
            const TokenTree& t = e.token();
            if (parent.kind == NodeKind::Attr && t.is_group(Delimiter::Bracket))
                out.push_back({index, Site::BracketContents, "attribute"});
            else if (parent.kind == NodeKind::Abi && t.is_literal())
                out.push_back({index, Site::Token, "abi literal"});
            return;
        }
        const Node& n = e.node();
        if (!in_signature_or_head(parent.kind)) return;
        NodeKind k = n.kind;
        if (&n == body) {
            out.push_back({index, Site::Node, "block"});
        } else if (is_body_stmt(&n)) {
            if (k == NodeKind::ItemStmt) out.push_back({index, Site::Node, "item statement"});
        } else if (is_type_kind(k)) {
            out.push_back({index, Site::Node, "type"});
        } else if (is_pat_kind(k) && parent.kind == NodeKind::Param) {
            out.push_back({index, Site::Node, "pattern"});
        } else if (k == NodeKind::Lifetime) {
            out.push_back({index, Site::Node, "lifetime"});
        } else if (k == NodeKind::Path && parent.kind == NodeKind::PathType && !parent.child(NodeKind::QualifiedSelf)) {
            out.push_back({index, Site::Node, "path"});
        } else if (k == NodeKind::Visibility && parent.kind == NodeKind::Fn) {
            out.push_back({index, Site::Node, "visibility"});
        } else if (is_expr_kind(k) && (parent.kind == NodeKind::ConstArg || parent.kind == NodeKind::ArrayType)) {
            out.push_back({index, Site::Node, "expression"});
        }
    });
    return out;
}

TokenStream one_tree(const TokenTree& t) {
    TokenStreamBuilder b;
    b.append(t);
    return b.finish();
}

// A copy of `fn` with the fragment wrapped, as tokens.
TokenStream wrapped(const Node& fn, const Fragment& fragment) {
    NodeBox copy = deep_copy(fn);
    each_element(*copy, [&](size_t index, Element& e, Node&) {
        if (index != fragment.index) return;
        switch (fragment.site) {
            case Site::Node: {
                Span span = e.node().first_span();
                NodeBox group = make_node(NodeKind::GroupExpr);
                group->is_group = true;
                group->group = GroupInfo{Delimiter::None, span, span, span};
                group->add(std::move(e.node_box()));
                e.set_node(std::move(group));
                break;
            }
            case Site::BracketContents: {
                TokenTree brackets = e.token();
                TokenTree inner = TokenTree::group(Delimiter::None, brackets.contents(), brackets.span());
                e.set_token(TokenTree::group(Delimiter::Bracket, one_tree(inner), brackets.span()), e.role());
                break;
            }
            case Site::Token: {
                TokenTree token = e.token();
                e.set_token(TokenTree::group(Delimiter::None, one_tree(token), token.span()), e.role());
                break;
            }
        }
    });
    // The walk goes on below the replacement, past the index looked for.
    return to_tokens(*copy);
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct Tally {
    size_t functions = 0, cases = 0, lost_field = 0, to_debug = 0, other = 0;
    std::vector<std::string> examples;
};

void check_function(const Node& fn, const TokenStream& args, Tally& tally) {
    NodeBox probe = deep_copy(fn);
    std::vector<Fragment> fragments = fragments_of(*probe);
    if (fragments.empty()) return;
    ++tally.functions;
    std::string expected(to_string(instrument(args, to_tokens(fn))));
    for (const Fragment& fragment : fragments) {
        ++tally.cases;
        TokenStream item = wrapped(fn, fragment);
        std::string got(to_string(instrument(args, item)));
        if (got == expected) continue;
        if (count(got, " = ") < count(expected, " = ") || count(got, "compile_error") > count(expected, "compile_error"))
            ++tally.lost_field;
        else if (count(got, "field :: debug") > count(expected, "field :: debug"))
            ++tally.to_debug;
        else
            ++tally.other;
        if (tally.examples.size() < 8) {
            const TokenTree* name = ast::Fn::cast(&fn).signature().name();
            tally.examples.push_back(fragment.what + " in `" + (name ? std::string(see_through(*name).text()) : "?") +
                                     "`: " + std::string(to_string(item)).substr(0, 300));
        }
    }
}

// Every function item with a body, at any depth of the file's tree.
void each_function(const Node& root, const std::function<void(const Node&)>& f) {
    std::vector<const Node*> stack{&root};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        ast::Fn fn = ast::Fn::cast(n);
        ast::ParamList params = fn.signature().param_list();
        if (fn && fn.body() && (params.self_param() || !params.params().empty())) {
            f(*n);
            continue;
        }
        for (size_t i = n->children.size(); i-- > 0;)
            if (n->children[i].is_node()) stack.push_back(&n->children[i].node());
    }
}

TEST(FragmentDifferential, WrappingAFragmentChangesNothingRecorded) {
    Tally tally;
    for (const fs::path& path : sample_files()) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string source = text.str();
        SpanTable spans;
        SpanTableScope scope(&spans);
        Result<TokenStream> tokens = lex(source, path.string(), spans);
        if (!tokens.ok()) continue;
        Result<NodeBox> file = parse_file(tokens.value());
        if (!file.ok()) continue;
        EXPECT_EQ(test::shape_failures(*file.value(),
                                       [&](Span span) {
                                           const SourceLocation* at = spans.location(span);
                                           return at ? std::to_string(at->line) + ":" + std::to_string(at->column)
                                                     : std::string("?");
                                       }),
                  "")
            << path;
        size_t taken = 0;
        TokenStream args;
        each_function(*file.value(), [&](const Node& fn) {
            if (taken++ < functions_per_file) check_function(fn, args, tally);
        });
    }
    std::cout << "functions " << tally.functions << ", cases " << tally.cases << ": a field lost in "
              << tally.lost_field << ", switched to Debug in " << tally.to_debug << ", otherwise different in "
              << tally.other << "\n";
    EXPECT_GT(tally.functions, 0u);
    for (const std::string& example : tally.examples) ADD_FAILURE() << example;
}

}  // namespace
}  // namespace vexil
