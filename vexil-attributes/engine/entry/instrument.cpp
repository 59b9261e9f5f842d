// The plug-in's one entry: parse the arguments, then read the item strictly (a whole
// function item, body included) and, only when that fails, leniently (its head, with
// the body kept as raw tokens). The lenient read comes first, since it is cheap: when
// the strict one could not change the expansion, the body is never parsed. The
// arguments are parsed once and moved into the generator that runs. Every failure
// comes out as tokens that raise a compile error; the expansion itself never fails.
#include "entry/instrument.h"

#include "entry/instrument_internal.h"

#include <utility>

#include "entry/instrument_block.h"
#include "expand/async.h"
#include "expand/early_exits.h"
#include "expand/gen.h"
#include "expand/maybe_item_fn.h"
#include "quote/compile_error.h"
#include "quote/quote.h"
#include "syntax/ast.h"
#include "syntax/items.h"
#include "syntax/parse.h"
#include "tokens/edition.h"
#include "tokens/lexer.h"
#include "tokens/pod_vector.h"
#include "tokens/span.h"
#include "tokens/text.h"

namespace vexil {

namespace {

// The `;` makes the invocation an item where the function stood, in a module, an impl
// or a trait alike: without it the compiler also reports an item macro neither braced
// nor followed by `;`.
const SourceTemplate const_fn_refusal_template(
    "const fn refusal", R"(compile_error!("the `#[instrument]` attribute may not be used with `const fn`s");)");

TokenStream const_fn_refusal() {
    return const_fn_refusal_template.expand(Span::call_site());
}

// The text lives in the item's token buffer, which outlives the expansion.
StringView name_of(ast::Signature signature) {
    const TokenTree* name = signature.name();
    return name ? see_through(*name).text() : StringView();
}

// Whether the function returns an `impl Trait`, written so or through a fragment.
bool returns_impl_trait(ast::Signature signature) {
    ast::Type ret = signature.ret().ty();
    return ret && ast::see_through(ret).kind() == NodeKind::ImplTraitType;
}

// Whether a token of `tokens` (at any depth) is the one `is` picks.
template <class Is>
bool any_token(const TokenStream& tokens, Is is) noexcept {
    if (tokens.empty()) return false;
    const TokenBuffer& buffer = *tokens.buffer().get();
    for (uint32_t i = tokens.begin_index(); i < tokens.end_index(); ++i)
        if (is(buffer, buffer.entries[i])) return true;
    return false;
}

// `ret` on a function that returns a closure written as its body's tail, as an
// `impl Trait`: no closure can be recorded, and in the shape with events the closure
// would not get the parameter types the signature gives it, so that the compiler would
// report those ("type annotations needed") in place of the reason. Gives the refusal,
// at the closure; the function is instrumented without the return event.
ObjectOptional<SyntaxError> unrecordable_return(ast::Fn fn, const attr::InstrumentArgs& args) {
    if (!args.ret_args || fn.signature().async_token() || !returns_impl_trait(fn.signature())) return {};
    ast::Expr tail = ast::see_through(fn.body().tail_expr());
    if (!tail || tail.kind() != NodeKind::ClosureExpr) return {};
    bool display = args.ret_args->mode == attr::FormatMode::Display;
    return SyntaxError(tail.syntax().first_span().resolved_at_call_site(),
                       display ? "the return value cannot be recorded: a closure does not implement `Display`"
                               : "the return value cannot be recorded: a closure does not implement `Debug`");
}

// A function body as the decision whether the strict read matters reads it: its
// tokens, or the compiler's print of them, of which each question is asked as of a
// text. A print holds the text of every token, so that it answers yes wherever the
// tokens do (and sometimes where they do not: a word inside a literal).
class BodyView {
public:
    explicit BodyView(const TokenStream& tokens) : tokens_(&tokens) {}
    explicit BodyView(StringView printed) : printed_(printed) {}

