// Functions produced by an asynchronous-trait-method desugaring: the body only builds
// and returns a future, its tail expression (an async block, bare or in `Box::pin(...)`,
// or `Box::pin` of a call of an inner `async fn`). They are instrumented through that
// future, not themselves.
#pragma once

#include "attr/instrument_args.h"
#include "syntax/ast.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil {

// Either an inner function or an async block: exactly one of `inner_fn` and
// `async_block` is set.
struct AsyncBodyForm {
    ast::Fn inner_fn;            // the inner `async fn` item
    ast::BlockExpr async_block;  // the async block expression
    ast::CallExpr pin_call;      // the `...Box::pin(...)` call whose first argument is the block

    bool is_async_block() const { return bool(async_block); }
    bool boxed() const { return bool(pin_call); }
};

// What detection found. Borrows from the function item; must not outlive it.
struct AsyncInfo {
    ast::Fn outer_fn;
    ast::Stmt replaced_stmt;  // the statement the rewrite replaces
    AsyncBodyForm form;
    NodeBox concrete_self_type;  // a path type standing for `Self`, inner functions only

    // False (every view empty) when `fn_item` is not such a desugaring.
    static AsyncInfo from_fn(ast::Fn fn_item);
    explicit operator bool() const { return bool(outer_fn); }
};

// The outer function as written, with the future (or the inner function) instrumented.
TokenStream gen_async(const AsyncInfo& info, attr::InstrumentArgs&& args, StringView function_name);

}  // namespace vexil
