/*
 * Reads Rust types from a token stream and builds their syntax nodes by recursive descent. Control
 * runs through parse_type_impl, which picks a rule from the next token; the rules call it again
 * for the types inside them. The `allow_plus` flag travels down these calls and settles who owns a
 * following `+`: the type being read or whatever encloses it. Rules take tokens from the stream as
 * they add them to the node, so tokens must be added in source order. Errors leave through the
 * Result types, and the functions after the unnamed namespace are entry points that fix the flag
 * or finish a type begun elsewhere.
 */
#include "syntax/types.h"
#include "syntax/ast.h"

#include "syntax/attributes.h"
#include "syntax/expressions.h"
#include "syntax/generics.h"
#include "syntax/paths.h"
#include "tokens/edition.h"

namespace vexil {

namespace {

// Declared ahead because it and the rules below call each other. With `allow_plus` false, a `+`
// after the type stays in the input for the caller.
Result<NodeBox> parse_type_impl(ParseStream& input, bool allow_plus);

// `dyn` before a trait object's bounds: always from 2018; in 2015 and where the
// edition is unknown only before what can start a bound and does not go on with a
// path (`dyn Trait`, `dyn 'a + T`, `dyn ?Sized`, `dyn for<'a> Fn(&'a u8)`,
// `dyn (Trait)`), since there `dyn`, `dyn::m::T` and `dyn<T>` name a type `dyn`.
bool peek_dyn_keyword(const ParseStream& input) {
    if (reserves_2018_keywords(current_edition())) return true;
    // Offsets count from `dyn` itself, which the caller has already matched, so 1 is the token
    // after it.
    if (input.peek_punct("::", 1) || input.peek_punct("<", 1)) return false;
    const TokenEntry* next = input.peek_entry(1);
    // With nothing after it, `dyn` has no bound to introduce and is left to the path rule.
    if (!next) return false;
    // `for` needs no test of its own: keywords are Ident tokens too, so `dyn for<'a> ...` passes
    // the first one.
    return next->kind == TokenKind::Ident || input.peek_lifetime(1) || input.peek_punct("?", 1) ||
           input.peek_group(Delimiter::Parenthesis, 1) || input.peek_group(Delimiter::None, 1);
}

// Asked once a `for<...>` binder has been read, to tell a function pointer from a trait object.
// One token decides it.
bool peek_fn_ptr_front(const ParseStream& input) {
    return input.peek_keyword("fn") || input.peek_keyword("unsafe") || input.peek_keyword("extern");
}

// The part of a trait bound after its optional parentheses:
// trait-bound := (`?` | for-binder)? type-path
Status parse_trait_bound_body(ParseStream& input, Node& bound) {
    // At most one of the two prefixes is taken. After `?` the path rule runs at once, so in
    // `?for<'a> Trait` it would meet `for` still unread.
    if (input.peek_punct("?")) {
        input.bump_into(bound);
    } else if (input.peek_keyword("for")) {
        VX_TRY(NodeBox&& binder, parse_opt_for_binder(input));
        // `for` is known to be next, so an empty box means that no binder follows it. The word is
        // stepped over first so that the error is raised at what stands in the place of `<`.
        if (!binder) {
            input.bump();
            return input.error("expected `<`");
        }
        bound.add(std::move(binder));
    }
    VX_CHECK(add(bound, parse_path(input, PathStyle::Type)));
    return success();
}

// use-bound := `use` `<` ((lifetime | ident | `Self`) (`,` ..)* `,`?)? `>`
// `use<'a, T>`: precise capturing of an `impl Trait` type.
Result<NodeBox> parse_use_bound_args(ParseStream& input) {
    // The caller has already seen `use`, so it is taken unchecked as the node's first token.
    NodeBox args = input.bump_into_new(NodeKind::UseBoundArgs);
    VX_CHECK(expect_punct(input, *args, "<"));
    // Each turn reads one argument and goes on only after a comma. `use<>` skips the loop, and in
    // `use<'a, T,>` the test sees `>` after the last comma and stops. At the end of the input the
    // loop is still entered, and the lookahead error ends it.
    while (!input.peek_punct(">")) {
        if (input.peek_lifetime()) {
            VX_CHECK(add(*args, input, parse_lifetime));
        } else if (input.peek_non_reserved_ident() || input.peek_keyword("Self")) {
            // `Self` gets the Name role like a type parameter, so a walk's identifier hook reaches
            // both.
            input.bump_into(*args, TokenRole::Name);
        } else {
            // The results of these peeks are dropped; they are made so that the lookahead's error
            // can tell what would have fitted here.
            Lookahead la(input);
            la.peek_lifetime();
            la.peek_ident();
            la.peek_punct(">");
            return la.error();
        }
        if (!input.peek_punct(",")) break;
        input.bump_into(*args);
    }
    // Reached with something else next when two arguments lack a comma between them, as in `use<T
    // U>`.
    if (!input.peek_punct(">")) return input.error("expected `,` or `>`");
    input.bump_into(*args);
    return args;
}

// bound := lifetime | use-bound | trait-bound | `(` trait-bound `)`
Result<NodeBox> parse_type_bound(ParseStream& input) {
    NodeBox bound = make_node(NodeKind::TypeBound);
    if (input.peek_lifetime()) {
        VX_CHECK(add(*bound, input, parse_lifetime));
        return bound;
    }
    if (input.peek_keyword("use")) {
        VX_CHECK(add(*bound, input, parse_use_bound_args));
        return bound;
    }
    if (input.peek_group(Delimiter::None)) {
        // A macro's fragment standing as a bound (`$t:ty`, `$p:path`): a TypeBound group
        // node holding the bound.
        NestingGuard guard(input);
        // Invisible groups nested in one another bring this rule back to itself without passing
        // through parse_type_impl and its guard, so the depth has to be counted here as well.
        if (guard.exceeded()) return guard.error();
        return parse_invisible_group(input, NodeKind::TypeBound, parse_type_bound);
    }
    if (input.peek_group(Delimiter::Parenthesis)) {
        // `(Trait)`, `(?Sized)`
        TokenTree tree = input.bump();
        // The bound node itself becomes the parenthesised group, with no extra node for the
        // parentheses. The contents go to the trait-bound rule alone, so a lifetime or `use<...>`
        // is not looked for inside, and expect_end refuses leftovers such as the `+ B` of `(A +
        // B)`.
        ParseStream contents = input.nested(tree);
        bound->set_group(tree);
        VX_CHECK(parse_trait_bound_body(contents, *bound));
        VX_CHECK(expect_end(contents));
        return bound;
    }
    if (!input.peek_punct("?") && !input.peek_keyword("for") && !peek_path_start(input))
        return expected_found(input, "trait bound");
    VX_CHECK(parse_trait_bound_body(input, *bound));
    return bound;
}

// Continues a bound list after its first bound: (`+` bound)* `+`?
Status parse_more_bounds(ParseStream& input, Node& list) {
    // A trailing `+` is legal and stays in the list as its last token. For `A + B +`, with `A`
    // already read, the loop adds `+`, `B` and `+`, then finds no bound start and stops.
    while (input.peek_punct("+")) {
        input.bump_into(list);
        if (!peek_type_bound_start(input)) break;
        VX_CHECK(add(list, input, parse_type_bound));
    }
    return success();
}

// One bound (no `+`) or a whole list, as the context allows.
Result<NodeBox> parse_bounds(ParseStream& input, bool allow_plus) {
    // The list node is made even for a single bound, so readers of the tree find the same shape
    // either way. Without `allow_plus`, `impl A + B` gives a list holding `A`, and `+ B` stays
    // unread.
    NodeBox list = make_node(NodeKind::TypeBoundList);
    VX_CHECK(add(*list, input, parse_type_bound));
    if (allow_plus) VX_CHECK(parse_more_bounds(input, *list));
    return list;
}

// A bare trait object whose first bound was already parsed: `Trait + Send`.
Result<NodeBox> finish_bare_trait_object(ParseStream& input, NodeBox first, bool allow_plus) {
    // Builds the shape a `dyn` type has, a DynTraitType over a TypeBoundList, but with no `dyn`
    // token in front. Code that tells the two apart must look for that token.
    NodeBox list = make_node(NodeKind::TypeBoundList);
    list->add(std::move(first));
    if (allow_plus) VX_CHECK(parse_more_bounds(input, *list));
    NodeBox object = make_node(NodeKind::DynTraitType);
    object->add(std::move(list));
    return object;
}

Result<NodeBox> parse_ret_type(ParseStream& input, bool allow_plus) {
    // No arrow is a success with an empty box, and nothing is consumed; callers must test the box
    // or add it with add_opt.
    if (!input.peek_punct("->")) return NodeBox();
    NodeBox ret = make_node(NodeKind::RetType);
    // A punctuation token is a single character, so `->` is two tokens and needs expect_punct
    // rather than one bump.
    VX_CHECK(expect_punct(input, *ret, "->"));
    VX_CHECK(add(*ret, parse_type_impl(input, allow_plus)));
    return ret;
}

// ref-type := `&` lifetime? `mut`? type-no-bounds
Result<NodeBox> parse_ref_type(ParseStream& input) {
    // Takes a single `&`. In `&&T` the second one is met by the nested parse_type_impl call, which
    // gives a RefType inside a RefType.
    NodeBox ty = input.bump_into_new(NodeKind::RefType);
    if (input.peek_lifetime()) {
        VX_CHECK(add(*ty, input, parse_lifetime));
    }
    if (input.peek_keyword("mut")) input.bump_into(*ty);
    // A reference binds tighter than `+`: in `&A + B` the referent ends at `A`.
    VX_CHECK(add(*ty, parse_type_impl(input, false)));
    return ty;
}

// ptr-type := `*` (`const` | `mut`) type-no-bounds
Result<NodeBox> parse_ptr_type(ParseStream& input) {
    NodeBox ty = input.bump_into_new(NodeKind::PtrType);
    // One of the two keywords is required, so `*T` fails here before any type is read.
    if (!input.peek_keyword("const") && !input.peek_keyword("mut"))
        return input.error("expected `mut` or `const` keyword in raw pointer type");
    input.bump_into(*ty);
    VX_CHECK(add(*ty, parse_type_impl(input, false)));
    return ty;
}

// paren-type := `(` type `)`;  tuple-type := `(` `)` | `(` (type `,`)+ type? `)`
Result<NodeBox> parse_paren_or_tuple_type(ParseStream& input) {
    TokenTree tree = input.bump();
    ParseStream contents = input.nested(tree);
    // The group is already taken from the outer stream; from here on only its contents are read,
    // and what they hold decides the kind. `()` is the empty tuple.
    if (contents.is_empty()) {
        NodeBox unit = make_group_node(NodeKind::TupleType, tree);
        return unit;
    }
    VX_TRY(NodeBox&& first, parse_type_impl(contents, true));
    // The comma makes the tuple, not the number of types: `(u8)` ends here and becomes a
    // ParenType, while `(u8,)` still has its comma and becomes a TupleType with one element.
    if (contents.is_empty()) {
        NodeBox paren = make_group_node(NodeKind::ParenType, tree);
        paren->add(std::move(first));
        return paren;
    }
    NodeBox tuple = make_group_node(NodeKind::TupleType, tree);
    tuple->add(std::move(first));
    // The contents are known not to be empty, so expect_end must fail and serves to make the error
    // for the stray token.
    if (!contents.peek_punct(",")) return expect_end(contents).error();
    contents.bump_into(*tuple);
    while (!contents.is_empty()) {
        VX_CHECK(add(*tuple, parse_type_impl(contents, true)));
        // Ends a list without a trailing comma, as in `(A, B)`. With one, as in `(A, B,)`, the
        // loop's own condition ends it.
        if (contents.is_empty()) break;
        if (!contents.peek_punct(",")) return expect_end(contents).error();
        contents.bump_into(*tuple);
    }
    return tuple;
}

// slice-type := `[` type `]`;  array-type := `[` type `;` expr `]`
Result<NodeBox> parse_slice_or_array(ParseStream& input) {
    TokenTree tree = input.bump();
    ParseStream contents = input.nested(tree);
    // Inside delimiters a `+` can belong to nothing but the element type, so bounds are allowed
    // whatever the caller's flag was.
    VX_TRY(NodeBox&& element, parse_type_impl(contents, true));
    if (contents.is_empty()) {
        NodeBox slice = make_group_node(NodeKind::SliceType, tree);
        slice->add(std::move(element));
        return slice;
    }
    if (!contents.peek_punct(";")) return expect_end(contents).error();
    NodeBox array = make_group_node(NodeKind::ArrayType, tree);
    array->add(std::move(element));
    contents.bump_into(*array);
    VX_CHECK(add(*array, contents, parse_expr));
    // The length is a single expression that must reach the closing bracket.
    VX_CHECK(expect_end(contents));
    return array;
}

// group-type := invisible-group(type): a macro's `$t:ty` fragment.
Result<NodeBox> parse_group_type(ParseStream& input) {
    // The fragment is read by parse_type, with bounds allowed, even where the surrounding type
    // allows no `+`: the group's edges already mark where it ends.
    return parse_invisible_group(input, NodeKind::GroupType, parse_type);
}

// fn-ptr-param := attr* ((ident | `_`) `:`)? type | attr* ((ident | `_`) `:`)? `...`
Result<NodeBox> parse_fn_ptr_param(ParseStream& input) {
    NodeBox param = make_node(NodeKind::Param);
    VX_CHECK(parse_outer_attrs(input, *param));
    // A name counts as one only when a lone `:` follows. The `::` test keeps `m::T` in `fn(m::T)`
    // a path type instead of a parameter called `m`.
    if ((input.peek_non_reserved_ident() || input.peek_keyword("_")) && input.peek_punct(":", 1) &&
        !input.peek_punct("::", 1)) {
        // `_` names nothing, so it stays a plain token and the identifier hook does not see it.
        bool named = !input.peek_keyword("_");
        param->add(input.bump(), named ? TokenRole::Name : TokenRole::Token);
        input.bump_into(*param);
    }
    if (input.peek_punct("...")) {
        // Attributes and a name may already be in the node, so its kind is changed in place and
        // those children are kept.
        param->kind = NodeKind::VariadicParam;
        VX_CHECK(expect_punct(input, *param, "..."));
        return param;
    }
    VX_CHECK(add(*param, parse_type_impl(input, true)));
    return param;
}

// fn-ptr-type := for-binder? `unsafe`? (`extern` abi?)? `fn` `(` params `)` (`->` type-no-bounds)?
// `for<'a> unsafe extern "C" fn(x: &'a u8, ...) -> u8`
Result<NodeBox> parse_fn_ptr_type(ParseStream& input, NodeBox binder) {
    NodeBox ty = make_node(NodeKind::FnPtrType);
    // The binder was read by the caller and comes first in the source, so it must be added before
    // any other token. An empty box means there was none.
    if (binder) ty->add(std::move(binder));
    if (input.peek_keyword("unsafe")) input.bump_into(*ty);
    if (input.peek_keyword("extern")) {
        VX_CHECK(add(*ty, input, parse_abi));
    }
    VX_CHECK(expect_keyword(input, *ty, "fn"));
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Parenthesis));
    NodeBox params = make_group_node(NodeKind::ParamList, group.tree);
    ParseStream& contents = group.contents;
    while (!contents.is_empty()) {
        VX_TRY(NodeBox&& param, parse_fn_ptr_param(contents));
        // Read before the move, which leaves `param` empty.
        bool variadic = param->kind == NodeKind::VariadicParam;
        params->add(std::move(param));
        // `...` ends the list without looking for a comma; expect_end below then refuses whatever
        // follows it.
        if (contents.is_empty() || variadic) break;
        if (!contents.peek_punct(",")) return expect_end(contents).error();
        contents.bump_into(*params);
    }
    VX_CHECK(expect_end(contents));
    ty->add(std::move(params));
    // The return type takes no `+`: after `fn() -> A + B` the `+ B` is left to the caller.
    VX_CHECK(add_opt(*ty, parse_ret_type(input, false)));
    return ty;
}

