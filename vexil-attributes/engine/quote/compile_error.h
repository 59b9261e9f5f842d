// Errors as output: tokens that make the compiler report each message at its place,
// `::core::compile_error!{"message"}` once per message. Every error the engine raises
// comes out this way, its own internal faults included; only the two refusals whose
// tokens are fixed (`const fn`, a skipped parameter that does not exist) are written
// as their own templates.
#pragma once

#include "tokens/error.h"
#include "tokens/token.h"

namespace vexil {

// The path and `!` take the message's start span, the brace group and the string
// literal inside it take its end span, both resolved at the call site.
void append_compile_error(TokenStreamBuilder& out, const SyntaxError& error);
TokenStream to_compile_error(const SyntaxError& error);

}  // namespace vexil
