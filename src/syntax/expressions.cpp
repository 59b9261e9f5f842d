// Placeholder definitions until the expressions grammar lands; replace them.
#include "syntax/expressions.h"

namespace vexil {

Result<NodeBox> parse_expr(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_expr_no_struct(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_block(ParseStream& input) {
    return input.error("not yet supported");
}

bool is_block_like(const Node&) {
    return false;
}

}  // namespace vexil