// A type that starts with a path: a path type, a macro type, or the first bound of a
// bare trait object (`Trait + Send`).
Result<NodeBox> finish_path_type(ParseStream& input, NodeBox ty, bool allow_plus) {
    // `ty` must already hold a Path child, as the lookup is dereferenced untested. A QualifiedSelf
    // child marks the `<T as Trait>::X` form, which can be neither a macro call nor a bound.
    const Node& path = *ty->child(NodeKind::Path);
    bool qualified = ty->child(NodeKind::QualifiedSelf) != nullptr;
    if (!qualified && input.peek_op("!") && input.peek_delimited_group(1) &&
        !ast::Path::cast(&path).has_generic_args()) {
        // The node is relabelled and keeps its path. For `m![u8]` the two bumps add `!` and then
        // the whole bracketed group as one opaque token.
        ty->kind = NodeKind::MacroType;
        input.bump_into(*ty);
        input.bump_into(*ty);
        return ty;
    }
    if (allow_plus && !qualified && input.peek_punct("+")) {
        NodeBox bound = make_node(NodeKind::TypeBound);
        // Moves the path out of the PathType into a bound, and the emptied `ty` is freed on
        // return. `Trait + Send` thus becomes a list of `Trait`, `+` and `Send`. The path is the
        // front child here because qualified types were excluded.
        bound->add(std::move(ty->children.front().node_box()));
        return finish_bare_trait_object(input, std::move(bound), true);
    }
    return ty;
}