    bool empty() const noexcept {
        if (tokens_) return tokens_->empty();
        return first_printed() == StringView::npos;
    }
    // A `?` or a `return`.
    bool may_exit_early() const noexcept {
        if (tokens_) return vexil::may_exit_early(*tokens_);
        return printed_.contains('?') || printed_.contains("return");
    }
    // A `|`, as a closure starts with.
    bool has_bar() const noexcept {
        if (tokens_)
            return any_token(*tokens_, [](const TokenBuffer&, const TokenEntry& e) { return e.kind == TokenKind::Punct && e.ch == '|'; });
        return printed_.contains('|');
    }
    bool has_async() const noexcept {
        if (tokens_)
            return any_token(*tokens_, [](const TokenBuffer& buffer, const TokenEntry& e) {
                return e.kind == TokenKind::Ident && buffer.text_of(e) == "async";
            });
        return printed_.contains("async");
    }
    // `#!` first; in a print also an inner doc comment (`//!`, `/*!`), which the compiler
    // prints as written.
    bool starts_with_inner_attribute() const noexcept {
        if (tokens_) {
            TokenStream::iterator first = tokens_->begin();
            if (first == tokens_->end() || !(*first).is_punct('#')) return false;
            ++first;
            return first != tokens_->end() && (*first).is_punct('!');
        }
        size_t at = first_printed();
        if (at == StringView::npos) return false;
        StringView rest = printed_.substr(at);
        return rest.starts_with("#") || rest.starts_with("//!") || rest.starts_with("/*!");
    }

private:
    // Where the print's first token starts: it has only ASCII whitespace outside its
    // literals and comments.
    size_t first_printed() const noexcept {
        for (size_t i = 0; i < printed_.size(); ++i) {
            char c = printed_[i];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return i;
        }
        return StringView::npos;
    }

