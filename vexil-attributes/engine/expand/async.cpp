#include "expand/async.h"

#include <utility>

#include "expand/gen.h"
#include "expand/maybe_item_fn.h"
#include "expand/renamer.h"
#include "quote/quote.h"
#include "tokens/text.h"

namespace vexil {

namespace {

struct Call {
    ast::CallExpr call;
    ast::Path callee_path;
    ast::ViewList<ast::Expr> args;
};

// A call whose callee is a path expression (either maybe a macro's fragment); an
// empty callee path when `expr` is not one.
Call as_path_call(ast::Expr expr) {
    ast::CallExpr call = ast::see_through(expr).as<ast::CallExpr>();
    ast::Path path = ast::see_through(call.callee()).as<ast::PathExpr>().path();
    if (!path) return {};
    return Call{call, path, call.arg_list().args()};
}

bool is_async_block(ast::Expr expr) { return expr.as<ast::BlockExpr>().async_token() != nullptr; }

bool ends_with(StringView text, StringView suffix) noexcept {
    // The size test must come first, or the subtraction would wrap around for a short text. For
    // "std::boxed::Box::pin" the sizes are 20 and 8, so the part from index 12 is compared.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The first inner `async fn` named `name` declared among the body's own statements,
// with its statement; empty views when there is none.
struct InnerAsyncFn {
    ast::Stmt stmt;
    ast::Fn fn;
};
InnerAsyncFn inner_async_fn_named(const ast::ViewList<ast::Stmt>& stmts, StringView name) {
    for (ast::Stmt stmt : stmts) {
        ast::Fn fn = ast::see_through(stmt).as<ast::ItemStmt>().item().as<ast::Fn>();
        // Statements that are not functions also leave here, since their empty signature has no
        // `async` token.
        if (!fn.signature().async_token()) continue;
        const TokenTree* fn_name = fn.signature().name();
        if (fn_name && see_through(*fn_name).text() == name) return {stmt, fn};
    }
    return {};
}

// The type of the first parameter binding `_self` (through one reference), when it
// is a path type: the implementing type of the desugared method.
NodeBox concrete_self_type_of(ast::Fn inner_fn) {
    for (ast::Param param : inner_fn.signature().param_list().params()) {
        ast::IdentPat pat = ast::see_through(param.pattern()).as<ast::IdentPat>();
        ast::Type ty = ast::see_through(param.ty());
        if (!pat || !ty || pat.subpattern()) continue;
        const TokenTree* name = pat.name();
        if (!name || see_through(*name).text() != "_self") continue;
        // One reference is removed, so `_self: &Foo` gives `Foo`. With `&&Foo` a reference is
        // left, which is no path type, and the search moves on to the next parameter.
        if (ast::RefType ref = ty.as<ast::RefType>()) ty = ast::see_through(ref.referent());
        if (ast::PathType path_type = ty.as<ast::PathType>()) return deep_copy(path_type.syntax());
    }
    return {};
}

}  // namespace

AsyncInfo AsyncInfo::from_fn(ast::Fn fn_item) {
    ast::Signature sig = fn_item.signature();
    ast::Block body = fn_item.body();
    if (!sig || !body || sig.async_token()) return {};
    ast::ViewList<ast::Stmt> stmts = body.stmts();

    // Only the value of the body is the future: a future built in a statement that
    // ends in `;`, or that other statements follow, is dropped there, and the body is
    // an ordinary one. Statements and expressions may be macro fragments.
    ast::Expr tail = ast::see_through(body.tail_expr());
    if (!tail) return {};
    ast::Stmt replaced = stmts.back();

    if (is_async_block(tail))
        return AsyncInfo{fn_item, replaced, {ast::Fn(), tail.as<ast::BlockExpr>(), ast::CallExpr()}, {}};

    Call call = as_path_call(tail);
    if (!call.callee_path || !ends_with(path_to_string(call.callee_path), "Box::pin") || call.args.empty())
        return {};
    ast::Expr first = ast::see_through(call.args.front());
    if (is_async_block(first))
        return AsyncInfo{fn_item, replaced, {ast::Fn(), first.as<ast::BlockExpr>(), call.call}, {}};

    Call inner_call = as_path_call(first);
    if (!inner_call.callee_path) return {};
    InnerAsyncFn inner = inner_async_fn_named(stmts, path_to_string(inner_call.callee_path));
    if (!inner.fn) return {};
    return AsyncInfo{fn_item, inner.stmt, {inner.fn, ast::BlockExpr(), ast::CallExpr()},
                     concrete_self_type_of(inner.fn)};
}

namespace {

// `#callee` is the user's call up to its argument list (its attributes and callee,
// say `MyBox::pin`), `#further_args` what followed the block in that list: the call is
// the one the user wrote, with only the block instrumented.
const SourceTemplate boxed_future("boxed future", "#callee(#attrs async move { #body } #further_args)");
const SourceTemplate bare_future("bare future", "#attrs async move { #body }");

// The tokens of `call` in front of its argument list, and those of the list after its
// first argument (the separating comma included), each as written.
struct CallAroundFirstArg {
    TokenStream callee;
    TokenStream further_args;
};
CallAroundFirstArg call_around_first_arg(ast::CallExpr call) {
    TokenStreamBuilder callee, further_args;
    const Node* arg_list = call.arg_list().node();
    for (const Element& e : call.syntax().children) {
        if (e.is_token()) {
            callee.append(e.token());
            continue;
        }
        if (&e.node() != arg_list) {
            print(e.node(), callee);
            continue;
        }
        bool first_arg_seen = false;
        for (const Element& arg : arg_list->children) {
            if (!first_arg_seen && arg.is_node() && is_expr_kind(arg.node().kind)) {
                first_arg_seen = true;
            } else if (first_arg_seen) {
                if (arg.is_token())
                    further_args.append(arg.token());
                else
                    print(arg.node(), further_args);
            }
        }
        break;
    }
    return {callee.finish(), further_args.finish()};
}

TokenStream instrumented_async_block(const AsyncBodyForm& form, ast::Signature outer_sig,
                                     attr::InstrumentArgs&& args, StringView function_name) {
    ast::BlockExpr block_expr = form.async_block;
    ast::Block block = block_expr.block();
    TokenStream body = gen_block(block ? to_tokens(block.syntax()) : TokenStream(),
                                 block ? block.span() : Span::call_site(), outer_sig.param_list(),
                                 /*is_async_body=*/true, std::move(args), function_name, ast::PathType());
    TokenStreamBuilder attrs_out;
    for (ast::Attr attr : block_expr.attrs()) print(attr.syntax(), attrs_out);
    TokenStream attrs = attrs_out.finish();

    if (!form.boxed()) return bare_future.expand(Span::call_site(), {{"attrs", attrs}, {"body", body}});
    CallAroundFirstArg call = call_around_first_arg(form.pin_call);
    return boxed_future.expand(Span::call_site(), {{"callee", call.callee},
                                                   {"attrs", attrs},
                                                   {"body", body},
                                                   {"further_args", call.further_args}});
}

TokenStream instrumented_inner_fn(const AsyncBodyForm& form, attr::InstrumentArgs&& args,
                                  StringView function_name, ast::PathType concrete_self_type) {
    // The form holds only a view into the outer function's tree, while MaybeItemFn::from takes
    // over a node, hence the copy.
    MaybeItemFn inner = MaybeItemFn::from(deep_copy(form.inner_fn.syntax()));
    return gen_function(inner.as_ref(), std::move(args), function_name, concrete_self_type);
}

}  // namespace

TokenStream gen_async(const AsyncInfo& info, attr::InstrumentArgs&& args, StringView function_name) {
    ast::Fn outer = info.outer_fn;
    ast::Block body = outer.body();
    ast::ViewList<ast::Stmt> stmts = body.stmts();

    size_t found = 0;
    while (found < stmts.size() && !structurally_equal(stmts[found].syntax(), info.replaced_stmt.syntax())) ++found;

    TokenStream replacement;
    if (info.form.is_async_block())
        replacement = instrumented_async_block(info.form, outer.signature(), std::move(args), function_name);
    else
        replacement = instrumented_inner_fn(info.form, std::move(args), function_name,
                                            ast::PathType::cast(info.concrete_self_type.get()));

    TokenStreamBuilder out;
    // Only the head is printed from the children, in their order; the body is left out because it
    // is rebuilt statement by statement below.
    for (ast::AstNode child : outer.children())
        if (ast::Attr::cast(child) || ast::Visibility::cast(child) || ast::Signature::cast(child))
            print(child.syntax(), out);
    out.open_group(Delimiter::Brace, Span::call_site());
    // Rust accepts inner attributes only at the start of a block, so they go before the first
    // statement.
    for (ast::Attr attr : body.inner_attrs()) print(attr.syntax(), out);
    for (size_t i = 0; i < stmts.size(); ++i) {
        // The replaced statement is the tail expression or an item: it has no `;`.
        if (i == found)
            out.append(replacement);
        else
            print(stmts[i].syntax(), out);
    }
    out.close_group();
    return out.finish();
}

}  // namespace vexil
