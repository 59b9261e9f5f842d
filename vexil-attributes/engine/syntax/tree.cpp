#include "syntax/tree.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

namespace vexil {

namespace {

struct KindInfo {
    std::string_view name;
    NodeCategory category;
};

constexpr KindInfo kind_info[] = {
#define VX_NODE(name, category, ...) {#name, NodeCategory::category},
#include "syntax/node_kinds.def"
#undef VX_NODE
};

// Frees a subtree without recursion: children are moved onto an explicit stack.
void destroy_tree(Node* root) {
    std::vector<Node*> pending{root};
    while (!pending.empty()) {
        Node* n = pending.back();
        pending.pop_back();
        for (Element& e : n->children)
            if (e.is_node()) pending.push_back(e.node_box().release());
        delete n;
    }
}

bool same_leaf(const TokenTree& a, const TokenTree& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case TokenKind::Group:
            return a.delimiter() == b.delimiter() && same_tokens(a.contents(), b.contents());
        case TokenKind::Punct: return a.ch() == b.ch() && a.spacing() == b.spacing();
        default: return a.text() == b.text();
    }
}

}  // namespace

std::string_view node_kind_name(NodeKind kind) { return kind_info[size_t(kind)].name; }
NodeCategory node_category(NodeKind kind) { return kind_info[size_t(kind)].category; }

