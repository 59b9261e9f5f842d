// Re-emission of the annotated function around its instrumented body.
#include "expand/gen.h"
#include "expand/early_exits.h"
#include "expand/impl_trait.h"
#include "quote/quote.h"

namespace vexil {

namespace {

const SourceTemplate fake_return_template("fake-return shim", R"(
    #[allow(
        unknown_lints,
        unreachable_code,
        clippy::diverging_sub_expression,
        clippy::empty_loop,
        clippy::let_unit_value,
        clippy::let_with_type_underscore,
        clippy::needless_return,
        clippy::unreachable
    )]
    if false {
        let __vexil_attr_fake_return: #ty = loop {};
        #leave __vexil_attr_fake_return;
    }
)");

const SourceTemplate shim_return_template("the shim's return", "return");

// A statement that never runs and returns a value of the declared type, so the body
// keeps inferring its return type as it did before it was wrapped. Every generated
// token takes `shim_span`; the type keeps its own spans.
TokenStream fake_return_shim(const TokenStream& type, Span shim_span, bool in_labelled_block) {
    // A body that runs in the block labelled `'__vexil_body`, whose value is the
    // function's (see body.cpp), is left by `break`, so that the label always has a use.
    if (in_labelled_block) {
        Span span = shim_span.resolved_at_call_site();
        return fake_return_template.expand(span, {{"ty", type}, {"leave", leave_body(span)}});
    }
    return fake_return_template.expand(shim_span, {{"ty", type}, {"leave", shim_return_template.expand(shim_span)}});
}

bool mentions_impl(const TokenStream& tokens) noexcept {
    if (tokens.empty()) return false;
    const TokenBuffer& buffer = *tokens.buffer().get();
    for (uint32_t i = tokens.begin_index(); i < tokens.end_index(); ++i) {
        const TokenEntry& e = buffer.entries[i];
        if (e.kind == TokenKind::Ident && e.text_len == 4 && buffer.text_of(e) == "impl") return true;
    }
    return false;
}

TokenStream shim_for(ast::Signature signature, bool in_labelled_block) {
    if (ast::Type written = signature.ret().ty()) {
        // A `$ret:ty` fragment: its type and the span of the type it holds.
        ast::Type ret = ast::see_through(written);
        // `!` may be written as a return type on stable Rust but not as the type of a
        // binding; the fake value then takes `_`, which the `loop {}` infers as `!`.
        if (ret.as<ast::NeverType>()) {
            TokenStreamBuilder infer;
            infer.ident("_", ret.span());
            return fake_return_shim(infer.finish(), ret.span(), in_labelled_block);
        }
        // Only a type that says `impl` is copied to have its `impl Trait`s erased.
        TokenStream type = to_tokens(written.syntax());
        if (mentions_impl(type)) type = to_tokens(*erase_impl_trait(written.syntax()));
        return fake_return_shim(type, ret.span(), in_labelled_block);
    }
    TokenStreamBuilder unit;
    unit.group(Delimiter::Parenthesis, TokenStream(), Span::call_site());
    const TokenTree* name = signature.name();
    return fake_return_shim(unit.finish(), name ? see_through(*name).span() : Span::call_site(), in_labelled_block);
}

const SourceTemplate shim_and_body("shim and body", "{ #shim { #body } }");

}  // namespace

TokenStream gen_function(const MaybeItemFnView& fn, attr::InstrumentArgs&& args, StringView function_name,
                         ast::PathType concrete_self_type) {
    TokenStream warnings = args.warnings();

    bool is_async = fn.signature.async_token() != nullptr;
    if (never_returns(fn.signature)) {
        args.ret_args.reset();
        args.err_args.reset();
    }
    bool in_labelled_block = runs_in_labelled_block(fn.signature, args);
    TokenStream shim = shim_for(fn.signature, in_labelled_block);
    TokenStream block = shim_and_body.expand(Span::call_site(), {{"shim", shim}, {"body", fn.body_tokens}});

    TokenStreamBuilder out;
    if (!fn.head_tokens.empty()) {
        out.append(fn.head_tokens);
    } else {
        for (const NodeBox& attr : fn.outer_attributes) print(*attr, out);
        if (fn.visibility) print(fn.visibility.syntax(), out);
        if (fn.signature) print(fn.signature.syntax(), out);
    }
    const GroupInfo& braces = fn.body_braces;
    out.open_group(Delimiter::Brace, braces.span, braces.open, braces.close);
    for (const NodeBox& attr : fn.inner_attributes) print(*attr, out);
    out.append(warnings);
    // The instrumented body goes straight into the function: no copy of it.
    gen_block_into(out, block, Span::call_site(), fn.signature.param_list(), is_async,
                   std::move(args), function_name, concrete_self_type);
    out.close_group();
    return out.finish();
}

}  // namespace vexil
