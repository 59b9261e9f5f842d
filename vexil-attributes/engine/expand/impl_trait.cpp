#include "expand/impl_trait.h"

#include "syntax/ast.h"
#include "syntax/types.h"

namespace vexil {

MutVisitor::Walk ImplTraitEraser::visit_type(Element& type) {
    if (!ast::ImplTraitType::cast(&type.node())) return Walk::Descend;
    // The whole node goes, nested `impl Trait`s in its bounds with it.
    type.set_node(make_infer_type(type.node().span()));
    return Walk::Skip;
}

NodeBox erase_impl_trait(const Node& type) {
    NodeBox copy = deep_copy(type);
    ImplTraitEraser eraser;
    walk_mut(copy, eraser);
    return copy;
}

}  // namespace vexil