NodeBox& NodeBox::operator=(NodeBox&& o) noexcept {
    if (this != &o) {
        if (p_) destroy_tree(p_);
        p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
}

NodeBox::~NodeBox() {
    if (p_) destroy_tree(p_);
}

void ElementList::grow(size_t capacity) {
    Element* fresh = static_cast<Element*>(::operator new(capacity * sizeof(Element)));
    Element* old = data();
    for (size_t i = 0; i < size_; ++i) {
        new (fresh + i) Element(std::move(old[i]));
        old[i].~Element();
    }
    if (heap_) ::operator delete(heap_);
    heap_ = fresh;
    capacity_ = uint32_t(capacity);
}

void ElementList::take(ElementList& o) noexcept {
    if (o.heap_) {
        heap_ = std::exchange(o.heap_, nullptr);
        capacity_ = std::exchange(o.capacity_, 1);
    } else if (o.size_ == 1) {
        new (local()) Element(std::move(*o.local()));
        o.local()->~Element();
    }
    size_ = std::exchange(o.size_, 0);
}

void ElementList::clear_and_free() noexcept {
    clear();
    if (heap_) ::operator delete(heap_);
    heap_ = nullptr;
    capacity_ = 1;
}

ElementList& ElementList::operator=(std::vector<Element>&& elements) {
    clear();
    reserve(elements.size());
    for (Element& e : elements) emplace_back(std::move(e));
    elements.clear();
    return *this;
}

// The pool of node blocks. Blocks are carved from chunks that are never returned:
// the pool keeps the most nodes a thread ever held at once. A block freed on another
// thread joins that thread's list, which is safe because no chunk is ever released.
// Under AddressSanitizer nodes use the general allocator, so that a use after free
// is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define VEXIL_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXIL_NODE_POOL 0
#endif
#endif
#ifndef VEXIL_NODE_POOL
#define VEXIL_NODE_POOL 1
#endif

#if VEXIL_NODE_POOL
namespace {

struct FreeBlock {
    FreeBlock* next;
};

constexpr size_t node_block = (sizeof(Node) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
constexpr size_t blocks_per_chunk = 4096;
static_assert(alignof(Node) <= alignof(std::max_align_t) && node_block >= sizeof(FreeBlock));

struct NodePool {
    FreeBlock* free = nullptr;
    unsigned char* chunk = nullptr;  // the chunk being carved
    size_t carved = blocks_per_chunk;
};

thread_local NodePool node_pool;

// Takes a new chunk and keeps it, with every other thread's, for the life of the process.
unsigned char* new_chunk() {
    static std::mutex lock;
    static auto* chunks = new std::vector<std::unique_ptr<unsigned char[]>>();
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[node_block * blocks_per_chunk]);
    unsigned char* at = chunk.get();
    std::lock_guard<std::mutex> hold(lock);
    chunks->push_back(std::move(chunk));
    return at;
}

}  // namespace

void* Node::operator new(size_t size) {
    if (size != sizeof(Node)) return ::operator new(size);
    NodePool& pool = node_pool;
    if (pool.free) return std::exchange(pool.free, pool.free->next);
    if (pool.carved == blocks_per_chunk) {
        pool.chunk = new_chunk();
        pool.carved = 0;
    }
    return pool.chunk + node_block * pool.carved++;
}

void Node::operator delete(void* p, size_t size) noexcept {
    if (!p) return;
    if (size != sizeof(Node)) {
        ::operator delete(p);
        return;
    }
    auto* block = static_cast<FreeBlock*>(p);
    block->next = node_pool.free;
    node_pool.free = block;
}
#else
void* Node::operator new(size_t size) { return ::operator new(size); }
void Node::operator delete(void* p, size_t) noexcept { ::operator delete(p); }
#endif

NodeBox make_node(NodeKind kind) { return NodeBox(new Node(kind)); }

Node& Node::add(TokenTree token, TokenRole role) {
    children.emplace_back(std::move(token), role);
    return *this;
}

Node& Node::add(NodeBox child) {
    children.emplace_back(std::move(child));
    return *this;
}

void Node::set_group(const TokenTree& g) {
    is_group = true;
    group = GroupInfo{g.delimiter(), g.span(), g.span_open(), g.span_close()};
}

const Node* Node::child(NodeKind k, size_t nth) const {
    for (const Element& e : children)
        if (e.is_node() && e.node().kind == k && nth-- == 0) return &e.node();
    return nullptr;
}

Node* Node::child(NodeKind k, size_t nth) {
    return const_cast<Node*>(static_cast<const Node*>(this)->child(k, nth));
}

std::vector<const Node*> Node::child_nodes() const {
    std::vector<const Node*> out;
    for (const Element& e : children)
        if (e.is_node()) out.push_back(&e.node());
    return out;
}

const TokenTree* Node::token(std::string_view text) const {
    for (const Element& e : children) {
        if (!e.is_token()) continue;
        const TokenTree& t = e.token();
        if (t.is_ident() && t.text() == text) return &t;
        if (t.is_punct() && text.size() == 1 && t.ch() == text[0]) return &t;
    }
    return nullptr;
}

const TokenTree* Node::name_token() const {
    for (const Element& e : children)
        if (e.is_token() && e.role() == TokenRole::Name) return &e.token();
    return nullptr;
}

namespace {

// The span of the first (or last) token of a subtree, a group node counting as one
// token. Child nodes that hold no token (an inherited, empty visibility) are passed
// over: the search goes through the elements in order with an explicit stack.
Span edge_span(const Node& root, bool from_front) {
    if (root.is_group) return root.group.span;
    std::vector<const Element*> pending;
    auto push_children = [&](const Node& n) {
        size_t count = n.children.size();
        for (size_t k = 0; k < count; ++k) pending.push_back(&n.children[from_front ? count - 1 - k : k]);
    };
    push_children(root);
    while (!pending.empty()) {
        const Element* e = pending.back();
        pending.pop_back();
        if (e->is_token()) return e->token().span();
        const Node& n = e->node();
        if (n.is_group) return n.group.span;
        push_children(n);
    }
    return Span::call_site();
}

}  // namespace

Span Node::first_span() const { return edge_span(*this, true); }
Span Node::last_span() const { return edge_span(*this, false); }

Span Node::span() const { return join_spans(first_span(), last_span()); }

TokenTree see_through(const TokenTree& token) {
    if (!token.valid()) return token;
    const auto& entries = token.buffer()->entries;
    uint32_t i = token.index();
    while (entries[i].kind == TokenKind::Group && entries[i].delimiter == Delimiter::None && entries[i].extent > 0) {
        const TokenEntry& first = entries[i + 1];
        uint32_t first_width = 1 + (first.kind == TokenKind::Group ? first.extent : 0);
        if (first_width != entries[i].extent) break;
        ++i;
    }
    return i == token.index() ? token : TokenTree(token.buffer(), i);
}

namespace {

bool is_fragment_group(const Node& node) {
    if (!node.is_group || node.group.delimiter != Delimiter::None || node.children.size() != 1 ||
        !node.children[0].is_node())
        return false;
    switch (node.kind) {
        case NodeKind::GroupType:
        case NodeKind::GroupPat:
        case NodeKind::GroupExpr:
        case NodeKind::GroupStmt:
        case NodeKind::GroupItem: return true;
        case NodeKind::Path: return node.children[0].node().kind == NodeKind::Path;
        default: return false;
    }
}

}  // namespace

const Node& see_through(const Node& node) {
    const Node* n = &node;
    while (is_fragment_group(*n)) n = &n->children[0].node();
    return *n;
}

NodeBox deep_copy(const Node& root) {
    NodeBox result = make_node(root.kind);
    std::vector<std::pair<const Node*, Node*>> pending{{&root, result.get()}};
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        to->is_group = from->is_group;
        to->group = from->group;
        to->children.reserve(from->children.size());
        for (const Element& e : from->children) {
            if (e.is_token()) {
                to->children.emplace_back(e.token(), e.role());
            } else {
                to->children.emplace_back(make_node(e.node().kind));
                pending.push_back({&e.node(), &to->children.back().node()});
            }
        }
    }
    return result;
}

