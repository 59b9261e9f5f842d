/*
 * Builds, copies, compares, prints, walks and frees syntax trees, whose nodes own ordered lists of
 * tokens and child nodes. Nodes and child arrays come from the thread's current arena while a
 * TreeArenaScope is alive, and from the general allocator otherwise; a flag kept with each block
 * tells the freeing code which it was. Scopes nest, and a tree built inside one has to be
 * destroyed before that scope ends. Copying, comparing, printing and visiting keep their own stack
 * of pending work, so a deeply nested tree does not exhaust the call stack.
 */
#include "syntax/tree.h"

#include "tokens/pod_vector.h"
#include "tokens/text.h"

#include <cstddef>

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif

namespace vexil {

namespace {

struct KindInfo {
    StringView name;
    NodeCategory category;
};

// Indexed directly by the numeric value of a NodeKind, so the rows, generated from node_kinds.def,
// must stay in the order of the enumerators.
constexpr KindInfo kind_info[] = {
#define VX_NODE(name, category, ...) {#name, NodeCategory::category},
#include "syntax/node_kinds.def"
#undef VX_NODE
};

// Declared ahead because destroy_tree and ElementList::grow use them before the arena they depend
// on is defined.
void release_node(Node* node) noexcept;
void* allocate_elements(size_t& capacity, bool& in_arena);
void free_elements(void* p, size_t capacity, bool in_arena) noexcept;

// Frees a subtree without recursion and without allocating. The walk goes down
// through each node's last child; the slot that held the child keeps the parent
// meanwhile, so coming back up reads the parent from there and drops the slot.
void destroy_tree(Node* root) noexcept {
    Node* parent = nullptr;
    Node* node = root;
    while (true) {
        ElementList& children = node->children;
        if (!children.empty()) {
            Element& last = children.back();
            // Tokens own no subtree, so they are dropped from the back until a child node or an
            // empty list is reached.
            if (!last.is_node()) {
                children.pop_back();
                continue;
            }
            Node* child = last.node_box().release();
            // The slot is null after the release, so this assignment frees nothing. For root R
            // with child C, the slot in R holds null (R has no parent) while C is being freed, and
            // a child of C would leave R in its slot in C.
            last.node_box() = NodeBox(parent);
            parent = node;
            node = child;
            continue;
        }
        release_node(node);
        if (!parent) return;
        node = parent;
        Element& slot = node->children.back();
        // The parent must be released from the slot before pop_back; otherwise the slot's NodeBox
        // would destroy the parent while the walk is still inside it.
        parent = slot.node_box().release();
        node->children.pop_back();
    }
}

// Spans do not take part in the comparison, but the spacing of punctuation does: two `:` tokens
// differ if one is joined to what follows and the other is not.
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

// A function-local static, so the returned reference stays valid after the call and the same token
// serves all callers.
const TokenTree& Element::no_token() {
    static const TokenTree none;
    return none;
}

StringView node_kind_name(NodeKind kind) { return kind_info[size_t(kind)].name; }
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

// Moves the elements, inline or on the heap, to a larger array. `capacity` must be at least size_;
// allocate_elements may raise it, and the raised value is the one recorded, because the array is
// later freed by its capacity.
void ElementList::grow(size_t capacity) {
    bool in_arena = false;
    Element* fresh = static_cast<Element*>(allocate_elements(capacity, in_arena));
    Element* old = data();
    for (size_t i = 0; i < size_; ++i) {
        new (fresh + i) Element(std::move(old[i]));
        old[i].~Element();
    }
    if (heap_) free_elements(heap_, capacity_, heap_in_arena_);
    heap_ = fresh;
    capacity_ = uint32_t(capacity);
    heap_in_arena_ = in_arena;
}

// Expects this list to be empty and to own no heap array, since nothing is released here. A heap
// array changes hands as a pointer; a single inline element has to be moved itself. `o` is left
// empty with its inline capacity of 1.
void ElementList::take(ElementList& o) noexcept {
    if (o.heap_) {
        heap_ = std::exchange(o.heap_, nullptr);
        capacity_ = o.capacity_;
        heap_in_arena_ = o.heap_in_arena_;
        o.capacity_ = 1;
        o.heap_in_arena_ = 0;
    } else if (o.size_ == 1) {
        new (local()) Element(std::move(*o.local()));
        o.local()->~Element();
    }
    size_ = std::exchange(o.size_, 0);
}

void ElementList::clear_and_free() noexcept {
    clear();
    if (heap_) free_elements(heap_, capacity_, heap_in_arena_);
    heap_ = nullptr;
    capacity_ = 1;
    heap_in_arena_ = 0;
}

// The expansion arena. Blocks are carved from chunks taken from the general
// allocator and given back all at once when the scope ends; a freed block joins a
// free list of its size class (nodes, and child arrays by power-of-two capacity) and
// is reused within the same expansion. Under AddressSanitizer freed blocks are
// poisoned and never reused, so that a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define VEXIL_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXIL_ARENA_ASAN 1
#endif
#endif
#ifdef VEXIL_ARENA_ASAN
#define VEXIL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VEXIL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define VEXIL_POISON(p, n) ((void)(p), (void)(n))
#define VEXIL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tree_detail {

struct FreeBlock {
    FreeBlock* next;
};

struct Chunk {
    Chunk* next;
    size_t size;  // bytes after the header
};

}  // namespace tree_detail

namespace {

using tree_detail::Arena;
using tree_detail::Chunk;
using tree_detail::FreeBlock;

constexpr size_t block_align = alignof(Node) > alignof(Element) ? alignof(Node) : alignof(Element);
constexpr size_t round_up(size_t n) { return (n + block_align - 1) / block_align * block_align; }
constexpr size_t node_bytes = round_up(sizeof(Node));
constexpr size_t chunk_header = round_up(sizeof(Chunk));
constexpr size_t min_chunk = 64 * 1024;
constexpr size_t max_chunk = 256 * 1024;
// A freed block stores its free-list link in its own memory, so a node block must be large enough
// and aligned for a FreeBlock.
static_assert(alignof(Chunk) <= block_align && alignof(FreeBlock) <= block_align && sizeof(FreeBlock) <= node_bytes);

// One per thread, so allocation needs no lock.
thread_local Arena* current_arena = nullptr;

// Hands out the next `bytes` of the current chunk, rounded up to keep the following block aligned.
// When they do not fit, a new chunk is started and the rest of the old one stays unused until the
// scope ends. Chunk sizes go 64 KiB, 128 KiB, 256 KiB and then stay there; a larger request gets a
// chunk of its own size.
void* carve(Arena& arena, size_t bytes) {
    bytes = round_up(bytes);
    if (bytes > arena.left) {
        size_t size = bytes > arena.next_chunk ? bytes : arena.next_chunk;
        auto* chunk = static_cast<Chunk*>(::operator new(chunk_header + size));
        chunk->next = arena.chunks;
        chunk->size = size;
        arena.chunks = chunk;
        arena.at = reinterpret_cast<unsigned char*>(chunk) + chunk_header;
        arena.left = size;
        arena.next_chunk = 2 * arena.next_chunk < max_chunk ? 2 * arena.next_chunk : max_chunk;
    }
    void* p = arena.at;
    arena.at += bytes;
    arena.left -= bytes;
    return p;
}

void* pop_free(FreeBlock*& list, size_t bytes) {
    if (!list) return nullptr;
    FreeBlock* block = list;
    // The link lies inside the freed block, so the block is unpoisoned before it is read.
    VEXIL_UNPOISON(block, bytes);
    list = block->next;
    return block;
}

void push_free(FreeBlock*& list, void* p, size_t bytes) noexcept {
#ifdef VEXIL_ARENA_ASAN
    (void)list;
    VEXIL_POISON(p, bytes);
#else
    (void)bytes;
    auto* block = static_cast<FreeBlock*>(p);
    block->next = list;
    list = block;
#endif
}

void release_chunks(Arena& arena) noexcept {
    while (Chunk* chunk = arena.chunks) {
        arena.chunks = chunk->next;
        // Freed blocks in the chunk may still be poisoned, so the whole chunk is unpoisoned before
        // the allocator gets it back.
        VEXIL_UNPOISON(chunk, chunk_header + chunk->size);
        ::operator delete(chunk);
    }
}

// The smallest k with 2^k >= capacity: 1 gives 0, 2 gives 1, 5 gives 3.
int size_class(size_t capacity) {
    int k = 0;
    while ((size_t(1) << k) < capacity) ++k;
    return k;
}

// A block freed while no scope is alive can only be an arena block outliving its
// arena, whose memory is already gone: there is nothing to give back.
void release_node(Node* node) noexcept {
    // Read before the destructor runs, because the flag is part of the node.
    bool in_arena = node->in_arena;
    node->~Node();
    if (!in_arena)
        ::operator delete(node);
    else if (current_arena)
        push_free(current_arena->free_nodes, node, node_bytes);
}

// Arrays of 2^k elements in an arena (so that a freed one fits a later request of
// its class), of exactly `capacity` on the heap.
void* allocate_elements(size_t& capacity, bool& in_arena) {
    Arena* arena = current_arena;
    in_arena = arena != nullptr;
    if (!arena) return ::operator new(capacity * sizeof(Element));
    int k = size_class(capacity);
    // The rounded capacity goes back to the caller: a request for 5 elements yields 8, and freeing
    // 8 finds the same class 3.
    capacity = size_t(1) << k;
    if (void* p = pop_free(arena->free_arrays[k], capacity * sizeof(Element))) return p;
    return carve(*arena, capacity * sizeof(Element));
}

void free_elements(void* p, size_t capacity, bool in_arena) noexcept {
    if (!in_arena)
        ::operator delete(p);
    else if (current_arena)
        push_free(current_arena->free_arrays[size_class(capacity)], p, capacity * sizeof(Element));
}

}  // namespace

// Remembers the enclosing scope's arena so that the destructor can restore it; nested scopes must
// therefore end in reverse order.
TreeArenaScope::TreeArenaScope() noexcept : outer_(current_arena) {
    arena_.next_chunk = min_chunk;
    current_arena = &arena_;
}

TreeArenaScope::~TreeArenaScope() {
    release_chunks(arena_);
    current_arena = outer_;
}

NodeBox make_node(NodeKind kind) {
    Arena* arena = current_arena;
    void* block = nullptr;
    if (arena) {
        block = pop_free(arena->free_nodes, node_bytes);
        if (!block) block = carve(*arena, node_bytes);
    } else {
        block = ::operator new(sizeof(Node));
    }
    Node* node = new (block) Node(kind);
    // Tells release_node where the block came from; a wrong value would hand arena memory to
    // operator delete or a heap block to a free list.
    node->in_arena = arena != nullptr;
    return NodeBox(node);
}

Node& Node::add(TokenTree token, TokenRole role) {
    children.emplace_back(std::move(token), role);
    return *this;
}

Node& Node::add(NodeBox&& child) {
    children.emplace_back(std::move(child));
    return *this;
}

// Copies only the delimiter and spans; the contents of the group are not added as children.
void Node::set_group(const TokenTree& g) {
    is_group = true;
    group = GroupInfo{g.delimiter(), g.span(), g.span_open(), g.span_close()};
}

NodeBox make_group_node(NodeKind kind, const TokenTree& group_token) {
    NodeBox node = make_node(kind);
    // As set_group does, without a call the parse would pay for at every group.
    node->is_group = true;
    node->group = GroupInfo{group_token.delimiter(), group_token.span(), group_token.span_open(), group_token.span_close()};
    return node;
}

// `nth` counts from zero among children of kind `k` alone: it is decremented only after the kind
// has matched, so nth = 1 passes over one match and returns the second.
const Node* Node::child(NodeKind k, size_t nth) const {
    for (const Element& e : children)
        if (e.is_node() && e.node().kind == k && nth-- == 0) return &e.node();
    return nullptr;
}

Node* Node::child(NodeKind k, size_t nth) {
    return const_cast<Node*>(static_cast<const Node*>(this)->child(k, nth));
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
    PodVector<const Element*> pending;
    auto push_children = [&](const Node& n) {
        size_t count = n.children.size();
        // The stack pops what was pushed last, so children go in against the search direction. For
        // `a b c` searched from the front the pushes are c, b, a, and a is popped first.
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
    // Reached when the subtree holds neither a token nor a group.
    return Span::call_site();
}

}  // namespace

Span Node::first_span() const { return edge_span(*this, true); }
Span Node::last_span() const { return edge_span(*this, false); }

Span Node::span() const { return join_spans(first_span(), last_span()); }

// Steps through invisible groups that hold exactly one token tree. An entry's extent is the number
// of entries inside it: an invisible group of extent 2 around a parenthesis group of extent 1 has
// first_width 1 + 1 = 2, so the walk moves in; around `a b` the first width is 1, not 2, and the
// group is kept.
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
        // A Path group counts only when it wraps another Path.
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

// The copy is allocated in the arena current at the time of the call, whichever one the source
// came from.
NodeBox deep_copy(const Node& root) {
    NodeBox result = make_node(root.kind);
    struct Copying {
        const Node* from;
        Node* to;
    };
    PodVector<Copying> pending;
    pending.push_back({&root, result.get()});
    while (!pending.empty()) {
        // Taken by value, since the entry is popped at once and later pushes reuse its place.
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
                // The child is already in its place in the copy, so the order in which pending
                // pairs are filled does not matter.
                pending.push_back({&e.node(), &to->children.back().node()});
            }
        }
    }
    return result;
}

