/*
 * Reads generic parameter lists, where clauses, lifetimes and `for` binders from a stream into
 * nodes that keep the tokens in source order, punctuation included. The optional rules decide by
 * peeking: when their opening token is absent they give back an empty box and consume nothing, so
 * a signature can try them one after another. List loops take an element, then go on only after a
 * separator, which is how trailing separators are accepted. The closing `>` is checked after the
 * loop, so one message covers both a missing comma and a missing bracket.
 */
#include "syntax/generics.h"

#include "syntax/attributes.h"
#include "syntax/paths.h"
#include "syntax/types.h"

namespace vexil {

namespace {

// lifetime-bounds := (lifetime `+`)* lifetime?     -> TypeBoundList, or an empty box
// `'b + 'c` of `'a: 'b + 'c`
Result<NodeBox> parse_opt_lifetime_bounds(ParseStream& input) {
    // `'a:` with nothing after the colon is accepted: the result is an empty box, not an error.
    if (!input.peek_lifetime()) return NodeBox();
    NodeBox list = make_node(NodeKind::TypeBoundList);
    // A trailing `+` is taken into the list before this test ends the loop, so `'b + 'c +` gives
    // bound, `+`, bound, `+`.
    while (input.peek_lifetime()) {
        NodeBox bound = make_node(NodeKind::TypeBound);
        VX_CHECK(add(*bound, input, parse_lifetime));
        list->add(std::move(bound));
        if (!input.peek_punct("+")) break;
        input.bump_into(*list);
    }
    return list;
}

// lifetime-param := lifetime (`:` lifetime-bounds)?      (attributes already in `param`)
Status parse_lifetime_param(ParseStream& input, Node& param) {
    VX_CHECK(add(param, input, parse_lifetime));
    if (input.peek_op(":")) {
        input.bump_into(param);
        VX_CHECK(add_opt(param, input, parse_opt_lifetime_bounds));
    }
    return success();
}

// type-param := ident (`:` bounds?)? (`=` type)?
Status parse_type_param(ParseStream& input, Node& param) {
    VX_CHECK(add(param, input, parse_ident, TokenRole::Name));
    if (input.peek_op(":")) {
        input.bump_into(param);
        // The bounds may be missing after the colon, so `T:` and `T: = u8` both go on to the
        // default below.
        if (peek_type_bound_start(input)) {
            VX_CHECK(add(param, input, parse_type_bounds));
        }
    }
    if (input.peek_op("=")) {
        input.bump_into(param);
        VX_CHECK(add(param, input, parse_type));
    }
    return success();
}

// const-param := `const` ident `:` type (`=` const-arg)?
// `const N: usize = 3`
Status parse_const_param(ParseStream& input, Node& param) {
    // Takes `const` without looking: parse_generic_param has already peeked it. Unlike the bounds
    // of a type parameter, the colon and the type are required here.
    input.bump_into(param);
    VX_CHECK(add(param, input, parse_ident, TokenRole::Name));
    VX_CHECK(expect_punct(input, param, ":"));
    VX_CHECK(add(param, input, parse_type));
    if (input.peek_op("=")) {
        input.bump_into(param);
        VX_CHECK(add(param, input, parse_const_arg_expr));
    }
    return success();
}

// generic-param := outer-attr* (lifetime-param | type-param | const-param)
Result<NodeBox> parse_generic_param(ParseStream& input) {
    // The attributes come before the token that tells the kind, so the node is made with a
    // provisional kind and given the real one below.
    NodeBox holder = make_node(NodeKind::LifetimeParam);
    VX_CHECK(parse_outer_attrs(input, *holder));
    NodeKind kind;
    if (input.peek_lifetime()) {
        kind = NodeKind::LifetimeParam;
    } else if (input.peek_keyword("const")) {
        kind = NodeKind::ConstParam;
    } else if (input.peek_non_reserved_ident()) {
        kind = NodeKind::TypeParam;
    } else {
        // Nothing matched, so the tests are repeated through a Lookahead just to gather their
        // descriptions: "expected one of: lifetime, `const`, identifier".
        Lookahead la(input);
        la.peek_lifetime();
        la.peek_keyword("const");
        la.peek_ident();
        return la.error();
    }
    holder->kind = kind;
    switch (kind) {
        case NodeKind::LifetimeParam: VX_CHECK(parse_lifetime_param(input, *holder)); break;
        case NodeKind::ConstParam: VX_CHECK(parse_const_param(input, *holder)); break;
        default: VX_CHECK(parse_type_param(input, *holder)); break;
    }
    return holder;
}

// where-pred := lifetime `:` lifetime-bounds | for-binder? type `:` bounds?
// `'a: 'b + 'c`, `for<'a> F: Fn(&'a u8)`, `T::Item: Clone`
Result<NodeBox> parse_where_pred(ParseStream& input) {
    NodeBox pred = make_node(NodeKind::WherePred);
    if (input.peek_lifetime()) {
        VX_CHECK(add(*pred, input, parse_lifetime));
        VX_CHECK(expect_punct(input, *pred, ":"));
        VX_CHECK(add_opt(*pred, input, parse_opt_lifetime_bounds));
        // A lifetime predicate is complete here; the code below would look for a binder and a
        // type.
        return pred;
    }
    VX_CHECK(add_opt(*pred, input, parse_opt_for_binder));
    VX_CHECK(add(*pred, input, parse_type));
    if (!input.peek_op(":")) return input.error("expected `:`");
    input.bump_into(*pred);
    if (peek_type_bound_start(input)) {
        VX_CHECK(add(*pred, input, parse_type_bounds));
    }
    return pred;
}

}  // namespace

// generic-params := `<` (generic-param (`,` generic-param)* `,`?)? `>`
// `<'a: 'b, T: ?Sized + 'a = u8, const N: usize = 3>`
Result<NodeBox> parse_opt_generic_params(ParseStream& input) {
    if (!input.peek_punct("<")) return NodeBox();
    NodeBox list = input.bump_into_new(NodeKind::GenericParamList);
    // An empty `<>` and a trailing comma end here. If the tokens run out after a comma,
    // parse_generic_param is still entered and reports the end of input.
    while (!input.peek_punct(">")) {
        VX_CHECK(add(*list, input, parse_generic_param));
        // The order of the kinds is not checked: `<T, 'a>` is read like `<'a, T>`.
        if (!input.peek_punct(",")) break;
        input.bump_into(*list);
    }
    if (!input.peek_punct(">")) return input.error("expected `,` or `>`");
    input.bump_into(*list);
    return list;
}

// where-clause := `where` (where-pred (`,` where-pred)* `,`?)?
Result<NodeBox> parse_opt_where_clause(ParseStream& input) {
    if (!input.peek_keyword("where")) return NodeBox();
    NodeBox clause = input.bump_into_new(NodeKind::WhereClause);
    // A where clause has no closing token, so the loop asks whether another predicate can start. A
    // bare `where` and a trailing comma therefore pass, and what follows stays unread for the
    // caller.
    while (input.peek_lifetime() || input.peek_keyword("for") || peek_type_start(input)) {
        VX_CHECK(add(*clause, input, parse_where_pred));
        if (!input.peek_punct(",")) break;
        input.bump_into(*clause);
    }
    return clause;
}

// lifetime := `'` ident        (`'a`, `'static`, `'_`)
Result<NodeBox> parse_lifetime(ParseStream& input) {
    size_t width = input.lifetime_width();
    if (width == 0) return expected_found(input, "lifetime");
    NodeBox lifetime = make_node(NodeKind::Lifetime);
    // A `$l:lifetime` fragment is one invisible group, kept whole.
    if (width == 1) {
        input.bump_into(*lifetime, TokenRole::Name);
        return lifetime;
    }
    // Here the width is 2: the quote and the identifier are separate trees, and the Name role goes
    // to the identifier alone.
    input.bump_into(*lifetime);
    input.bump_into(*lifetime, TokenRole::Name);
    return lifetime;
}

// for-binder := `for` `<` (lifetime-param (`,` lifetime-param)* `,`?)? `>`
// `for<'a, 'b>`: the parameters are a GenericParamList, as in the grammar's
// `for` GenericParams, holding lifetime parameters only.
Result<NodeBox> parse_opt_for_binder(ParseStream& input) {
    // Both tokens are needed before anything is consumed; the two unchecked bumps below rely on
    // this test.
    if (!input.peek_keyword("for") || !input.peek_punct("<", 1)) return NodeBox();
    NodeBox binder = input.bump_into_new(NodeKind::ForBinder);
    NodeBox params = input.bump_into_new(NodeKind::GenericParamList);
    while (!input.peek_punct(">")) {
        NodeBox param = make_node(NodeKind::LifetimeParam);
        VX_CHECK(parse_outer_attrs(input, *param));
        // Goes straight to the lifetime rule, so `for<T>` fails with "expected lifetime, found
        // `T`".
        VX_CHECK(parse_lifetime_param(input, *param));
        params->add(std::move(param));
        if (!input.peek_punct(",")) break;
        input.bump_into(*params);
    }
    if (!input.peek_punct(">")) return input.error("expected `,` or `>`");
    input.bump_into(*params);
    binder->add(std::move(params));
    return binder;
}

}  // namespace vexil
