/*
 * Wraps a function's block in generated Rust that opens a span and records the requested result
 * events. gen_body_into first turns those events into tokens, then hands them as nullable pointers
 * to a synchronous or an asynchronous path, and each path uses the null pattern to pick one of
 * four templates. The pieces agree only by name: the event tokens mention `__vexil_x` or
 * `__vexil_e`, which the chosen template must bind around the spot where it splices the event.
 */
#include "expand/body.h"

#include <initializer_list>

#include "quote/quote.h"
#include "tokens/slice.h"

namespace vexil {

namespace {

// The slice borrows the braced list's backing array, which lives only until the end of the
// caller's full expression, so the bindings serve this one expansion.
void expand_into(TokenStreamBuilder& out, const SourceTemplate& t, Span span, std::initializer_list<Binding> bindings) {
    (void)t.expand_into(out, span, Slice<Binding>(bindings.begin(), bindings.size()));
}

// An error event shown with display in a synchronous body ends in `error = %*__vexil_e`; a debug
// return event in a future ends in `return = ?__vexil_x`. There is no trailing `;` here because
// the body templates write it after the event.
const SourceTemplate event_template("result event", R"(
    ::vexil::event!(target: #target, #level, #field = #sigil #value)
)");

// `value` is the recorded binding's tokens: `*__vexil_x` where the events see the
// result by reference.
TokenStream event(const TokenStream& target, const EventTokens& ev, StringView field, const TokenStream& value) {
    return event_template.expand(Span::call_site(),
                                 {{"target", target},
                                  {"level", ev.level},
                                  {"field", Value::ident(field)},
                                  {"sigil", TokenTree::punct(ev.display ? '%' : '?', Spacing::Alone, Span::call_site())},
                                  {"value", value}});
}

// Both variables are declared outside the `if` so that the guard lasts as long as the enclosing
// scope, not just the branch. Rust drops locals in reverse order, so the guard goes before the
// span it was entered from. When both level checks fail, the span expression is never evaluated.
const SourceTemplate sync_span_template("synchronous span statements", R"(
    let __vexil_attr_span;
    let __vexil_attr_guard;
    if ::vexil::level_enabled!(#level) || ::vexil::if_log_enabled!(#level, { true } else { false }) {
        __vexil_attr_span = #span;
        #follows_from
        __vexil_attr_guard = __vexil_attr_span.enter();
    }
)");

TokenStream sync_span_statements(const BodyParts& p) {
    return sync_span_template.expand(Span::call_site(),
                                     {{"level", p.span_level}, {"span", p.span_expr}, {"follows_from", p.follows_from}});
}

// This shape carries no label, so `return` and `?` in the block must still be in their original
// form; they leave the function directly, and the guard is dropped on the way. The `warn` turns
// the lint back on for the user's block after the `allow` around the generated statements.
const SourceTemplate sync_none("synchronous body", R"(
    #[allow(clippy::suspicious_else_formatting)]
    {
        #stmts
        #[warn(clippy::suspicious_else_formatting)]
        #block
    }
)");

// With events, the block runs as the function's own code (the caller's location and
// the parameters' drops are as without the attribute), labelled so that its early
// exits leave it with their value (see early_exits.h), and the events look at the
// value on its way out. `observe` is the tail, so the value infers as the function's
// result would; with `err`, `observe_result` also says when that is not a `Result`.
const SourceTemplate sync_ret_only("synchronous body with a return event", R"(
    #stmts
    ::vexil::__private::observe('__vexil_body: #block, |__vexil_x| {
        #ret_event;
    })
)");

// An `Ok` value matches nothing here and passes without an event.
const SourceTemplate sync_err_only("synchronous body with an error event", R"(
    #stmts
    ::vexil::__private::observe_result('__vexil_body: #block, |__vexil_result| {
        if let ::core::result::Result::Err(__vexil_e) = __vexil_result {
            #err_event;
        }
    })
)");

// Here `__vexil_x` is the payload of `Ok`, while in the return-only shape it is the whole value: a
// body yielding `Ok(5)` records `5` here and `Ok(5)` there.
const SourceTemplate sync_both("synchronous body with both events", R"(
    #stmts
    ::vexil::__private::observe_result('__vexil_body: #block, |__vexil_result| match __vexil_result {
        ::core::result::Result::Ok(__vexil_x) => {
            #ret_event;
        }
        ::core::result::Result::Err(__vexil_e) => {
            #err_event;
        }
    })
)");

