// The syntax tree: a lossless tree of nodes over the tokens they were parsed from.
//
// Every node keeps every token it was parsed from, in source order, delimiters
// included: a node that stands for a delimited group (a block, an argument list)
// carries the group's delimiter and spans, and its children are the group's
// contents. Printing a node therefore gives back exactly the tokens it was parsed
// from. Copy, equality, printing and the mutable walk are written once, generically,
// and none of them recurses: trees of long flat chains (an `else if` chain of
// thousands of arms) are as deep as the chain.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/token.h"

namespace vexil {

enum class NodeKind : uint16_t {
#define VX_NODE(name, category) name,
#include "syntax/node_kinds.def"
#undef VX_NODE
};

enum class NodeCategory : uint8_t { Item, Type, Expr, Pat, Stmt, Other };

std::string_view node_kind_name(NodeKind kind);
NodeCategory node_category(NodeKind kind);
inline bool is_type_kind(NodeKind k) { return node_category(k) == NodeCategory::Type; }
inline bool is_expr_kind(NodeKind k) { return node_category(k) == NodeCategory::Expr; }
inline bool is_pat_kind(NodeKind k) { return node_category(k) == NodeCategory::Pat; }
inline bool is_item_kind(NodeKind k) { return node_category(k) == NodeCategory::Item; }
inline bool is_stmt_kind(NodeKind k) { return node_category(k) == NodeCategory::Stmt; }

// What a token child is, for the walk: only `Name` tokens reach the identifier hook.
// Keywords and punctuation are `Token`; an opaque token tree (macro arguments,
// attribute contents) is a `Token` whose tree is a group, never looked into.
enum class TokenRole : uint8_t { Token, Name };

struct Node;

// Sole owner of a node. Destruction walks the subtree with an explicit stack.
class NodeBox {
public:
    NodeBox() = default;
    explicit NodeBox(Node* node) : p_(node) {}
    NodeBox(NodeBox&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    NodeBox& operator=(NodeBox&& o) noexcept;
    NodeBox(const NodeBox&) = delete;
    NodeBox& operator=(const NodeBox&) = delete;
    ~NodeBox();

    Node* get() const { return p_; }
    Node* operator->() const { return p_; }
    Node& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    Node* release() { return std::exchange(p_, nullptr); }

private:
    Node* p_ = nullptr;
};

// One child of a node: a token (leaf) or a node.
class Element {
public:
    Element() = default;
    Element(TokenTree token, TokenRole role) : token_(std::move(token)), role_(role) {}
    explicit Element(NodeBox node) : node_(std::move(node)) {}

    bool is_node() const { return bool(node_); }
    bool is_token() const { return !node_; }
    Node& node() const { return *node_; }
    NodeBox& node_box() { return node_; }
    const TokenTree& token() const { return token_; }
    TokenRole role() const { return role_; }

    void set_token(TokenTree token, TokenRole role) {
        node_ = NodeBox();
        token_ = std::move(token);
        role_ = role;
    }
    void set_node(NodeBox node) {
        node_ = std::move(node);
        token_ = TokenTree();
    }

private:
    NodeBox node_;
    TokenTree token_;
    TokenRole role_ = TokenRole::Token;
};

struct GroupInfo {
    Delimiter delimiter = Delimiter::None;
    Span span, open, close;
};

struct Node {
    explicit Node(NodeKind k) : kind(k) {}

    NodeKind kind;
    bool is_group = false;  // the node stands for a delimited group
    GroupInfo group;
    std::vector<Element> children;

    // Adds a child. Returns *this so that builders chain.
    Node& add(TokenTree token, TokenRole role = TokenRole::Token);
    Node& add(NodeBox child);
    void set_group(const TokenTree& group_token);

    // Navigation over direct children.
    const Node* child(NodeKind kind, size_t nth = 0) const;
    Node* child(NodeKind kind, size_t nth = 0);
    // The first child node whose kind satisfies `pred`.
    template <class Pred>
    const Node* child_if(Pred pred) const {
        for (const Element& e : children)
            if (e.is_node() && pred(e.node().kind)) return &e.node();
        return nullptr;
    }
    // Direct child nodes, in order.
    std::vector<const Node*> child_nodes() const;
    // The first direct token child that is the identifier (keyword) or punctuation `text`.
    const TokenTree* token(std::string_view text) const;
    bool has_token(std::string_view text) const { return token(text) != nullptr; }
    // The first direct token child with role Name.
    const TokenTree* name_token() const;

    // First and last token of the subtree (a group node counts as one token: its
    // whole span), and the node's span: the two joined, or the first where the host
    // cannot join.
    Span first_span() const;
    Span last_span() const;
    Span span() const;
};

NodeBox make_node(NodeKind kind);

// Deep copy, spans kept.
NodeBox deep_copy(const Node& node);
// Same tree shapes and the same tokens (kind, text, character, spacing, delimiter);
// spans are not compared.
bool structurally_equal(const Node& a, const Node& b);

// Appends the node's tokens, each with its own span.
void print(const Node& node, TokenStreamBuilder& out);
TokenStream to_tokens(const Node& node);

// In-place walk. Calls `visit_type` for every type node reached (the hook may replace
// the element and chooses whether the walk goes on inside it) and `visit_ident` for
// every name token reached. Opaque token trees are not looked into.
class MutVisitor {
public:
    enum class Walk { Descend, Skip };
    virtual ~MutVisitor() = default;
    virtual Walk visit_type(Element& type) { (void)type; return Walk::Descend; }
    virtual void visit_ident(Element& ident) { (void)ident; }
};
void walk_mut(Element& root, MutVisitor& visitor);
void walk_mut(NodeBox& root, MutVisitor& visitor);

// A compact, indented dump of the tree's shape, for tests and debugging.
std::string debug_dump(const Node& node);

}  // namespace vexil
