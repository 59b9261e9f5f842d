#include "expand/impl_trait.h"

namespace vexil {

MutVisitor::Walk ImplTraitEraser::visit_type(Element& type) {
    if (type.node().kind != NodeKind::ImplTraitType) return Walk::Descend;
    // The whole node goes, nested `impl Trait`s in its bounds with it.
    NodeBox infer = make_node(NodeKind::InferType);
    infer->add(TokenTree::ident("_", type.node().span()));
    type.set_node(std::move(infer));
    return Walk::Skip;
}

NodeBox erase_impl_trait(const Node& type) {
    NodeBox copy = deep_copy(type);
    ImplTraitEraser eraser;
    walk_mut(copy, eraser);
    return copy;
}

}  // namespace vexil