Result<NodeBox> parse_path_start_type(ParseStream& input, bool allow_plus) {
    NodeBox ty = make_node(NodeKind::PathType);
    VX_CHECK(parse_qualified_path(input, PathStyle::Type, *ty));
    return finish_path_type(input, std::move(ty), allow_plus);
}

// type := type-no-bounds | impl-trait | trait-object
Result<NodeBox> parse_type_impl(ParseStream& input, bool allow_plus) {
    // Types nested in types come back through this function, so the guard, held until the return,
    // limits how deep the recursion can go.
    NestingGuard guard(input);
    if (guard.exceeded()) return guard.error();
    const TokenEntry* e = input.peek_entry();
    if (!e) return input.error("expected type");
    switch (e->kind) {
        case TokenKind::Group:
            switch (e->delimiter) {
                case Delimiter::Parenthesis:
                    // `(Trait) + Send` is a trait object whose first bound is parenthesised.
                    if (allow_plus && input.peek_punct("+", 1)) {
                        // The group counts as one token tree, so offset 1 is what follows the
                        // closing parenthesis. With `allow_plus` false, `(A) + B` is read as the
                        // ParenType `(A)` instead.
                        NodeBox object = make_node(NodeKind::DynTraitType);
                        VX_CHECK(add(*object, parse_bounds(input, true)));
                        return object;
                    }
                    return parse_paren_or_tuple_type(input);
                case Delimiter::Bracket: return parse_slice_or_array(input);
                case Delimiter::None: return parse_group_type(input);
                // No type starts with a brace; this and the other `break`s lead to the common
                // error at the end.
                case Delimiter::Brace: break;
            }
            break;
        case TokenKind::Punct:
            switch (e->ch) {
                case '&': return parse_ref_type(input);
                case '*': return parse_ptr_type(input);
                case '!': {
                    NodeBox never = input.bump_into_new(NodeKind::NeverType);
                    return never;
                }
                case '<': return parse_path_start_type(input, allow_plus);
                case ':':
                    if (input.peek_punct("::")) return parse_path_start_type(input, allow_plus);
                    break;
                // A lifetime spans more than one token, hence lifetime_width to find what follows
                // it. A lifetime with no `+` after it is not a type and falls through to the
                // error.
                case '\'':
                    // A trait object that begins with a lifetime: `'a + Trait`.
                    if (input.peek_lifetime() && input.peek_punct("+", input.lifetime_width())) {
                        NodeBox object = make_node(NodeKind::DynTraitType);
                        VX_CHECK(add(*object, parse_bounds(input, allow_plus)));
                        return object;
                    }
                    break;
                default: break;
            }
            break;
        case TokenKind::Ident: {
            StringView text = input.peek_text();
            if (text == "_") {
                NodeBox infer = input.bump_into_new(NodeKind::InferType);
                return infer;
            }
            // When `dyn` is not a keyword here, the test fails and the word goes on to the path
            // rule below, as in `dyn::m::T`. That is why the path test must come after this one.
            if (text == "impl" || (text == "dyn" && peek_dyn_keyword(input))) {
                NodeBox ty = input.bump_into_new(text == "impl" ? NodeKind::ImplTraitType : NodeKind::DynTraitType);
                VX_CHECK(add(*ty, parse_bounds(input, allow_plus)));
                return ty;
            }
            if (text == "fn" || text == "unsafe" || text == "extern") return parse_fn_ptr_type(input, NodeBox());
            if (text == "for") {
                VX_TRY(NodeBox&& binder, parse_opt_for_binder(input));
                if (!binder) {
                    input.bump();
                    return input.error("expected `<`");
                }
                // `for<'a> fn(&'a u8)` goes this way, while `for<'a> Fn(&'a u8)` goes on as a
                // bound.
                if (peek_fn_ptr_front(input)) return parse_fn_ptr_type(input, std::move(binder));
                // `for<'a> Trait<'a>`: a bare trait object with a higher-ranked bound.
                NodeBox bound = make_node(NodeKind::TypeBound);
                bound->add(std::move(binder));
                VX_CHECK(add(*bound, parse_path(input, PathStyle::Type)));
                return finish_bare_trait_object(input, std::move(bound), allow_plus);
            }
            if (peek_path_segment_ident(input)) return parse_path_start_type(input, allow_plus);
            break;
        }
        case TokenKind::Literal: break;
    }
    return expected_found(input, "type");
}

}  // namespace

