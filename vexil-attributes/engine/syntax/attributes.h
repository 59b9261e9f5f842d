// Attributes and visibilities.
//
// The shapes of the nodes (their children, in order) are declared in node_kinds.def.
#pragma once

#include "syntax/parse.h"

namespace vexil {

// Appends every outer attribute `#[...]` that follows to `into`, as Attr nodes.
Status parse_outer_attrs(ParseStream& input, Node& into);
// Appends every inner attribute `#![...]` that follows to `into`.
Status parse_inner_attrs(ParseStream& input, Node& into);
// Whether an outer attribute `#[...]` (or an inner one, `#![...]`) starts here.
bool peek_outer_attr(const ParseStream& input);
bool peek_inner_attr(const ParseStream& input);
// A fork past the outer attributes that start `input` (there were some when its
// position moved). Peeking past them by offset instead costs a walk over them at
// every peek.
ParseStream skip_outer_attrs(const ParseStream& input);

// Always gives a Visibility node; an inherited visibility has no children.
// `pub` followed by a parenthesis group that is not `(crate)`, `(self)`, `(super)` or
// `(in path)` is `pub` alone: in `struct S(pub (A, B));` the group is the field's type.
Result<NodeBox> parse_visibility(ParseStream& input);

}  // namespace vexil
