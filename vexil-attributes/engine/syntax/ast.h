// Typed views over the syntax tree, generated from node_kinds.def: a view is a node of
// a known kind (or of a known category) with named accessors for its children, like
// rust-analyzer's typed layer over its untyped tree. A view is one pointer, borrows
// the node and must not outlive it; a view may be empty (the child is absent), and
// every accessor of an empty view gives an empty result.
//
//   if (ast::Fn fn = ast::Fn::cast(node))
//       for (ast::Stmt stmt : fn.body().stmts()) ...
//
// Every accessor finds its child through the lookups in `ast::detail`, so that a rule
// about what a child is (seeing through an invisible group, say) lives there once.
#pragma once

#include <cstddef>

#include "syntax/tree.h"
#include "tokens/text.h"

namespace vexil::ast {

// Any node, or none.
template <class View>
class ViewList;

class AstNode {
public:
    AstNode() = default;
    explicit AstNode(const Node* node) : node_(node) {}
    static AstNode cast(const Node* node) { return AstNode(node); }

    explicit operator bool() const { return node_ != nullptr; }
    const Node* node() const { return node_; }
    const Node& syntax() const { return *node_; }
    NodeKind kind() const { return node_->kind; }
    Span span() const { return node_ ? node_->span() : Span::call_site(); }
    // The direct child nodes, in order.
    ViewList<AstNode> children() const;

protected:
    const Node* node_ = nullptr;
};

namespace detail {

const Node* first_of_kind(const Node* node, NodeKind kind);
const Node* nth_in(const Node* node, NodeCategory category, size_t nth);
PodVector<const Node*> all_of_kind(const Node* node, NodeKind kind);
PodVector<const Node*> all_in(const Node* node, NodeCategory category);
// A keyword or punctuation token child (names are not keywords: `fn safe()`).
const TokenTree* keyword(const Node* node, StringView text);
const TokenTree* name(const Node* node);
const TokenTree* group_token(const Node* node);

}  // namespace detail

// The child views an accessor returns: a list of nodes read as `View`s. One vector of
// node pointers underneath, whatever the view, so that the many view types do not
// each instantiate a vector of their own.
template <class View>
class ViewList {
public:
    ViewList() = default;
    explicit ViewList(PodVector<const Node*> nodes) : nodes_(std::move(nodes)) {}

    class iterator {
    public:
        // No iterator_category, as for TokenStream::iterator (tokens/token.h).
        using value_type = View;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = View;

        iterator() = default;
        explicit iterator(const Node* const* at) : at_(at) {}
        View operator*() const { return View::cast(*at_); }
        iterator& operator++() {
            ++at_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++at_;
            return before;
        }
        friend bool operator==(iterator, iterator) = default;

    private:
        const Node* const* at_ = nullptr;
    };

