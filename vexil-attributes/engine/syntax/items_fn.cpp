// Function signatures, parameters and function items, and the views over them.
#include "syntax/attributes.h"
#include "syntax/expressions.h"
#include "syntax/generics.h"
#include "syntax/items.h"
#include "syntax/patterns.h"
#include "syntax/types.h"

namespace vexil {

namespace {

// `self` as a receiver, not the start of a path `self::x`.
bool peek_self_keyword(const ParseStream& input, size_t n) {
    return input.peek_keyword("self", n) && !input.peek_punct("::", n + 1);
}

// shorthand-self := (`&` lifetime?)? `mut`? `self`       typed-self := `mut`? `self` `:` type
bool peek_self_param(const ParseStream& input) {
    size_t n = 0;
    if (input.peek_punct("&")) {
        n = 1;
        n += input.lifetime_width(1);  // `'` and the identifier, or their group
    }
    if (input.peek_keyword("mut", n)) ++n;
    return peek_self_keyword(input, n);
}

// self-param := attrs ((`&` lifetime?)? `mut`? `self` | `mut`? `self` `:` type)
// e.g. `&'a mut self`, `mut self: Pin<&mut Self>`
Result<NodeBox> parse_self_param(ParseStream& input, ElementList attrs) {
    NodeBox param = make_node(NodeKind::SelfParam);
    param->children = std::move(attrs);
    bool reference = input.peek_punct("&");
    if (reference) {
        input.bump_into(*param);
        if (input.peek_lifetime()) {
            VX_CHECK(add(*param, input, parse_lifetime));
        }
    }
    if (input.peek_keyword("mut")) input.bump_into(*param);
    input.bump_into(*param, TokenRole::Name);  // `self`
    if (!reference && input.peek_punct(":")) {
        input.bump_into(*param);
        VX_CHECK(add(*param, input, parse_type));
    }
    return param;
}

// Appends the three dots of `...`.
void add_dots(ParseStream& input, Node& node) {
    for (int i = 0; i < 3; ++i) input.bump_into(node);
}

// param := attrs (self-param | `...` | pattern `:` (type | `...`))
Result<NodeBox> parse_param(ParseStream& input, bool first) {
    Node scratch(NodeKind::Param);
    VX_CHECK(parse_outer_attrs(input, scratch));
    if (peek_self_param(input)) {
        if (!first) return input.error("unexpected `self` parameter in function");
        return parse_self_param(input, std::move(scratch.children));
    }
    if (input.peek_punct("...")) {
        NodeBox variadic = make_node(NodeKind::VariadicParam);
        variadic->children = std::move(scratch.children);
        add_dots(input, *variadic);
        return variadic;
    }
    VX_TRY(NodeBox&& pattern, parse_pattern_no_top_alt(input));
    if (!input.peek_punct(":")) return input.error("expected `:`");
    TokenTree colon = input.bump();
    if (input.peek_punct("...")) {
        NodeBox variadic = make_node(NodeKind::VariadicParam);
        variadic->children = std::move(scratch.children);
        variadic->add(std::move(pattern)).add(std::move(colon));
        add_dots(input, *variadic);
        return variadic;
    }
    VX_TRY(NodeBox&& type, parse_type(input));
    NodeBox param = make_node(NodeKind::Param);
    param->children = std::move(scratch.children);
    param->children.reserve(param->children.size() + 3);
    param->add(std::move(pattern)).add(std::move(colon)).add(std::move(type));
    return param;
}

// params := `(` (param (`,` param)* `,`?)? `)`          -> ParamList
// The receiver may only come first. The variadic part belongs last, but as rustc's
// parser does, one elsewhere is left for the compiler to refuse.
Result<NodeBox> parse_param_list(ParseStream& input) {
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Parenthesis));
    NodeBox list = make_group_node(NodeKind::ParamList, group.tree);
    ParseStream& in = group.contents;
    bool first = true;
    while (!in.is_empty()) {
        VX_CHECK(add(*list, parse_param(in, first)));
        first = false;
        if (in.is_empty()) break;
        if (!in.peek_punct(",")) return in.error("expected `,`");
        in.bump_into(*list);
    }
    return list;
}

}  // namespace

// signature := `const`? `async`? (`unsafe` | `safe`)? (`extern` abi?)? `fn` name
//              generic-params? `(` params `)` (`->` type)? where-clause?
// e.g. `const unsafe extern "C" fn f<T: Copy>(x: T, ...) -> T where T: Send`
Result<NodeBox> parse_signature(ParseStream& input) {
    NodeBox sig = make_node(NodeKind::Signature);
    if (input.peek_keyword("const")) input.bump_into(*sig);
    if (input.peek_keyword("async")) input.bump_into(*sig);
    if (input.peek_keyword("unsafe") || input.peek_keyword("safe")) input.bump_into(*sig);
    if (input.peek_keyword("extern")) {
        NodeBox abi = input.bump_into_new(NodeKind::Abi);
        if (input.peek_string_literal()) input.bump_into(*abi);
        sig->add(std::move(abi));
    }
    VX_CHECK(expect_keyword(input, *sig, "fn"));
    VX_CHECK(add(*sig, input, parse_ident, TokenRole::Name));
    VX_CHECK(add_opt(*sig, input, parse_opt_generic_params));
    VX_CHECK(add(*sig, input, parse_param_list));
    VX_CHECK(add_opt(*sig, input, parse_opt_ret_type));
    VX_CHECK(add_opt(*sig, input, parse_opt_where_clause));
    return sig;
}

// fn-item := outer-attrs visibility signature block
Result<NodeBox> parse_fn_item(ParseStream& input) {
    NodeBox fn = make_node(NodeKind::Fn);
    VX_CHECK(parse_outer_attrs(input, *fn));
    VX_CHECK(add(*fn, input, parse_visibility));
    VX_CHECK(add(*fn, input, parse_signature));
    VX_CHECK(add(*fn, input, parse_block));
    return fn;
}

}  // namespace vexil
