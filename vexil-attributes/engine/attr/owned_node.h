// A syntax node held by value: copying the holder copies the whole tree.
//
// The argument records are plain values with deep copies (the entry copies the
// parsed arguments once, and code generation may rewrite its copy), while the
// syntax tree's own owner, NodeBox, is move-only. This holder gives the records
// value semantics without hand-written copy constructors in each of them.
#pragma once

#include <utility>

#include "syntax/tree.h"

namespace vexil::attr {

class OwnedNode {
public:
    // `node` must not be empty: an OwnedNode always holds a tree.
    explicit OwnedNode(NodeBox node) : box_(std::move(node)) {}
    OwnedNode(const OwnedNode& other) : box_(copy_of(other.box_)) {}
    OwnedNode(OwnedNode&&) noexcept = default;
    OwnedNode& operator=(const OwnedNode& other) {
        if (this != &other) box_ = copy_of(other.box_);
        return *this;
    }
    OwnedNode& operator=(OwnedNode&&) noexcept = default;

    const Node& operator*() const { return *box_; }
    Node& operator*() { return *box_; }
    const Node* operator->() const { return box_.get(); }
    Node* operator->() { return box_.get(); }
    // The owner itself, for in-place rewrites (`walk_mut`).
    NodeBox& box() { return box_; }
    const NodeBox& box() const { return box_; }

    // The node's tokens, each with its own span.
    void print(TokenStreamBuilder& out) const { vexil::print(*box_, out); }
    TokenStream to_tokens() const { return vexil::to_tokens(*box_); }

private:
    // A moved-from holder is empty; copying it gives another empty one.
    static NodeBox copy_of(const NodeBox& box) { return box ? deep_copy(*box) : NodeBox(); }
    NodeBox box_;
};

}  // namespace vexil::attr
