// Paths: `a::b`, `::std::vec::Vec::<T>`, `<T as Trait>::f`, `Fn(A) -> B`.
#pragma once

#include <string>

#include "syntax/parse.h"

namespace vexil {

// How generic arguments are written in the context: expressions need the turbofish
// `::<`, types take `<` directly and `Fn(..) -> ..` sugar, module paths take none.
enum class PathStyle { Expr, Type, Mod };

// path := `::`? segment (`::` segment)*          -> Path
Result<NodeBox> parse_path(ParseStream& input, PathStyle style);
// A qualified self `<T>` or `<T as Trait>` followed by `::` segments: the caller
// receives a QualifiedSelf node and then the Path node of the rest.
Result<NodeBox> parse_qualified_self(ParseStream& input);
// generic-args := `::`? `<` (arg (`,` arg)* `,`?)? `>`   -> GenericArgList
Result<NodeBox> parse_generic_args(ParseStream& input);

// Text of a path: segment identifiers joined by "::", no leading `::`, no generic
// arguments. `::std::boxed::Box::<T>::pin` reads `std::boxed::Box::pin`.
std::string path_text(const Node& path);

}  // namespace vexil
