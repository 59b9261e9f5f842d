#include "expand/async.h"

#include <vector>

#include "expand/gen.h"
#include "expand/renamer.h"
#include "expand/maybe_item_fn.h"
#include "quote/quote.h"
#include "syntax/expressions.h"
#include "syntax/items.h"
#include "syntax/statements.h"

namespace vexil {

namespace {

const Node* body_of(const Node& fn_item) { return fn_body(fn_item); }

struct Call {
    const Node* callee_path;
    std::vector<const Node*> args;
};

// A call whose callee is a path expression.
std::optional<Call> as_path_call(const Node& expr) {
    if (expr.kind != NodeKind::CallExpr) return std::nullopt;
    const Node* callee = call_callee(expr);
    const Node* path = callee ? path_expr_path(*callee) : nullptr;
    if (!path) return std::nullopt;
    return Call{path, call_args(expr)};
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The inner `async fn`s declared among the body's own statements, in order.
std::vector<const Node*> inner_async_fns(const std::vector<const Node*>& stmts) {
    std::vector<const Node*> out;
    for (const Node* stmt : stmts) {
        if (stmt_kind(*stmt) != StmtKind::Item) continue;
        const Node* fn = stmt_item(*stmt);
        const Node* sig = fn && fn->kind == NodeKind::Fn ? fn_signature(*fn) : nullptr;
        if (sig && signature_is_async(*sig)) out.push_back(stmt);
    }
    return out;
}

// The type of the first parameter binding `_self` (through one reference), when it
// is a path type: the implementing type of the desugared method.
NodeBox concrete_self_type_of(const Node& inner_fn) {
    const Node* sig = inner_fn.child(NodeKind::Signature);
    const Node* params = sig ? signature_param_list(*sig) : nullptr;
    if (!params) return {};
    for (const Element& e : params->children) {
        if (!e.is_node() || e.node().kind != NodeKind::Param) continue;
        const Node& param = e.node();
        const Node* pat = param.child_if(is_pat_kind);
        const Node* ty = param.child_if(is_type_kind);
        if (!pat || !ty || pat->kind != NodeKind::IdentPat || pat->child_if(is_pat_kind)) continue;
        const TokenTree* name = pat->name_token();
        if (!name || name->text() != "_self") continue;
        const Node* t = ty;
        if (t->kind == NodeKind::RefType) t = t->child_if(is_type_kind);
        if (t && t->kind == NodeKind::PathType) return deep_copy(*t);
    }
    return {};
}

}  // namespace

std::optional<AsyncInfo> AsyncInfo::from_fn(const Node& fn_item) {
    const Node* sig = fn_item.child(NodeKind::Signature);
    const Node* body = body_of(fn_item);
    if (!sig || !body || signature_is_async(*sig)) return std::nullopt;
    std::vector<const Node*> stmts = block_stmts(*body);

    // The last expression statement, passing over `let`s, items and macro statements.
    const Node* tail_stmt = nullptr;
    for (auto it = stmts.rbegin(); it != stmts.rend() && !tail_stmt; ++it)
        if (stmt_kind(**it) == StmtKind::Expr) tail_stmt = *it;
    const Node* tail = tail_stmt ? stmt_expr(*tail_stmt) : nullptr;
    if (!tail) return std::nullopt;

    if (is_async_block(*tail))
        return AsyncInfo{&fn_item, tail_stmt, {AsyncBodyForm::AsyncBlock{tail, false}}, {}};

    std::optional<Call> call = as_path_call(*tail);
    if (!call || !ends_with(path_to_string(*call->callee_path), "Box::pin") || call->args.empty())
        return std::nullopt;
    const Node& first = *call->args.front();
    if (is_async_block(first))
        return AsyncInfo{&fn_item, tail_stmt, {AsyncBodyForm::AsyncBlock{&first, true}}, {}};

    std::optional<Call> inner_call = as_path_call(first);
    if (!inner_call) return std::nullopt;
    std::string wanted = path_to_string(*inner_call->callee_path);
    for (const Node* stmt : inner_async_fns(stmts)) {
        const Node* fn = stmt_item(*stmt);
        const TokenTree* name = signature_name(*fn_signature(*fn));
        if (!name || name->text() != wanted) continue;
        return AsyncInfo{&fn_item, stmt, {AsyncBodyForm::InnerFunction{fn}}, concrete_self_type_of(*fn)};
    }
    return std::nullopt;
}

namespace {

const SourceTemplate boxed_future("boxed future", "::std::boxed::Box::pin(#attrs async move { #body })");
const SourceTemplate bare_future("bare future", "#attrs async move { #body }");

TokenStream instrumented_async_block(const AsyncBodyForm::AsyncBlock& form, const Node& outer_sig,
                                     attr::InstrumentArgs args, std::string_view function_name) {
    const Node& block_expr = *form.async_block;
    const Node* block = block_expr_block(block_expr);
    static const Node empty_params(NodeKind::ParamList);
    const Node* params = signature_param_list(outer_sig);
    TokenStream body = gen_block(block ? to_tokens(*block) : TokenStream(), block ? block->span() : Span::call_site(),
                                 params ? *params : empty_params, /*is_async_body=*/true, std::move(args),
                                 function_name, nullptr);
    TokenStreamBuilder attrs;
    for (const Node* attr : expr_attrs(block_expr)) print(*attr, attrs);

    return (form.boxed ? boxed_future : bare_future).expand(Span::call_site(), {{"attrs", attrs.finish()}, {"body", body}});
}

TokenStream instrumented_inner_fn(const AsyncBodyForm::InnerFunction& form, attr::InstrumentArgs args,
                                  std::string_view function_name, const Node* concrete_self_type) {
    MaybeItemFn inner = MaybeItemFn::from(deep_copy(*form.inner_fn));
    return gen_function(inner.as_ref(), std::move(args), function_name, concrete_self_type);
}

}  // namespace

TokenStream gen_async(AsyncInfo info, attr::InstrumentArgs args, std::string_view function_name) {
    const Node& outer = *info.outer_fn;
    const Node& sig = *outer.child(NodeKind::Signature);
    const Node& body = *body_of(outer);
    std::vector<const Node*> stmts = block_stmts(body);

    size_t found = 0;
    while (found < stmts.size() && !structurally_equal(*stmts[found], *info.replaced_stmt)) ++found;

    TokenStream replacement;
    if (const auto* block = std::get_if<AsyncBodyForm::AsyncBlock>(&info.form.shape))
        replacement = instrumented_async_block(*block, sig, std::move(args), function_name);
    else
        replacement = instrumented_inner_fn(std::get<AsyncBodyForm::InnerFunction>(info.form.shape), std::move(args),
                                            function_name, info.concrete_self_type.get());

    TokenStreamBuilder out;
    for (const Element& e : outer.children) {
        if (!e.is_node()) continue;
        NodeKind k = e.node().kind;
        if (k == NodeKind::Attr || k == NodeKind::Visibility || k == NodeKind::Signature) print(e.node(), out);
    }
    out.open_group(Delimiter::Brace, Span::call_site());
    for (const Node* attr : block_inner_attrs(body)) print(*attr, out);
    for (size_t i = 0; i < stmts.size(); ++i) {
        // The replaced statement loses a trailing `;`: nothing follows the replacement.
        if (i == found)
            out.append(replacement);
        else
            print(*stmts[i], out);
    }
    out.close_group();
    return out.finish();
}

}  // namespace vexil
