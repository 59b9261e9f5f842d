// Code generation: the rebuilt function and its instrumented body. The generators
// consume the arguments they are given (custom field values are rewritten in place),
// by reference: a by-value record was moved and destroyed again at every call.
#pragma once

#include "attr/instrument_args.h"
#include "expand/maybe_item_fn.h"
#include "syntax/ast.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil {

// The statements of the instrumented body (no enclosing braces) for `block`, a token
// stream holding one brace group whose tokens placed around it take `block_span`.
// `params` is the signature's parameter list (empty when there is none).
// `concrete_self_type`, a path type standing for `Self`, is given only for the inner
// function of a desugared async method.
TokenStream gen_block(const TokenStream& block, Span block_span, ast::ParamList params, bool is_async_body,
                      attr::InstrumentArgs&& args, StringView function_name, ast::PathType concrete_self_type);
// The same, appended to `out`.
void gen_block_into(TokenStreamBuilder& out, const TokenStream& block, Span block_span, ast::ParamList params,
                    bool is_async_body, attr::InstrumentArgs&& args, StringView function_name,
                    ast::PathType concrete_self_type);

// The whole rebuilt function: attributes, visibility and signature as written, and a
// new body holding the inner attributes, the argument warnings and the instrumented
// body, behind a fake return that keeps the declared return type inferred as before.
TokenStream gen_function(const MaybeItemFnView& fn, attr::InstrumentArgs&& args, StringView function_name,
                         ast::PathType concrete_self_type);

}  // namespace vexil
