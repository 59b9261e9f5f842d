// Placeholder definitions until the attributes grammar lands; replace them.
#include "syntax/attributes.h"

namespace vexil {

Status parse_outer_attrs(ParseStream& input, Node&) {
    return input.error("not yet supported");
}

Status parse_inner_attrs(ParseStream& input, Node&) {
    return input.error("not yet supported");
}

bool is_inner_attr(const Node&) {
    return false;
}

Result<NodeBox> parse_visibility(ParseStream& input) {
    return input.error("not yet supported");
}

}  // namespace vexil
