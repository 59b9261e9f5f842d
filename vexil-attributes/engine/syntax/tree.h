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
#include <new>
#include <utility>

#include "tokens/error.h"
#include "tokens/pod_vector.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil {

enum class NodeKind : uint16_t {
#define VX_NODE(name, category, ...) name,
#include "syntax/node_kinds.def"
#undef VX_NODE
};

enum class NodeCategory : uint8_t { Item, Type, Expr, Pat, Stmt, Other };

StringView node_kind_name(NodeKind kind);
NodeCategory node_category(NodeKind kind);
inline bool is_type_kind(NodeKind k) { return node_category(k) == NodeCategory::Type; }
inline bool is_expr_kind(NodeKind k) { return node_category(k) == NodeCategory::Expr; }
inline bool is_pat_kind(NodeKind k) { return node_category(k) == NodeCategory::Pat; }
inline bool is_item_kind(NodeKind k) { return node_category(k) == NodeCategory::Item; }

// What a token child is, for the walk: only `Name` tokens reach the identifier hook.
// Keywords and punctuation are `Token`; an opaque token tree (macro arguments,
// attribute contents) is a `Token` whose tree is a group, never looked into.
enum class TokenRole : uint8_t { Token, Name };

struct Node;

// Sole owner of a node. Destruction walks the subtree without recursion and without
// allocating (the way back up is kept in the tree being freed), so it cannot fail.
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

// What a grammar rule returns: a node (none from an `opt_` rule that found nothing)
// or an error. Both slots always hold a value, the error slot an empty one on
// success, so that the parser's many return paths move and destroy two pointers
// without a tag to test.
template <>
class [[nodiscard]] Result<NodeBox> {
public:
    Result(NodeBox&& value) noexcept : value_(std::move(value)) {}
    Result(SyntaxError&& error) noexcept : error_(std::move(error)) {}
    Result(Result&& other) noexcept = default;
    Result& operator=(Result other) noexcept {
        std::swap(value_, other.value_);
        std::swap(error_.messages_, other.error_.messages_);
        return *this;
    }

    bool ok() const { return error_.empty(); }
    explicit operator bool() const { return ok(); }

    // No node after an error.
    NodeBox& value() & { return value_; }
    const NodeBox& value() const& { return value_; }
    NodeBox&& value() && { return std::move(value_); }
    NodeBox* operator->() { return &value_; }
    const NodeBox* operator->() const { return &value_; }
    NodeBox& operator*() & { return value_; }

    // Empty (no message) on success.
    SyntaxError& error() & { return error_; }
    const SyntaxError& error() const& { return error_; }
    SyntaxError&& error() && { return std::move(error_); }

private:
    NodeBox value_;
    SyntaxError error_;
};

// One child of a node: a token (leaf) or a node, in the space of one of them (a
// tree holds about one element per input token, so its size is the tree's size).
class Element {
public:
    Element() noexcept { new (&token_) TokenTree(); }
    Element(TokenTree token, TokenRole role) noexcept : role_(role) { new (&token_) TokenTree(std::move(token)); }
    explicit Element(NodeBox node) noexcept : holds_node_(true) { new (&node_) NodeBox(std::move(node)); }
    Element(Element&& o) noexcept : role_(o.role_), holds_node_(o.holds_node_) {
        if (holds_node_)
            new (&node_) NodeBox(std::move(o.node_));
        else
            new (&token_) TokenTree(std::move(o.token_));
    }
    Element& operator=(Element&& o) noexcept {
        if (this != &o) {
            destroy();
            new (this) Element(std::move(o));
        }
        return *this;
    }
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;
    ~Element() { destroy(); }

    // A node moved out of its element leaves a token-less, node-less element.
    bool is_node() const { return holds_node_ && node_; }
    bool is_token() const { return !is_node(); }
    Node& node() const { return *node_; }
    // The node slot; an element holding a token gives it up for an empty slot.
    NodeBox& node_box() {
        if (!holds_node_) set_node(NodeBox());
        return node_;
    }
    // The token; an invalid one for an element that holds a node.
    const TokenTree& token() const { return holds_node_ ? no_token() : token_; }
    TokenRole role() const { return role_; }

    void set_token(TokenTree token, TokenRole role) {
        destroy();
        new (&token_) TokenTree(std::move(token));
        holds_node_ = false;
        role_ = role;
    }
    void set_node(NodeBox node) {
        destroy();
        new (&node_) NodeBox(std::move(node));
        holds_node_ = true;
    }

private:
    static const TokenTree& no_token();
    void destroy() noexcept {
        if (holds_node_)
            node_.~NodeBox();
        else
            token_.~TokenTree();
    }

    union {
        NodeBox node_;
        TokenTree token_;
    };
    TokenRole role_ = TokenRole::Token;
    bool holds_node_ = false;
};

