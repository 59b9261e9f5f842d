// Types.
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

}  // namespace vexil
