// Placeholder definitions until the generics grammar lands; replace them.
#include "syntax/generics.h"

namespace vexil {

Result<NodeBox> parse_opt_generic_params(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_opt_where_clause(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_lifetime(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_opt_for_binder(ParseStream& input) {
    return input.error("not yet supported");
}

}  // namespace vexil