    const TokenStream* tokens_ = nullptr;
    StringView printed_;
};

}  // namespace

namespace entry_detail {

Result<TokenStream> expand_strict(NodeBox&& fn_item, attr::InstrumentArgs& args) {
    ast::Fn fn_view = ast::Fn::cast(fn_item.get());
    ast::Signature signature = fn_view.signature();
    if (!signature) return SyntaxError(Span::call_site(), "expected `fn`");
    StringView function_name = name_of(signature);
    if (signature.const_token()) return const_fn_refusal();
    if (AsyncInfo info = AsyncInfo::from_fn(fn_view)) return gen_async(info, std::move(args), function_name);
    ObjectOptional<SyntaxError> refusal = unrecordable_return(fn_view, args);
    if (refusal) args.ret_args.reset();
    if (runs_in_labelled_block(signature, args))
        if (Node* body = fn_item->child(NodeKind::Block)) route_early_exits(*body);
    MaybeItemFn fn = MaybeItemFn::from(std::move(fn_item));
    TokenStream out = gen_function(fn.as_ref(), std::move(args), function_name, ast::PathType());
    if (!refusal) return out;
    TokenStreamBuilder with_refusal;
    with_refusal.append(out);
    append_compile_error(with_refusal, *refusal);
    return with_refusal.finish();
}

TokenStream expand_lenient(const MaybeItemFn& fn, attr::InstrumentArgs&& args) {
    StringView function_name = name_of(ast::Signature::cast(fn.signature.get()));
    return gen_function(fn.as_ref(), std::move(args), function_name, ast::PathType());
}

// A head nested too deeply is no reason to lose the function (and have every use of
// it fail too): it stays as written, with the error at the deep token.
TokenStream unreadable(const SyntaxError& error, const TokenStream& item) {
    if (error.first_text() != ParseStream::nesting_message) return to_compile_error(error);
    TokenStreamBuilder out;
    out.append(item);
    append_compile_error(out, error);
    return out.finish();
}

}  // namespace entry_detail

namespace {

using entry_detail::expand_lenient;
using entry_detail::expand_strict;
using entry_detail::unreadable;

// The lenient path with a body slot in place of the body's tokens: the generator
// only ever places them.
SlottedExpansion instrument_lenient_slotted(const MaybeItemFn& fn, attr::InstrumentArgs&& args) {
    if (!fn.body_group.valid()) return {expand_lenient(fn, std::move(args)), {}};
    TokenStreamBuilder slot;
    slot.open_group(Delimiter::None, Span{kBodySlotSpan});
    slot.close_group();
    TokenStream slot_stream = slot.finish();
    MaybeItemFnView view = fn.as_ref();
    MaybeItemFnView slotted{view.outer_attributes, view.inner_attributes, view.visibility, view.signature,
                            view.body_braces,      slot_stream,           view.head_tokens};
    StringView function_name = name_of(view.signature);
    return {gen_function(slotted, std::move(args), function_name, ast::PathType()), fn.body_group};
}

// Whether reading `fn` strictly could give another expansion than its lenient read:
// the strict read refuses a `const fn`, moves the body's inner attributes out of it,
// instruments an asynchronous-trait desugaring through its future, an `async` block,
// routes a `return` or `?` to the result events, and refuses `ret` for a closure
// returned as `impl Trait`. Without any of those both read the same head and body.
bool strict_read_matters(ast::Signature signature, const BodyView& body, const attr::InstrumentArgs& args) noexcept {
    if (signature.const_token()) return true;
    if (body.empty()) return false;
    if (runs_in_labelled_block(signature, args) && body.may_exit_early()) return true;
    if (args.ret_args && returns_impl_trait(signature) && body.has_bar()) return true;
    return body.has_async() || body.starts_with_inner_attribute();
}

// The same for a withheld body, known by its print: asked of the print first, which is
// cheap and never says no where the tokens would say yes, then of the tokens lexed
// from it (in the edition that reserves the fewest prefixes, so that any print of
// valid tokens lexes). A print that does not lex asks for the body whole.
bool strict_read_matters(ast::Signature signature, StringView printed, const attr::InstrumentArgs& args) {
    if (!strict_read_matters(signature, BodyView(printed), args)) return false;
    Result<TokenStream> tokens = lex_at_call_site(printed, Edition::E2015);
    return !tokens.ok() || strict_read_matters(signature, BodyView(tokens.value()), args);
}

// The function path under arguments already parsed; `needs_contents` as
// BudgetedExpansion says.
SlottedExpansion expand_fn(attr::InstrumentArgs arguments, const TokenStream& item, ItemBody body,
                           bool& needs_contents) {
    Result<MaybeItemFn> lenient = MaybeItemFn::parse(item);
    if (lenient.ok()) {
        ast::Signature signature = ast::Signature::cast(lenient->signature.get());
        bool matters = body.withheld ? strict_read_matters(signature, body.printed, arguments)
                                     : strict_read_matters(signature, BodyView(lenient->body_tokens), arguments);
        if (!matters) return instrument_lenient_slotted(*lenient, std::move(arguments));
    }
    if (body.withheld) {
        needs_contents = true;
        return {};
    }
    // A failed strict attempt's error is dropped unread.
    Result<NodeBox> fn_item = parse_whole<NodeBox>(item, Span::call_site(), parse_fn_item);
    if (fn_item.ok()) {
        Result<TokenStream> strict = expand_strict(std::move(fn_item).value(), arguments);
        if (strict.ok()) return {std::move(strict).value(), {}};
    }
    if (!lenient.ok()) return {unreadable(lenient.error(), item), {}};
    return instrument_lenient_slotted(*lenient, std::move(arguments));
}

// A block's methods are read whole, so a withheld block body is asked for first.
SlottedExpansion expand_slotted(const TokenStream& args, const TokenStream& item, ItemBody body, bool& needs_contents) {
    if (is_impl_or_trait(item)) {
        if (body.withheld) {
            needs_contents = true;
            return {};
        }
        return {instrument_block(args, item), {}};
    }
    Result<attr::InstrumentArgs> parsed = attr::parse_instrument_args(args);
    if (!parsed.ok()) return {to_compile_error(parsed.error()), {}};
    return expand_fn(std::move(parsed.value()), item, body, needs_contents);
}

}  // namespace

SlottedExpansion entry_detail::instrument_item_fn(attr::InstrumentArgs args, const TokenStream& item) {
    bool needs_contents = false;
    return expand_fn(std::move(args), item, ItemBody{}, needs_contents);
}

BudgetedExpansion instrument_within(const TokenStream& args, const TokenStream& item, size_t stack_budget,
                                    ItemBody body) {
    StackBudget budget(stack_budget);
    BudgetedExpansion out;
    out.expansion = expand_slotted(args, item, body, out.needs_contents);
    out.out_of_stack = budget.exhausted();
    return out;
}

TokenStream fill_body_slot(const TokenStream& stream, const TokenStream& contents) {
    if (stream.empty()) return stream;
    const TokenBuffer& buffer = *stream.buffer().get();
    TokenStreamBuilder out;
    out.reserve(stream.end_index() - stream.begin_index(), buffer.text.size());
    PodVector<uint32_t> group_ends;
    for (uint32_t i = stream.begin_index(); i < stream.end_index(); ++i) {
        for (; !group_ends.empty() && group_ends.back() == i; group_ends.pop_back()) out.close_group();
        const TokenEntry& e = buffer.entries[i];
        if (is_body_slot(e)) {
            out.append(contents);
        } else if (e.kind == TokenKind::Group) {
            out.open_group(e.delimiter, e.span, Span{e.span_open}, Span{e.span_close});
            group_ends.push_back(i + 1 + e.extent);
        } else {
            out.append(TokenTree(stream.buffer(), i));
        }
    }
    for (; !group_ends.empty(); group_ends.pop_back()) out.close_group();
    return out.finish();
}

}  // namespace vexil