    iterator begin() const { return iterator(nodes_.data()); }
    iterator end() const { return iterator(nodes_.data() + nodes_.size()); }
    size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    View operator[](size_t i) const { return View::cast(nodes_[i]); }
    View front() const { return View::cast(nodes_[0]); }
    View back() const { return View::cast(nodes_.back()); }

private:
    PodVector<const Node*> nodes_;
};

#define VX_NODE(name, category, ...) class name;
#include "syntax/node_kinds.def"
#undef VX_NODE

// A node of any kind of one category.
#define VX_CATEGORY_VIEW(name, extra)                                                          \
    class name : public AstNode {                                                              \
    public:                                                                                    \
        name() = default;                                                                      \
        static bool can_cast(NodeKind kind) { return node_category(kind) == NodeCategory::name; } \
        static name cast(const Node* node) { return node && can_cast(node->kind) ? name(node) : name(); } \
        static name cast(AstNode view) { return cast(view.node()); }                           \
        /* The view of the node as a kind of the category, empty for another kind. */          \
        template <class View>                                                                  \
        View as() const { return View::cast(node_); }                                          \
        extra                                                                                  \
    private:                                                                                   \
        explicit name(const Node* node) : AstNode(node) {}                                     \
    };

VX_CATEGORY_VIEW(Expr,
    /* The outer attributes written on the expression (an AttrExpr's too), in order; */
    /* none on a binary, cast or range expression, whose leftmost operand holds them. */
    ViewList<Attr> attrs() const;
    /* The expression under an AttrExpr; the expression itself otherwise. */
    Expr without_attrs() const;)
VX_CATEGORY_VIEW(Pat, )
VX_CATEGORY_VIEW(Type, )
VX_CATEGORY_VIEW(Item, )
VX_CATEGORY_VIEW(Stmt,
    /* Whether the statement ends with `;` (never an item statement). */
    bool has_semi() const;)
#undef VX_CATEGORY_VIEW

// What every kind's view has: its kind, and `cast`, which gives an empty view for a
// node of another kind. A template, so that each of the many kinds instantiates only
// the members it uses, and the class of a kind costs its includers little to read.
template <class Self, NodeKind Kind>
class KindView : public AstNode {
public:
    static constexpr NodeKind KIND = Kind;
    static bool can_cast(NodeKind kind) { return kind == Kind; }
    static Self cast(const Node* node) {
        Self view;
        if (node && node->kind == Kind) view.node_ = node;
        return view;
    }
    static Self cast(AstNode view) { return cast(view.node()); }
};

// One class per node kind, its accessors declared as node_kinds.def names them. The
// accessors that return views are member templates over the view they return (its
// default is the only one used): an includer then analyses only the accessors it
// calls, not the hundreds it does not.
#define VX_CHILD(kind, accessor, child, count)                                        \
    template <class View = child>                                                     \
    View accessor() const {                                                           \
        return View::cast(detail::first_of_kind(node_, NodeKind::child));             \
    }
#define VX_CHILDREN(kind, accessor, child, count)                                     \
    template <class View = child>                                                     \
    ViewList<View> accessor() const {                                                 \
        return ViewList<View>(detail::all_of_kind(node_, NodeKind::child));           \
    }
#define VX_NTH(kind, accessor, category, n, count)                                    \
    template <class View = category>                                                  \
    View accessor() const {                                                           \
        return View::cast(detail::nth_in(node_, NodeCategory::category, n));          \
    }
#define VX_ALL(kind, accessor, category, count)                                       \
    template <class View = category>                                                  \
    ViewList<View> accessor() const {                                                 \
        return ViewList<View>(detail::all_in(node_, NodeCategory::category));         \
    }
#define VX_TOKEN(kind, accessor, text) const TokenTree* accessor() const;
#define VX_NAME(kind, accessor) const TokenTree* accessor() const;
#define VX_GROUP(kind, accessor) const TokenTree* accessor() const;
#define VX_METHOD(kind, type, accessor) type accessor() const;
// A child declared for the tree checker alone: no accessor.
#define VX_SLOT(kind, name, child, count)
#define VX_NODE(name, category, ...)                              \
    class name : public KindView<name, NodeKind::name> {          \
    public:                                                       \
        __VA_ARGS__                                               \
    };
#include "syntax/node_kinds.def"
#undef VX_NODE
#undef VX_CHILD
#undef VX_CHILDREN
#undef VX_NTH
#undef VX_ALL
#undef VX_TOKEN
#undef VX_NAME
#undef VX_GROUP
#undef VX_METHOD
#undef VX_SLOT

// The other accessors' definitions (VX_METHOD ones are in ast.cpp).
#define VX_CHILD(kind, accessor, child, count)
#define VX_CHILDREN(kind, accessor, child, count)
#define VX_NTH(kind, accessor, category, n, count)
#define VX_ALL(kind, accessor, category, count)
#define VX_SLOT(kind, name, child, count)
#define VX_TOKEN(kind, accessor, text) \
    inline const TokenTree* kind::accessor() const { return detail::keyword(node_, text); }
#define VX_NAME(kind, accessor) \
    inline const TokenTree* kind::accessor() const { return detail::name(node_); }
#define VX_GROUP(kind, accessor) \
    inline const TokenTree* kind::accessor() const { return detail::group_token(node_); }
#define VX_METHOD(kind, type, accessor)
#define VX_NODE(name, category, ...) __VA_ARGS__
#include "syntax/node_kinds.def"
#undef VX_NODE
#undef VX_CHILD
#undef VX_CHILDREN
#undef VX_NTH
#undef VX_ALL
#undef VX_TOKEN
#undef VX_NAME
#undef VX_GROUP
#undef VX_METHOD
#undef VX_SLOT

// The view of what a macro fragment's invisible group stands for (see vexil::see_through
// in syntax/tree.h), of the same kind of view: a GroupPat's pattern as a Pat.
template <class View>
View see_through(View view) {
    return view ? View::cast(&vexil::see_through(view.syntax())) : view;
}

}  // namespace vexil::ast
