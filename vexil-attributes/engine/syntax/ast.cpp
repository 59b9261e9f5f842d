/*
 * Answers the questions that the typed views ask of a syntax node. The lookups in `detail` scan a
 * node's direct children in order and turn a null node into a null or empty result, which lets
 * accessors be chained without checks. The generated accessors and the path methods here are built
 * on them. The handwritten accessors add what needs more than one lookup: statement endings, a
 * block's tail, operator spelling and path text.
 */
#include "syntax/ast.h"


namespace vexil::ast {

ViewList<AstNode> AstNode::children() const {
    PodVector<const Node*> out;
    if (node_)
        for (const Element& e : node_->children)
            if (e.is_node()) out.push_back(&e.node());
    return ViewList<AstNode>(std::move(out));
}

namespace detail {

const Node* first_of_kind(const Node* node, NodeKind kind) { return node ? node->child(kind) : nullptr; }

const Node* nth_in(const Node* node, NodeCategory category, size_t nth) {
    if (!node) return nullptr;
    for (const Element& e : node->children)
        if (e.is_node() && node_category(e.node().kind) == category && nth-- == 0) return &e.node();
    return nullptr;
}

PodVector<const Node*> all_of_kind(const Node* node, NodeKind kind) {
    PodVector<const Node*> out;
    if (!node) return out;
    for (const Element& e : node->children)
        if (e.is_node() && e.node().kind == kind) out.push_back(&e.node());
    return out;
}

PodVector<const Node*> all_in(const Node* node, NodeCategory category) {
    PodVector<const Node*> out;
    if (!node) return out;
    for (const Element& e : node->children)
        if (e.is_node() && node_category(e.node().kind) == category) out.push_back(&e.node());
    return out;
}

const TokenTree* keyword(const Node* node, StringView text) {
    if (!node) return nullptr;
    for (const Element& e : node->children) {
        if (!e.is_token() || e.role() != TokenRole::Token) continue;
        const TokenTree& t = e.token();
        if (t.is_ident() && t.text() == text) return &t;
        // Punctuation is held one character to a token, so a longer `text` such as `::` matches
        // nothing here.
        if (t.is_punct() && text.size() == 1 && t.ch() == text[0]) return &t;
    }
    return nullptr;
}

const TokenTree* name(const Node* node) { return node ? node->name_token() : nullptr; }

const TokenTree* group_token(const Node* node) {
    if (!node) return nullptr;
    for (const Element& e : node->children)
        if (e.is_token() && e.token().is_group()) return &e.token();
    return nullptr;
}

}  // namespace detail

// ---- Hand-written accessors --------------------------------------------------------

bool Stmt::has_semi() const {
    if (!node_ || node_->kind == NodeKind::ItemStmt || node_->children.empty()) return false;
    const Element& last = node_->children.back();
    return last.is_token() && last.token().is_punct(';');
}

// An expression fragment that ends the block is an ExprStmt holding a GroupExpr; a
// GroupStmt never holds an expression without its `;` (statements.cpp).
Expr Block::tail_expr() const {
    if (!node_ || node_->children.empty() || !node_->children.back().is_node()) return Expr();
    // For a last child of another kind `last` is empty: `has_semi` then gives false and `expr()`
    // an empty view.
    ExprStmt last = ExprStmt::cast(&node_->children.back().node());
    if (Stmt::cast(last).has_semi()) return Expr();
    return last.expr();
}

String BinaryExpr::op() const {
    String op;
    if (!node_) return op;
    // Operands are nodes, so only the operator's own characters are joined: `<`, `<`, `=` give
    // `<<=`.
    for (const Element& e : node_->children)
        if (e.is_token() && e.token().is_punct()) op += e.token().ch();
    return op;
}

namespace {

// The Path that holds the segments, through the groups of `$p:path` fragments.
const Node* path_core(const Node* path) { return path ? &see_through(*path) : path; }

}  // namespace

ViewList<PathSegment> Path::segments() const {
    return ViewList<PathSegment>(detail::all_of_kind(path_core(node_), NodeKind::PathSegment));
}

PathSegment Path::last_segment() const {
    const Node* core = path_core(node_);
    if (!core) return PathSegment();
    // Testing before the decrement keeps the unsigned index from wrapping when there are no
    // children. Tokens become null, which casts to an empty view and is passed over.
    for (size_t i = core->children.size(); i-- > 0;)
        if (PathSegment segment = PathSegment::cast(core->children[i].is_node() ? &core->children[i].node() : nullptr))
            return segment;
    return PathSegment();
}

bool Path::has_generic_args() const {
    for (PathSegment segment : segments())
        if (segment.generic_args() || segment.parenthesized_args()) return true;
    return false;
}

// Only identifiers are kept: `::a::b<T>` gives `a::b`.
String Path::text() const {
    ViewList<PathSegment> all = segments();
    String out;
    out.reserve(5 * all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0) out += "::";
        if (const TokenTree* ident = all[i].ident()) out += ident->text();
    }
    return out;
}

StringView Path::last_segment_text() const {
    const TokenTree* ident = last_segment().ident();
    return ident ? ident->text() : StringView();
}

}  // namespace vexil::ast