// A node's children: a vector that holds its first element inline, so that the many
// nodes with a single child (a path segment, a path, a path type) need no second
// allocation. Offers the vector operations the grammar uses; elements move when the
// list grows or is moved, like those of a vector that reallocates.
class ElementList {
public:
    ElementList() noexcept = default;
    ElementList(ElementList&& o) noexcept { take(o); }
    ElementList& operator=(ElementList&& o) noexcept {
        if (this != &o) {
            clear_and_free();
            take(o);
        }
        return *this;
    }
    ElementList(const ElementList&) = delete;
    ElementList& operator=(const ElementList&) = delete;
    ~ElementList() { clear_and_free(); }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return capacity_; }
    Element* data() { return heap_ ? heap_ : local(); }
    const Element* data() const { return heap_ ? heap_ : local(); }
    Element* begin() { return data(); }
    Element* end() { return data() + size_; }
    const Element* begin() const { return data(); }
    const Element* end() const { return data() + size_; }
    Element& operator[](size_t i) { return data()[i]; }
    const Element& operator[](size_t i) const { return data()[i]; }
    Element& front() { return data()[0]; }
    const Element& front() const { return data()[0]; }
    Element& back() { return data()[size_ - 1]; }
    const Element& back() const { return data()[size_ - 1]; }

    void reserve(size_t n) {
        if (n > capacity_) grow(n);
    }
    template <class... Args>
    Element& emplace_back(Args&&... args) {
        if (size_ == capacity_) grow(2 * size_t(capacity_));
        Element* e = new (data() + size_) Element(std::forward<Args>(args)...);
        ++size_;
        return *e;
    }
    void push_back(Element&& e) { emplace_back(std::move(e)); }
    void pop_back() {
        --size_;
        data()[size_].~Element();
    }
    void clear() {
        Element* d = data();
        for (size_t i = 0; i < size_; ++i) d[i].~Element();
        size_ = 0;
    }

private:
    Element* local() { return reinterpret_cast<Element*>(local_); }
    const Element* local() const { return reinterpret_cast<const Element*>(local_); }
    void grow(size_t capacity);
    void take(ElementList& o) noexcept;
    void clear_and_free() noexcept;

    Element* heap_ = nullptr;  // the elements, when they do not fit inline
    uint32_t size_ = 0;
    uint32_t capacity_ : 31 = 1;
    uint32_t heap_in_arena_ : 1 = 0;  // heap_ came from an expansion arena
    alignas(Element) unsigned char local_[sizeof(Element)];
};

struct GroupInfo {
    Delimiter delimiter = Delimiter::None;
    Span span, open, close;
};

struct Node {
    explicit Node(NodeKind k) : kind(k) {}

    NodeKind kind;
    bool in_arena = false;  // made by make_node inside an arena scope
    bool is_group = false;  // the node stands for a delimited group
    GroupInfo group;
    ElementList children;

    // Adds a child. Returns *this so that builders chain.
    Node& add(TokenTree token, TokenRole role = TokenRole::Token);
    Node& add(NodeBox&& child);
    void set_group(const TokenTree& group_token);

    // Navigation over direct children.
    const Node* child(NodeKind kind, size_t nth = 0) const;
    Node* child(NodeKind kind, size_t nth = 0);
    // Direct child nodes, in order.
    PodVector<const Node*> child_nodes() const;
    // The first direct token child that is the identifier (keyword) or punctuation `text`.
    const TokenTree* token(StringView text) const;
    // The first direct token child with role Name.
    const TokenTree* name_token() const;

    // First and last token of the subtree (a group node counts as one token: its
    // whole span), and the node's span: the two joined, or the first where the host
    // cannot join.
    Span first_span() const;
    Span last_span() const;
    Span span() const;
};

// A new node; inside an expansion scope it comes from the scope's arena (a parse
// makes and frees millions of nodes, and the general allocator would dominate its
// time). Nodes are freed by their NodeBox only.
NodeBox make_node(NodeKind kind);
// A new node of `kind` standing for the delimited group `group_token` (see set_group).
NodeBox make_group_node(NodeKind kind, const TokenTree& group_token);

// The memory of one expansion's trees: while a scope is alive on a thread, the nodes
// and child lists made on that thread come from its arena, and all of it goes back
// to the system when the scope ends, so a thread keeps nothing between expansions.
// Every tree made inside a scope must be gone before the scope ends, and a tree made
// outside one must not be grown inside one and kept (its new child lists would be the
// arena's). Outside any scope (tests, the tool) nodes come from the general allocator.
namespace tree_detail {
struct Chunk;
struct FreeBlock;
// Child arrays of 2^k elements, k < array_classes, each class with a free list.
constexpr int array_classes = 32;
struct Arena {
    Chunk* chunks = nullptr;
    unsigned char* at = nullptr;  // free space of the newest chunk
    size_t left = 0;
    size_t next_chunk = 0;
    FreeBlock* free_nodes = nullptr;
    FreeBlock* free_arrays[array_classes] = {};
};
}  // namespace tree_detail

class TreeArenaScope {
public:
    TreeArenaScope() noexcept;
    ~TreeArenaScope();
    TreeArenaScope(const TreeArenaScope&) = delete;
    TreeArenaScope& operator=(const TreeArenaScope&) = delete;

private:
    tree_detail::Arena arena_;
    tree_detail::Arena* outer_;
};

// Macro fragments arrive in invisible groups (delimiter None), which the tree keeps so
// that printing gives them back as they came in. Code that reads the tree looks
// through them here.
// The token that an invisible group (or groups nested so) holds when it holds exactly
// one tree; the token itself otherwise.
TokenTree see_through(const TokenTree& token);
// The node that a fragment's group node stands for: GroupType, GroupPat, GroupExpr,
// GroupStmt, GroupItem and a Path group holding a Path are looked through to what they hold; any
// other node is itself.
const Node& see_through(const Node& node);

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

}  // namespace vexil
