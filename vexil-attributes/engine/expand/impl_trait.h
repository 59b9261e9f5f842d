// A copy of a type with every `impl Trait` replaced by the inferred type `_`, for the
// fake return value: its type must be nameable inside the body.
#pragma once

#include "syntax/tree.h"

namespace vexil {

class ImplTraitEraser : public MutVisitor {
public:
    Walk visit_type(Element& type) override;
};

NodeBox erase_impl_trait(const Node& type);

}  // namespace vexil
