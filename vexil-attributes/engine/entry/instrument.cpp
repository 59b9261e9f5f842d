// The plug-in's one entry: parse the arguments, then read the item strictly (a whole
// function item, body included) and, only when that fails, leniently (its head, with
// the body kept as raw tokens). Every failure comes out as tokens that raise a
// compile error; the expansion itself never fails.
#include "entry/instrument.h"

#include <string>

#include "expand/async.h"
#include "expand/gen.h"
#include "entry/compile_error.h"
#include "expand/maybe_item_fn.h"
#include "quote/quote.h"
#include "syntax/ast.h"
#include "syntax/items.h"
#include "syntax/parse.h"

namespace vexil {

namespace {

TokenStream const_fn_refusal() {
    static const Template tmpl =
        Template::parse(R"(compile_error!("the `#[instrument]` attribute may not be used with `const fn`s"))");
    return tmpl.expand(Span::call_site());
}

std::string name_of(ast::Signature signature) {
    const TokenTree* name = signature.name();
    return name ? std::string(name->text()) : std::string();
}

}  // namespace

Result<TokenStream> instrument_precise(attr::InstrumentArgs args, const TokenStream& item) {
    std::string function_name;
    {
        // The whole item's tree, most of an expansion's memory for a large body, goes
        // with an arena of its own before a plain function's output is built. What
        // works on the tree works on a copy of the arguments made in that arena too.
        TreeArenaScope item_tree;
        VX_TRY(NodeBox fn_item, parse_whole<NodeBox>(item, Span::call_site(), parse_fn_item));
        ast::Fn fn_view = ast::Fn::cast(fn_item.get());
        ast::Signature signature = fn_view.signature();
        if (!signature) return SyntaxError(Span::call_site(), "expected `fn`");
        function_name = name_of(signature);
        if (signature.const_token()) return const_fn_refusal();
        if (std::optional<AsyncInfo> info = AsyncInfo::from_fn(fn_view))
            return gen_async(std::move(*info), attr::InstrumentArgs(args), function_name);
        ast::Block body = fn_view.body();
        if (!body || !body.inner_attrs().empty()) {
            MaybeItemFn fn = MaybeItemFn::from(std::move(fn_item));
            return gen_function(fn.as_ref(), attr::InstrumentArgs(args), function_name, ast::PathType());
        }
    }
    // A body without inner attributes needs no tree: the head is read again and the
    // body is the input's own tokens.
    VX_TRY(MaybeItemFn fn, MaybeItemFn::parse(item));
    return gen_function(fn.as_ref(), std::move(args), function_name, ast::PathType());
}

TokenStream instrument_speculative(attr::InstrumentArgs args, const TokenStream& item) {
    Result<MaybeItemFn> fn = MaybeItemFn::parse(item);
    if (!fn.ok()) {
        // A head nested too deeply to be read is no reason to lose the function (and
        // have every use of it fail too): it stays as written, with the error at the
        // deep token.
        if (fn.error().first_text() == ParseStream::nesting_message) {
            TokenStreamBuilder out;
            out.append(item);
            append_compile_error(out, fn.error());
            return out.finish();
        }
        return to_compile_error(fn.error());
    }
    std::string function_name = name_of(ast::Signature::cast(fn->signature.get()));
    return gen_function(fn->as_ref(), std::move(args), function_name, ast::PathType());
}

TokenStream instrument(const TokenStream& args, const TokenStream& item) {
    Result<attr::InstrumentArgs> parsed = attr::parse_instrument_args(args);
    if (!parsed.ok()) return to_compile_error(parsed.error());
    // The strict attempt works on copies; its error is dropped unread.
    Result<TokenStream> precise = instrument_precise(parsed.value(), item);
    if (precise.ok()) return std::move(precise).value();
    return instrument_speculative(std::move(parsed).value(), item);
}

}  // namespace vexil
