/*
 * Splits a function item into attributes, visibility, signature and body by two routes. One reads
 * a token stream and takes the body group without looking inside; the other moves the parts out of
 * an already parsed node and prints its block back to tokens. Both fill the same record, but just
 * the first can set `head_tokens` and `body_group`.
 */
#include "expand/maybe_item_fn.h"

#include "syntax/attributes.h"
#include "syntax/items.h"
#include "syntax/parse.h"

namespace vexil {

namespace {

// Moves the Attr children collected in `holder` into `out`.
void take_attrs(Node& holder, ObjectVector<NodeBox>& out) {
    for (Element& e : holder.children)
        if (e.is_node()) out.push_back(std::move(e.node_box()));
    // The caller reuses the holder for inner attributes; without this, the moved-from outer ones
    // would be collected a second time.
    holder.children.clear();
}

// The trees of `item` before its top-level tree `tree`, or nothing when `tree` is not one.
TokenStream trees_before(const TokenStream& item, const TokenTree& tree) {
    // Positions are compared as indexes, which mean something only within one buffer.
    if (tree.buffer().get() != item.buffer().get()) return {};
    for (TokenStream::iterator it = item.begin(); it != item.end(); ++it)
        if (it.position() == tree.index()) return item.slice(item.begin(), it);
    // An empty result is not an error: gen_function then prints the head from its nodes.
    return {};
}

Result<MaybeItemFn> parse_head_and_body(ParseStream& input, const TokenStream& item) {
    MaybeItemFn fn;
    Node holder(NodeKind::SourceFile);
    VX_CHECK(parse_outer_attrs(input, holder));
    take_attrs(holder, fn.outer_attributes);
    VX_TRY(fn.visibility, parse_visibility(input));
    VX_TRY(fn.signature, parse_signature(input));
    VX_CHECK(parse_inner_attrs(input, holder));
    take_attrs(holder, fn.inner_attributes);
    // A body passed through a declarative macro (`$body:block`) arrives wrapped in an
    // invisible group.
    TokenTree outer = input.peek_tree();
    TokenTree body = see_through(outer);
    if (!body.valid() || !body.is_group(Delimiter::Brace)) return input.error("expected curly braces");
    // The search uses `outer`, since a body inside an invisible group is not itself a top-level
    // tree. For `pub fn f() {}` the head is `pub fn f()`. Inner attributes stand before the braces
    // here, so a head cut at the body would contain them and they would be emitted twice.
    if (fn.inner_attributes.empty()) fn.head_tokens = trees_before(item, outer);
    input.bump();
    fn.body_braces = GroupInfo{body.delimiter(), body.span(), body.span_open(), body.span_close()};
    fn.body_tokens = body.contents();
    fn.body_group = body;
    return fn;
}

}  // namespace

Result<MaybeItemFn> MaybeItemFn::parse(const TokenStream& item) {
    return parse_whole<MaybeItemFn>(item, Span::call_site(),
                                    [&](ParseStream& input) { return parse_head_and_body(input, item); });
}

// Children are sorted by kind, whatever their order, and moved out, so the passed node is left
// hollow. Other kinds are ignored, and without a block the body stays empty.
MaybeItemFn MaybeItemFn::from(NodeBox&& fn_item) {
    MaybeItemFn fn;
    NodeBox block;
    for (Element& e : fn_item->children) {
        if (!e.is_node()) continue;
        NodeBox& child = e.node_box();
        NodeKind kind = child->kind;
        if (ast::Attr::can_cast(kind))
            fn.outer_attributes.push_back(std::move(child));
        else if (ast::Visibility::can_cast(kind))
            fn.visibility = std::move(child);
        else if (ast::Signature::can_cast(kind))
            fn.signature = std::move(child);
        else if (ast::Block::can_cast(kind))
            block = std::move(child);
    }
    if (!fn.visibility) fn.visibility = make_node(NodeKind::Visibility);
    if (block) {
        fn.body_braces = block->group;
        TokenStreamBuilder body;
        for (const Element& e : block->children) {
            // Inner attributes are kept out of the body tokens because gen_function prints them
            // itself, first inside the new braces.
            if (e.is_node() && ast::Attr::can_cast(e.node().kind)) {
                fn.inner_attributes.push_back(deep_copy(e.node()));
                continue;
            }
            if (e.is_node())
                print(e.node(), body);
            else
                body.append(e.token());
        }
        fn.body_tokens = body.finish();
    }
    return fn;
}

MaybeItemFnView MaybeItemFn::as_ref() const {
    return MaybeItemFnView{outer_attributes, inner_attributes, ast::Visibility::cast(visibility.get()),
                           ast::Signature::cast(signature.get()), body_braces, body_tokens, head_tokens};
}

}  // namespace vexil