// Compares kinds, group delimiters and tokens; spans and token roles are ignored.
bool structurally_equal(const Node& a, const Node& b) {
    struct Comparing {
        const Node* x;
        const Node* y;
    };
    PodVector<Comparing> pending;
    pending.push_back({&a, &b});
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        // Equal child counts are checked here so that the loop below can index both lists with one
        // `i`.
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
    struct Frame {
        const Node* node;
        size_t next;
    };
    PodVector<Frame> stack;
    stack.push_back({&root, 0});
    // A group is opened when its frame is pushed and closed when its children run out; the root
    // has no parent frame to open it, so that happens here.
    if (root.is_group) out.open_group(root.group.delimiter, root.group.span, root.group.open, root.group.close);
    while (!stack.empty()) {
        // References into the stack, so that `next++` advances the stored frame. They must not be
        // used after the push_back below, which may move the frames.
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

// Visits elements in source order, a type before its contents. Pending entries point into child
// arrays, so a hook may replace the element it is given but must not add or remove siblings.
void walk_mut(Element& root, MutVisitor& visitor) {
    PodVector<Element*> pending;
    pending.push_back(&root);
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
        // Read after the hook, so when a type was replaced by another node, the walk goes on into
        // the replacement's children without calling visit_type on the replacement itself.
        auto& children = e->node().children;
        for (size_t i = children.size(); i-- > 0;) pending.push_back(&children[i]);
    }
}

void walk_mut(NodeBox& root, MutVisitor& visitor) {
    // The hooks replace whole elements, so the root is put in one for the walk and can be replaced
    // like any other type. It must still be a node afterwards, because it is moved back as a
    // NodeBox.
    Element holder(std::move(root));
    walk_mut(holder, visitor);
    root = std::move(holder.node_box());
}

}  // namespace vexil