Result<NodeBox> parse_type(ParseStream& input) { return parse_type_impl(input, true); }

// For places where a `+` after the type belongs to the surrounding syntax.
Result<NodeBox> parse_type_no_bounds(ParseStream& input) { return parse_type_impl(input, false); }

Result<NodeBox> parse_type_bounds(ParseStream& input) { return parse_bounds(input, true); }

Result<NodeBox> parse_opt_ret_type(ParseStream& input) { return parse_ret_type(input, true); }

Result<NodeBox> parse_opt_ret_type_no_bounds(ParseStream& input) { return parse_ret_type(input, false); }

// For a caller that had to read the path before knowing that it begins a type. `path` must be a
// Path node; a macro call's `!` or a `+` list may still follow in the input.
Result<NodeBox> parse_type_after_path(ParseStream& input, NodeBox path) {
    NodeBox ty = make_node(NodeKind::PathType);
    ty->add(std::move(path));
    return finish_path_type(input, std::move(ty), true);
}

// abi := `extern` string-literal?     (`extern`, `extern "C"`)
Result<NodeBox> parse_abi(ParseStream& input) {
    NodeBox abi = make_node(NodeKind::Abi);
    VX_CHECK(expect_keyword(input, *abi, "extern"));
    // The string is optional: a bare `extern` gives a node holding just the keyword.
    if (input.peek_string_literal()) input.bump_into(*abi);
    return abi;
}

