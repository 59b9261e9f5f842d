// The instrumented body around a function's block: the span statements, the result
// events, and one of eight shapes (synchronous or asynchronous; no event, a return
// event, an error event, or both).
#pragma once


#include "tokens/token.h"
#include "tokens/object_optional.h"

namespace vexil {

// One result event, ready to print: its level's tokens and whether the value is
// written with `%` (display) rather than `?` (debug).
struct EventTokens {
    TokenStream level;
    bool display = false;
};

struct BodyParts {
    TokenStream span_expr;     // `::vexil::span!(...)`, or a compile error in its place
    TokenStream follows_from;  // `for cause in ... { ... }`, possibly empty
    TokenStream span_level;    // the span level's tokens
    TokenStream target;        // the target tokens
    TokenStream block;         // the block to instrument (one brace group)
    Span block_span;           // span of the block tokens placed around it
    bool is_async_body = false;
    ObjectOptional<EventTokens> err_event;
    ObjectOptional<EventTokens> ret_event;
};

// Appends the statements of the instrumented body, without enclosing braces, to `out`.
void gen_body_into(TokenStreamBuilder& out, const BodyParts& parts);

}  // namespace vexil
