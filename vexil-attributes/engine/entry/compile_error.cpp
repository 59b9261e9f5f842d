/*
 * Turns each message of a syntax error into a macro call that makes compilation fail with that
 * text, either appended to existing output or as a stream of its own.
 */
#include "entry/compile_error.h"

#include "quote/quote.h"
#include "tokens/literal.h"

namespace vexil {

void append_compile_error(TokenStreamBuilder& out, const SyntaxError& error) {
    static const Template invocation = Template::parse("::core::compile_error!");
    for (const ErrorMessage& message : error.messages()) {
        (void)invocation.expand_into(out, message.start, {});
        // A macro call in braces needs no `;` as an item, so several can follow one another.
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
