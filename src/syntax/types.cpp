// Placeholder definitions until the types grammar lands; replace them.
#include "syntax/types.h"

namespace vexil {

Result<NodeBox> parse_type(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_type_no_bounds(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_type_bounds(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_opt_ret_type(ParseStream& input) {
    return input.error("not yet supported");
}

}  // namespace vexil
