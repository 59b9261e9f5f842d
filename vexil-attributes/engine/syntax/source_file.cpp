// The parts of the grammar that only the tool and the tests use: whole source files
// (the plug-in parses an item and its arguments, never a file) and token parsers for
// keywords and literals. Built only with the tool's engine (tool_sources.txt), not
// into the plug-in.
#include "syntax/items.h"
#include "syntax/parse.h"

namespace vexil {

Result<NodeBox> parse_file(const TokenStream& tokens, Span scope) {
    return parse_whole<NodeBox>(tokens, scope, [](ParseStream& input) { return parse_source_file(input); });
}

Result<TokenTree> parse_keyword(ParseStream& input, std::string_view word) {
    if (!input.peek_keyword(word)) return input.error(concat("expected `", word, "`"));
    return input.bump();
}

Result<TokenTree> parse_string_literal(ParseStream& input) {
    if (!input.peek_string_literal()) return input.error("expected string literal");
    return input.bump();
}

Result<TokenTree> parse_integer_literal(ParseStream& input) {
    if (!input.peek_integer_literal()) return input.error("expected integer literal");
    return input.bump();
}

}  // namespace vexil
