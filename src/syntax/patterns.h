// Patterns.
#pragma once

#include "syntax/parse.h"

namespace vexil {

// pattern := `|`? pattern-no-top-alt (`|` pattern-no-top-alt)*
Result<NodeBox> parse_pattern(ParseStream& input);
// A single alternative (function and closure parameters).
Result<NodeBox> parse_pattern_no_top_alt(ParseStream& input);

}  // namespace vexil
