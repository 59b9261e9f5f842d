// Placeholder definitions until the statements grammar lands; replace them.
#include "syntax/statements.h"

namespace vexil {

Status parse_block_contents(ParseStream& input, Node&) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_stmt(ParseStream& input) {
    return input.error("not yet supported");
}

}  // namespace vexil
