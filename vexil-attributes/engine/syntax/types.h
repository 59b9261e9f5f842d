// Types.
//
// Shapes:
//   PathType       QualifiedSelf? Path
//   RefType        `&` Lifetime? `mut`? type
//   PtrType        `*` (`const` | `mut`) type
//   SliceType      bracket group: type
//   ArrayType      bracket group: type `;` expr
//   TupleType      parenthesis group: (type `,`)* type?      (`()`, `(T,)`, `(A, B)`)
//   ParenType      parenthesis group: type                   (`(T)`)
//   NeverType      `!`            InferType   `_`
//   ImplTraitType  `impl` TypeBoundList
//   DynTraitType   `dyn`? TypeBoundList          (a bare trait object has no `dyn`)
//   FnPtrType      ForBinder? `unsafe`? Abi? `fn` ParamList RetType?
//                  ParamList: parenthesis group of Param (`#[a]`* (name `:`)? type) and
//                  VariadicParam (`#[a]`* (name `:`)? `...`), with commas
//   MacroType      Path `!` group
//   GroupType      invisible group: type
//   TypeBoundList  TypeBound (`+` TypeBound)* `+`?
//   TypeBound      Lifetime | UseBoundArgs | (`?` | ForBinder)? Path, or a parenthesis
//                  group holding the latter: `(?Sized)`, `(for<'a> Fn(&'a u8))`
//   UseBoundArgs   `use` `<` (Lifetime | ident)* `>`
//   RetType        `->` type
//   Abi            `extern` string-literal?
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
