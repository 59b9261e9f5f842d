// Attributes and visibilities.
#pragma once

#include "syntax/parse.h"

namespace vexil {

// Appends every outer attribute `#[...]` that follows to `into`, as Attr nodes.
Status parse_outer_attrs(ParseStream& input, Node& into);
// Appends every inner attribute `#![...]` that follows to `into`.
Status parse_inner_attrs(ParseStream& input, Node& into);
bool is_inner_attr(const Node& attr);

// Always gives a Visibility node; an inherited visibility has no children.
Result<NodeBox> parse_visibility(ParseStream& input);

}  // namespace vexil