bool structurally_equal(const Node& a, const Node& b) {
    std::vector<std::pair<const Node*, const Node*>> pending{{&a, &b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        if (x->kind != y->kind || x->is_group != y->is_group || x->children.size() != y->children.size())
            return false;
        if (x->is_group && x->group.delimiter != y->group.delimiter) return false;
        for (size_t i = 0; i < x->children.size(); ++i) {
            const Element& ex = x->children[i];
            const Element& ey = y->children[i];
            if (ex.is_node() != ey.is_node()) return false;
            if (ex.is_node())
                pending.push_back({&ex.node(), &ey.node()});
            else if (!same_leaf(ex.token(), ey.token()))
                return false;
        }
    }
    return true;
}

void print(const Node& root, TokenStreamBuilder& out) {
    // Each frame: a node and the index of its next child to print.
    std::vector<std::pair<const Node*, size_t>> stack{{&root, 0}};
    if (root.is_group) out.open_group(root.group.delimiter, root.group.span, root.group.open, root.group.close);
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next == node->children.size()) {
            if (node->is_group) out.close_group();
            stack.pop_back();
            continue;
        }
        const Element& e = node->children[next++];
        if (e.is_token()) {
            out.append(e.token());
            continue;
        }
        const Node& child = e.node();
        if (child.is_group) out.open_group(child.group.delimiter, child.group.span, child.group.open, child.group.close);
        stack.push_back({&child, 0});
    }
}

TokenStream to_tokens(const Node& node) {
    TokenStreamBuilder out;
    print(node, out);
    return out.finish();
}

void walk_mut(Element& root, MutVisitor& visitor) {
    std::vector<Element*> pending{&root};
    while (!pending.empty()) {
        Element* e = pending.back();
        pending.pop_back();
        if (e->is_token()) {
            if (e->role() == TokenRole::Name) visitor.visit_ident(*e);
            continue;
        }
        if (is_type_kind(e->node().kind) && visitor.visit_type(*e) == MutVisitor::Walk::Skip) continue;
        if (e->is_token()) {  // the hook replaced the type by a token
            if (e->role() == TokenRole::Name) visitor.visit_ident(*e);
            continue;
        }
        auto& children = e->node().children;
        for (size_t i = children.size(); i-- > 0;) pending.push_back(&children[i]);
    }
}

void walk_mut(NodeBox& root, MutVisitor& visitor) {
    Element holder(std::move(root));
    walk_mut(holder, visitor);
    root = std::move(holder.node_box());
}

}  // namespace vexil