// Looks at the front of the input without consuming it. True means a type may start here, not that
// it will parse: `*` passes, though parse_ptr_type still wants `const` or `mut`.
bool peek_type_start(const ParseStream& input) {
    const TokenEntry* e = input.peek_entry();
    if (!e) return false;
    switch (e->kind) {
        // A `$body:block` fragment is no type.
        case TokenKind::Group:
            // A brace group is refused both when it stands bare and when it is the sole content of
            // invisible groups.
            return e->delimiter != Delimiter::Brace && !see_through(input.peek_tree()).is_group(Delimiter::Brace);
        case TokenKind::Punct:
            return e->ch == '&' || e->ch == '*' || e->ch == '!' || e->ch == '<' || input.peek_punct("::");
        case TokenKind::Ident: {
            StringView text = input.peek_text();
            // `dyn` is accepted by its text in any edition, since where it is no keyword it can
            // still name a type.
            return text == "_" || text == "impl" || text == "dyn" || text == "fn" || text == "unsafe" ||
                   text == "extern" || text == "for" || peek_path_segment_ident(input);
        }
        case TokenKind::Literal: return false;
    }
    return false;
}

// Has to keep step with what parse_type_bound accepts. parse_more_bounds uses it to tell a
// trailing `+` from one with a bound after it, so a start missing here would leave that bound
// unread.
bool peek_type_bound_start(const ParseStream& input) {
    return input.peek_lifetime() || input.peek_punct("?") || input.peek_keyword("for") ||
           input.peek_keyword("use") || input.peek_group(Delimiter::Parenthesis) ||
           input.peek_group(Delimiter::None) || input.peek_punct("::") || peek_path_segment_ident(input);
}

NodeBox make_infer_type(Span span) {
    NodeBox infer = make_node(NodeKind::InferType);
    // Same shape as a parsed `_`, one plain token under an InferType, with the caller's span
    // standing in for a source position.
    infer->add(TokenTree::ident("_", span));
    return infer;
}

}  // namespace vexil
