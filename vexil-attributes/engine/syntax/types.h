// Types.
//
// The shapes of the nodes (their children, in order) are declared in node_kinds.def.
#pragma once

#include "syntax/parse.h"

namespace vexil {

// type, including bare trait objects with `+` bounds (`dyn A + Send`, `A + 'static`).
Result<NodeBox> parse_type(ParseStream& input);
// type without a top-level `+` (after `&`, `as`, in `impl` headers before `for` ...).
Result<NodeBox> parse_type_no_bounds(ParseStream& input);
// bounds := bound (`+` bound)* `+`?                 -> TypeBoundList
Result<NodeBox> parse_type_bounds(ParseStream& input);
// ret-type := `->` type                             -> RetType, or an empty box when absent
Result<NodeBox> parse_opt_ret_type(ParseStream& input);
// ret-type := `->` type-no-bounds (function pointers and `Fn(..) -> ..` sugar)
Result<NodeBox> parse_opt_ret_type_no_bounds(ParseStream& input);
// The rest of a type whose Path was read already (a path type, or the first bound of
// a bare trait object `Trait<T> + Send`); `+` bounds allowed.
Result<NodeBox> parse_type_after_path(ParseStream& input, NodeBox path);
// abi := `extern` string-literal?                   -> Abi
Result<NodeBox> parse_abi(ParseStream& input);

// Whether a type can start here.
bool peek_type_start(const ParseStream& input);
// Whether a bound can start here (a lifetime, `?`, `for`, `(`, `use`, a path).
bool peek_type_bound_start(const ParseStream& input);

// The children of each node kind are read through the typed views of syntax/ast.h.

// New type nodes for rewriting trees.
// The inferred type `_`, its one token carrying `span`.
NodeBox make_infer_type(Span span);
// A PathType holding a deep copy of `path` (a Path node), spans kept.
NodeBox make_path_type(const Node& path);

}  // namespace vexil
