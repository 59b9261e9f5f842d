// Placeholder definitions until the paths grammar lands; replace them.
#include "syntax/paths.h"

namespace vexil {

Result<NodeBox> parse_path(ParseStream& input, PathStyle) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_qualified_self(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_generic_args(ParseStream& input) {
    return input.error("not yet supported");
}

std::string path_text(const Node&) {
    return {};
}

}  // namespace vexil
