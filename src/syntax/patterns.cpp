// Placeholder definitions until the patterns grammar lands; replace them.
#include "syntax/patterns.h"

namespace vexil {

Result<NodeBox> parse_pattern(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_pattern_no_top_alt(ParseStream& input) {
    return input.error("not yet supported");
}

}  // namespace vexil
