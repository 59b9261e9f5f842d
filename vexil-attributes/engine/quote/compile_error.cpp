#include "quote/compile_error.h"

#include "tokens/literal.h"

namespace vexil {

// Written token by token rather than as a template: a template that failed would
// report through this very function.
void append_compile_error(TokenStreamBuilder& out, const SyntaxError& error) {
    for (const ErrorMessage& message : error.messages) {
        out.puncts("::", message.start);
        out.ident("core", message.start);
        out.puncts("::", message.start);
        out.ident("compile_error", message.start);
        out.punct('!', Spacing::Alone, message.start);
        out.open_group(Delimiter::Brace, message.end);
        out.literal(make_string_literal(message.text), message.end);
        out.close_group();
    }
}

TokenStream to_compile_error(const SyntaxError& error) {
    TokenStreamBuilder out;
    append_compile_error(out, error);
    return out.finish();
}

}  // namespace vexil
