// Placeholder definitions until the items grammar lands; replace them.
#include "syntax/items.h"

namespace vexil {

Result<NodeBox> parse_item(ParseStream& input) {
    return input.error("not yet supported");
}

bool peek_item_start(const ParseStream&) {
    return false;
}

Result<NodeBox> parse_fn_item(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_signature(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_source_file(ParseStream& input) {
    return input.error("not yet supported");
}

Result<NodeBox> parse_file(const TokenStream& tokens) {
    // The stream is a local built over the caller's tokens, while the parsers above advance one
    // that the caller passes in, so whatever this function returns must not point back into
    // `input`.
    ParseStream input(tokens);
    return input.error("not yet supported");
}

}  // namespace vexil
