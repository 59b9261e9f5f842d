// Re-emission of the annotated function around its instrumented body.
#include "expand/gen.h"
#include "expand/impl_trait.h"
#include "quote/quote.h"
#include "syntax/items.h"

namespace vexil {

const Node* signature_ret_type(const Node& signature) {
    const Node* ret = signature_ret(signature);
    if (!ret) return nullptr;
    return ret->child_if(is_type_kind);
}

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
        return __vexil_attr_fake_return;
    }
)");

// A statement that never runs and returns a value of the declared type, so the body
// keeps inferring its return type as it did before it was wrapped. Every generated
// token takes `shim_span`; the type keeps its own spans.
TokenStream fake_return_shim(const TokenStream& type, Span shim_span) {
    return fake_return_template.expand(shim_span, {{"ty", type}});
}

TokenStream shim_for(const Node& signature) {
    if (const Node* ret = signature_ret_type(signature)) {
        // `!` may be written as a return type on stable Rust but not as the type of a
        // binding; the fake value then takes `_`, which the `loop {}` infers as `!`.
        if (ret->kind == NodeKind::NeverType) {
            TokenStreamBuilder infer;
            infer.ident("_", ret->span());
            return fake_return_shim(infer.finish(), ret->span());
        }
        NodeBox erased = erase_impl_trait(*ret);
        return fake_return_shim(to_tokens(*erased), ret->span());
    }
    TokenStreamBuilder unit;
    unit.group(Delimiter::Parenthesis, TokenStream(), Span::call_site());
    const TokenTree* name = signature_name(signature);
    return fake_return_shim(unit.finish(), name ? name->span() : Span::call_site());
}

const SourceTemplate shim_and_body("shim and body", "{ #shim { #body } }");

}  // namespace

TokenStream gen_function(const MaybeItemFnView& fn, attr::InstrumentArgs args, std::string_view function_name,
                         const Node* concrete_self_type) {
    TokenStream warnings = args.warnings();

    TokenStream block = shim_and_body.expand(Span::call_site(), {{"shim", shim_for(fn.signature)}, {"body", fn.body_tokens}});

    static const Node empty_params(NodeKind::ParamList);
    const Node* params = signature_param_list(fn.signature);
    TokenStream body = gen_block(block, Span::call_site(), params ? *params : empty_params,
                                 signature_is_async(fn.signature), std::move(args), function_name,
                                 concrete_self_type);

    TokenStreamBuilder out;
    for (const NodeBox& attr : fn.outer_attributes) print(*attr, out);
    print(fn.visibility, out);
    print(fn.signature, out);
    const GroupInfo& braces = fn.body_braces;
    out.open_group(Delimiter::Brace, braces.span, braces.open, braces.close);
    for (const NodeBox& attr : fn.inner_attributes) print(*attr, out);
    out.append(warnings);
    out.append(body);
    out.close_group();
    return out.finish();
}

}  // namespace vexil
