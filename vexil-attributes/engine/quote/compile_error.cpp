#include "quote/compile_error.h"

#include "tokens/literal.h"

namespace vexil {

// Written token by token rather than as a template: a template that failed would
// report through this very function. The spans are the message's places resolved at
// the call site, so that `::core` names the crate in a 2015 crate too.
void append_compile_error(TokenStreamBuilder& out, const SyntaxError& error) {
    for (const ErrorMessage& message : error.messages()) {
        Span start = message.start.resolved_at_call_site();
        Span end = message.end.resolved_at_call_site();
        out.puncts("::", start);
        out.ident("core", start);
        out.puncts("::", start);
        out.ident("compile_error", start);
        out.punct('!', Spacing::Alone, start);
        out.open_group(Delimiter::Brace, end);
        out.literal(make_string_literal(message.text), end);
        out.close_group();
    }
}

TokenStream to_compile_error(const SyntaxError& error) {
    TokenStreamBuilder out;
    append_compile_error(out, error);
    return out.finish();
}

}  // namespace vexil
