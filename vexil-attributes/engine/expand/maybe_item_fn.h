// The function as code generation receives it: its head parsed, its body kept as
// raw tokens. Filled leniently from the item's tokens (the body is never parsed, so a
// body with syntax errors is still instrumented and the compiler reports those errors
// in place), or from a strictly parsed function item.
#pragma once


#include "tokens/error.h"
#include "tokens/object_vector.h"
#include "tokens/token.h"
#include "syntax/ast.h"

namespace vexil {

struct MaybeItemFnView;

struct MaybeItemFn {
    ObjectVector<NodeBox> outer_attributes;  // `#[...]`, in source order
    ObjectVector<NodeBox> inner_attributes;  // `#![...]`, in source order
    NodeBox visibility;                     // a Visibility node, empty when inherited
    NodeBox signature;                      // a Signature node
    GroupInfo body_braces;                  // the body's braces, for their spans
    TokenStream body_tokens;                // between the braces, never parsed
    TokenTree body_group;                   // the item's own body group (lenient read only)
    // Lenient read without inner attributes: the item's trees before the body, which
    // are the attributes, visibility and signature exactly as printed from their nodes.
    TokenStream head_tokens;

    // Lenient whole-stream parse of an item: attributes, visibility, signature, inner
    // attributes before the `{`, then the body group taken whole.
    static Result<MaybeItemFn> parse(const TokenStream& item);
    // From a strictly parsed Fn node (consumed).
    static MaybeItemFn from(NodeBox&& fn_item);

    MaybeItemFnView as_ref() const;
};

// Read-only view of the six parts; must not outlive the MaybeItemFn.
struct MaybeItemFnView {
    const ObjectVector<NodeBox>& outer_attributes;
    const ObjectVector<NodeBox>& inner_attributes;
    ast::Visibility visibility;
    ast::Signature signature;
    const GroupInfo& body_braces;
    const TokenStream& body_tokens;
    const TokenStream& head_tokens;
};

}  // namespace vexil