// Each early return rules out one null pattern, so a pointer is dereferenced only where it is
// known to be set.
void sync_body(TokenStreamBuilder& out, const BodyParts& p, const TokenStream* err, const TokenStream* ret) {
    TokenStream stmts = sync_span_statements(p);
    if (!err && !ret) return expand_into(out, sync_none, p.block_span, {{"stmts", stmts}, {"block", p.block}});
    if (!err)
        return expand_into(out, sync_ret_only, p.block_span,
                           {{"stmts", stmts}, {"block", p.block}, {"ret_event", *ret}});
    if (!ret)
        return expand_into(out, sync_err_only, p.block_span,
                           {{"stmts", stmts}, {"block", p.block}, {"err_event", *err}});
    return expand_into(out, sync_both, p.block_span,
                       {{"stmts", stmts}, {"block", p.block}, {"ret_event", *ret}, {"err_event", *err}});
}

const SourceTemplate async_none("future", "async move #block");

// The block gets an async block of its own, so its `return` and `?` end only that inner future and
// their value still reaches the event. No label is needed, unlike in the synchronous shapes.
const SourceTemplate async_ret_only("future with a return event", R"(
    async move {
        let __vexil_x = async move #block.await;
        #ret_event;
        __vexil_x
    }
)");

// The event must come before `Err` is rebuilt, since rebuilding moves `__vexil_e`. The `allow`
// covers functions whose success type is `()`, where `Ok(__vexil_x)` passes a unit value.
const SourceTemplate async_err_only("future with an error event", R"(
    async move {
        match async move #block.await {
            #[allow(clippy::unit_arg)]
            ::core::result::Result::Ok(__vexil_x) => ::core::result::Result::Ok(__vexil_x),
            ::core::result::Result::Err(__vexil_e) => {
                #err_event;
                ::core::result::Result::Err(__vexil_e)
            }
        }
    }
)");

const SourceTemplate async_both("future with both events", R"(
    async move {
        let __vexil_result = async move #block.await;
        match __vexil_result {
            #[allow(clippy::unit_arg)]
            ::core::result::Result::Ok(__vexil_x) => {
                #ret_event;
                ::core::result::Result::Ok(__vexil_x)
            },
            ::core::result::Result::Err(__vexil_e) => {
                #err_event;
                ::core::result::Result::Err(__vexil_e)
            }
        }
    }
)");

TokenStream async_future(const BodyParts& p, const TokenStream* err, const TokenStream* ret) {
    if (!err && !ret) return async_none.expand(p.block_span, {{"block", p.block}});
    if (!err) return async_ret_only.expand(p.block_span, {{"block", p.block}, {"ret_event", *ret}});
    if (!ret) return async_err_only.expand(p.block_span, {{"block", p.block}, {"err_event", *err}});
    return async_both.expand(p.block_span, {{"block", p.block}, {"ret_event", *ret}, {"err_event", *err}});
}

// Building the future runs none of the block, as Rust futures do nothing until awaited. The
// follows-from statements precede `instrument` because that call takes the span by value. A
// disabled span leaves the future to be awaited directly, with the same output.
const SourceTemplate async_body_template("asynchronous body", R"(
    let __vexil_attr_span = #span;
    let __vexil_instrument_future = #future;
    if !__vexil_attr_span.is_disabled() {
        #follows_from
        ::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await
    } else {
        __vexil_instrument_future.await
    }
)");

void async_body(TokenStreamBuilder& out, const BodyParts& p, const TokenStream* err, const TokenStream* ret) {
    expand_into(out, async_body_template, Span::call_site(),
                {{"span", p.span_expr}, {"future", async_future(p, err, ret)}, {"follows_from", p.follows_from}});
}

const SourceTemplate by_value("a result binding", "__vexil_x");
const SourceTemplate by_value_error("an error binding", "__vexil_e");
const SourceTemplate by_reference("a result binding seen by reference", "*__vexil_x");
const SourceTemplate by_reference_error("an error binding seen by reference", "*__vexil_e");

}  // namespace

// For a synchronous body with an event, `p.block` must already have its early exits rewritten to
// break to `'__vexil_body`; otherwise they would leave the function past the event.
void gen_body_into(TokenStreamBuilder& out, const BodyParts& p) {
    // Built in this order: error event, then return event. A null pointer: an event
    // not asked for. The synchronous shapes show the events the result by reference.
    bool by_ref = !p.is_async_body;
    const SourceTemplate& ok_binding = by_ref ? by_reference : by_value;
    const SourceTemplate& err_binding = by_ref ? by_reference_error : by_value_error;
    TokenStream err_tokens, ret_tokens;
    if (p.err_event)
        err_tokens = event(p.target, *p.err_event, "error", err_binding.expand(Span::call_site()));
    if (p.ret_event)
        ret_tokens = event(p.target, *p.ret_event, "return", ok_binding.expand(Span::call_site()));
    // These point at the locals above, which outlive the call below; null, not an empty stream, is
    // what marks an event as absent.
    const TokenStream* err = p.err_event ? &err_tokens : nullptr;
    const TokenStream* ret = p.ret_event ? &ret_tokens : nullptr;
    if (p.is_async_body)
        async_body(out, p, err, ret);
    else
        sync_body(out, p, err, ret);
}

}  // namespace vexil
