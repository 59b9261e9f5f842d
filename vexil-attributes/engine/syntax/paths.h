// Paths: `a::b`, `::std::vec::Vec::<T>`, `<T as Trait>::f`, `Fn(A) -> B`.
//
// The shapes of the nodes (their children, in order) are declared in node_kinds.def.
#pragma once

#include "syntax/parse.h"
#include "tokens/text.h"

namespace vexil {

// How generic arguments are written in the context: expressions need the turbofish
// `::<`, types take `<` directly and `Fn(..) -> ..` sugar, module paths take none.
enum class PathStyle { Expr, Type, Mod };

// path := `::`? segment (`::` segment)*          -> Path
// In the Mod style a `::` that is not followed by a segment is left unread (`a::{b}`,
// `a::*` of use trees); in the other styles it must be.
Result<NodeBox> parse_path(ParseStream& input, PathStyle style);
// A qualified self `<T>` or `<T as Trait>` followed by `::` segments: the caller
// receives a QualifiedSelf node and then the Path node of the rest.
Result<NodeBox> parse_qualified_self(ParseStream& input);
// qpath := qualified-self? path: appends the optional QualifiedSelf and the Path to
// `into` (a PathType, PathExpr, PathPat ...). After a qualified self, `::` must follow.
Status parse_qualified_path(ParseStream& input, PathStyle style, Node& into);
// generic-args := `::`? `<` (arg (`,` arg)* `,`?)? `>`   -> GenericArgList
Result<NodeBox> parse_generic_args(ParseStream& input);
// const-arg := block | literal | `-` literal | `true` | `false` | path: the value of a
// const generic argument or of a const parameter's default, as an expression node.
Result<NodeBox> parse_const_arg_expr(ParseStream& input);
// Whether a path starts here: `::`, `<` (a qualified path) or a segment identifier.
bool peek_path_start(const ParseStream& input, size_t n = 0);
// Whether the n-th tree ahead is an identifier that may name a path segment: any
// non-reserved identifier, and `self`, `Self`, `super`, `crate`.
bool peek_path_segment_ident(const ParseStream& input, size_t n = 0);

// A Path's segments and text are read through its view (syntax/ast.h).

}  // namespace vexil
