// Syntax errors as output: tokens that make the compiler report each message at its
// place, `::core::compile_error!{"message"}` once per message.
#pragma once

#include "tokens/error.h"
#include "tokens/token.h"

namespace vexil {

// The path and `!` take the message's start span, the brace group and the string
// literal inside it take its end span.
void append_compile_error(TokenStreamBuilder& out, const SyntaxError& error);
TokenStream to_compile_error(const SyntaxError& error);

}  // namespace vexil
