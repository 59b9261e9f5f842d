#include "expand/body.h"

#include "quote/quote.h"

namespace vexil {

namespace {

TokenStream event(const TokenStream& target, const EventTokens& ev, std::string_view field, std::string_view value) {
    static const Template tmpl = Template::parse(R"(
        ::vexil::event!(target: #target, #level, #field = #sigil #value)
    )");
    return tmpl.expand(Span::call_site(), {{"target", target},
                                           {"level", ev.level},
                                           {"field", Value::ident(field)},
                                           {"sigil", TokenTree::punct(ev.display ? '%' : '?', Spacing::Alone, Span::call_site())},
                                           {"value", Value::ident(value)}});
}

TokenStream sync_span_statements(const BodyParts& p) {
    static const Template tmpl = Template::parse(R"(
        let __vexil_attr_span;
        let __vexil_attr_guard;
        if ::vexil::level_enabled!(#level) || ::vexil::if_log_enabled!(#level, { true } else { false }) {
            __vexil_attr_span = #span;
            #follows_from
            __vexil_attr_guard = __vexil_attr_span.enter();
        }
    )");
    return tmpl.expand(Span::call_site(), {{"level", p.span_level}, {"span", p.span_expr}, {"follows_from", p.follows_from}});
}

TokenStream sync_body(const BodyParts& p, const std::optional<TokenStream>& err, const std::optional<TokenStream>& ret) {
    TokenStream stmts = sync_span_statements(p);
    if (!err && !ret) {
        static const Template none = Template::parse(R"(
            #[allow(clippy::suspicious_else_formatting)]
            {
                #stmts
                #[warn(clippy::suspicious_else_formatting)]
                #block
            }
        )");
        return none.expand(p.block_span, {{"stmts", stmts}, {"block", p.block}});
    }
    if (!err) {
        static const Template ret_only = Template::parse(R"(
            #stmts
            #[allow(clippy::redundant_closure_call)]
            let x = (move || #block)();
            #ret_event;
            x
        )");
        return ret_only.expand(p.block_span, {{"stmts", stmts}, {"block", p.block}, {"ret_event", *ret}});
    }
    if (!ret) {
        static const Template err_only = Template::parse(R"(
            #stmts
            #[allow(clippy::redundant_closure_call)]
            match (move || #block)() {
                #[allow(clippy::unit_arg)]
                Ok(x) => Ok(x),
                Err(e) => {
                    #err_event;
                    Err(e)
                }
            }
        )");
        return err_only.expand(p.block_span, {{"stmts", stmts}, {"block", p.block}, {"err_event", *err}});
    }
    static const Template both = Template::parse(R"(
        #stmts
        #[allow(clippy::redundant_closure_call)]
        match (move || #block)() {
            #[allow(clippy::unit_arg)]
            Ok(x) => {
                #ret_event;
                Ok(x)
            },
            Err(e) => {
                #err_event;
                Err(e)
            }
        }
    )");
    return both.expand(p.block_span, {{"stmts", stmts}, {"block", p.block}, {"ret_event", *ret}, {"err_event", *err}});
}

TokenStream async_future(const BodyParts& p, const std::optional<TokenStream>& err, const std::optional<TokenStream>& ret) {
    if (!err && !ret) {
        static const Template none = Template::parse("async move #block");
        return none.expand(p.block_span, {{"block", p.block}});
    }
    if (!err) {
        static const Template ret_only = Template::parse(R"(
            async move {
                let x = async move #block.await;
                #ret_event;
                x
            }
        )");
        return ret_only.expand(p.block_span, {{"block", p.block}, {"ret_event", *ret}});
    }
    if (!ret) {
        static const Template err_only = Template::parse(R"(
            async move {
                match async move #block.await {
                    #[allow(clippy::unit_arg)]
                    Ok(x) => Ok(x),
                    Err(e) => {
                        #err_event;
                        Err(e)
                    }
                }
            }
        )");
        return err_only.expand(p.block_span, {{"block", p.block}, {"err_event", *err}});
    }
    static const Template both = Template::parse(R"(
        async move {
            let __match_scrutinee = async move #block.await;
            match __match_scrutinee {
                #[allow(clippy::unit_arg)]
                Ok(x) => {
                    #ret_event;
                    Ok(x)
                },
                Err(e) => {
                    #err_event;
                    Err(e)
                }
            }
        }
    )");
    return both.expand(p.block_span, {{"block", p.block}, {"ret_event", *ret}, {"err_event", *err}});
}

TokenStream async_body(const BodyParts& p, const std::optional<TokenStream>& err, const std::optional<TokenStream>& ret) {
    static const Template tmpl = Template::parse(R"(
        let __vexil_attr_span = #span;
        let __vexil_instrument_future = #future;
        if !__vexil_attr_span.is_disabled() {
            #follows_from
            ::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await
        } else {
            __vexil_instrument_future.await
        }
    )");
    return tmpl.expand(Span::call_site(), {{"span", p.span_expr},
                                           {"future", async_future(p, err, ret)},
                                           {"follows_from", p.follows_from}});
}

}  // namespace

TokenStream gen_body(const BodyParts& p) {
    // Built in this order: error event, then return event.
    std::optional<TokenStream> err, ret;
    if (p.err_event) err = event(p.target, *p.err_event, "error", "e");
    if (p.ret_event) ret = event(p.target, *p.ret_event, "return", "x");
    return p.is_async_body ? async_body(p, err, ret) : sync_body(p, err, ret);
}

}  // namespace vexil
