#include "syntax/paths.h"

#include "syntax/expressions.h"
#include "syntax/generics.h"
#include "syntax/types.h"

namespace vexil {

namespace {

bool is_segment_keyword(StringView text) {
    return text == "self" || text == "Self" || text == "super" || text == "crate";
}

bool peek_assign(const ParseStream& input, size_t n) {  // `=` that is not `==` or `=>`
    return input.peek_op("=", n);
}

bool peek_single_colon(const ParseStream& input, size_t n) {  // `:` that is not `::`
    return input.peek_op(":", n);
}

// parenthesized-args := `(` (type (`,` type)* `,`?)? `)`     -> ParenthesizedArgs
// `Fn(A, B)`: the inputs of `Fn`-style sugar.
Result<NodeBox> parse_parenthesized_args(ParseStream& input) {
    return parse_separated_group(input, Delimiter::Parenthesis, NodeKind::ParenthesizedArgs, parse_type);
}

// path-segment := ident generic-args?                         (expression: `::<..>` only)
//               | ident (`::`? generic-args | `::`? `(`..`)` (`->` type)?)?   (type)
Result<NodeBox> parse_path_segment(ParseStream& input, PathStyle style) {
    if (!peek_path_segment_ident(input)) return expected_found(input, "identifier");
    NodeBox segment = make_node(NodeKind::PathSegment);
    input.bump_into(*segment, TokenRole::Name);
    switch (style) {
        case PathStyle::Mod: break;
        case PathStyle::Expr:
            if (input.peek_punct("::") && input.peek_punct("<", 2)) {
                VX_CHECK(add(*segment, input, parse_generic_args));
            }
            break;
        case PathStyle::Type: {
            bool colons = input.peek_punct("::");
            size_t at = colons ? 2 : 0;
            // `<=` after a type is a comparison: `x as u64 <= y`. Not an exact-operator
            // peek: generic arguments may open with `<<` or `<-` (`A<<T as B>::C>`, `N<-1>`).
            if (input.peek_punct("<", at) && !input.peek_punct("<=", at)) {
                VX_CHECK(add(*segment, input, parse_generic_args));
            } else if (input.peek_group(Delimiter::Parenthesis, at)) {
                if (colons) VX_CHECK(expect_punct(input, *segment, "::"));
                VX_CHECK(add(*segment, input, parse_parenthesized_args));
                VX_CHECK(add_opt(*segment, input, parse_opt_ret_type_no_bounds));
            }
            break;
        }
    }
    return segment;
}

// (`::` segment)* after a path's first segment.
Status parse_path_rest(ParseStream& input, PathStyle style, Node& path) {
    while (input.peek_punct("::")) {
        if (style == PathStyle::Mod && !peek_path_segment_ident(input, 2)) break;
        VX_CHECK(expect_punct(input, path, "::"));
        VX_CHECK(add(path, parse_path_segment(input, style)));
    }
    return success();
}

// const-arg := block | literal | `-` literal | `true` | `false` | ident
// Gives the expression node (LitExpr, PrefixExpr, BlockExpr, PathExpr).
Result<NodeBox> parse_const_arg_expr_impl(ParseStream& input) {
    if (input.peek_literal() || input.peek_keyword("true") || input.peek_keyword("false")) {
        NodeBox lit = input.bump_into_new(NodeKind::LitExpr);
        return lit;
    }
    if (input.peek_punct("-") && input.peek_literal(1)) {
        NodeBox neg = input.bump_into_new(NodeKind::PrefixExpr);
        NodeBox lit = input.bump_into_new(NodeKind::LitExpr);
        neg->add(std::move(lit));
        return neg;
    }
    if (input.peek_group(Delimiter::Brace)) {
        VX_TRY(NodeBox&& block, parse_block(input));
        if (block->kind != NodeKind::Block) return block;
        NodeBox expr = make_node(NodeKind::BlockExpr);
        expr->add(std::move(block));
        return expr;
    }
    if (peek_path_segment_ident(input)) {
        NodeBox expr = make_node(NodeKind::PathExpr);
        VX_CHECK(add(*expr, parse_path(input, PathStyle::Expr)));
        return expr;
    }
    return expected_found(input, "const argument");
}

// An expression in an invisible group (a macro's `$e:expr` used as a const argument).
Result<NodeBox> parse_group_expr(ParseStream& input) {
    return parse_invisible_group(input, NodeKind::GroupExpr, parse_expr);
}

// assoc-arg := ident generic-args? `=` type | ident generic-args? `:` bounds
// (`Item = T`, `Item<'a> = &'a T`, `Item: Display`). `arg` holds the name and its
// generic arguments already.
Status finish_assoc_arg(ParseStream& input, Node& arg) {
    if (peek_assign(input, 0)) {
        input.bump_into(arg);
        VX_CHECK(add(arg, input, parse_type));
    } else {
        VX_CHECK(expect_punct(input, arg, ":"));
        VX_CHECK(add(arg, input, parse_type_bounds));
    }
    return success();
}

// An argument that starts with `ident <`: an associated binding with generic arguments
// (`Item<'a> = T`) or a type (`Vec<u8>`, `Vec<u8>::Item`, `Trait<T> + Send`). The
// segment is read once and then given to whichever it turns out to be.
Result<NodeBox> parse_generic_arg_after_ident(ParseStream& input) {
    VX_TRY(NodeBox&& segment, parse_path_segment(input, PathStyle::Type));
    if (peek_assign(input, 0) || peek_single_colon(input, 0)) {
        segment->kind = NodeKind::AssocTypeArg;
        VX_CHECK(finish_assoc_arg(input, *segment));
        return segment;
    }
    NodeBox path = make_node(NodeKind::Path);
    path->add(std::move(segment));
    VX_CHECK(parse_path_rest(input, PathStyle::Type, *path));
    NodeBox arg = make_node(NodeKind::TypeArg);
    VX_CHECK(add(*arg, parse_type_after_path(input, std::move(path))));
    return arg;
}

// generic-arg := lifetime | type | const-arg | assoc-arg
Result<NodeBox> parse_generic_arg(ParseStream& input) {
    if (input.peek_lifetime() && !input.peek_punct("+", input.lifetime_width())) {
        NodeBox arg = make_node(NodeKind::LifetimeArg);
        VX_CHECK(add(*arg, input, parse_lifetime));
        return arg;
    }
    if (input.peek_literal() || (input.peek_punct("-") && input.peek_literal(1)) ||
        input.peek_group(Delimiter::Brace) || input.peek_keyword("true") || input.peek_keyword("false")) {
        NodeBox arg = make_node(NodeKind::ConstArg);
        VX_CHECK(add(*arg, input, parse_const_arg_expr_impl));
        return arg;
    }
    if (input.peek_non_reserved_ident()) {
        if (peek_assign(input, 1) || peek_single_colon(input, 1)) {
            NodeBox arg = make_node(NodeKind::AssocTypeArg);
            input.bump_into(*arg, TokenRole::Name);
            VX_CHECK(finish_assoc_arg(input, *arg));
            return arg;
        }
        if (input.peek_punct("<", 1) && !input.peek_punct("<=", 1)) return parse_generic_arg_after_ident(input);
    }
    if (input.peek_group(Delimiter::None)) {
        // A macro's fragment: a type, or else an expression used as a const argument.
        // The type reading is tried once per group (an enclosing reading that failed
        // and is tried again reaches this group again); its node is kept when it holds.
        ParseStream fork = input.fork();
        Result<NodeBox> ty = SyntaxError(input.current_span(), "");
        bool is_type = input.trial(ParseStream::Trial::GenericArgType, [&] {
            ty = parse_type(fork);
            return ty.ok();
        });
        NodeBox arg = make_node(is_type ? NodeKind::TypeArg : NodeKind::ConstArg);
        if (is_type && ty.ok()) {
            input.advance_to(fork);
            arg->add(std::move(ty).value());
        } else if (is_type) {
            VX_CHECK(add(*arg, input, parse_type));
        } else {
            VX_CHECK(add(*arg, input, parse_group_expr));
        }
        return arg;
    }
    NodeBox arg = make_node(NodeKind::TypeArg);
    VX_CHECK(add(*arg, input, parse_type));
    return arg;
}

}  // namespace

bool peek_path_segment_ident(const ParseStream& input, size_t n) {
    if (!input.peek_ident(n)) return false;
    StringView text = input.peek_text(n);
    return !is_reserved_word(text) || is_segment_keyword(text);
}

bool peek_path_start(const ParseStream& input, size_t n) {
    return input.peek_punct("::", n) || input.peek_punct("<", n) || peek_path_segment_ident(input, n);
}

// path := `::`? segment (`::` segment)*
// `std::mem::swap`, `Vec::<u8>::new` (expression), `Vec<u8>::Item`, `Fn(u8) -> u8` (type)
Result<NodeBox> parse_path(ParseStream& input, PathStyle style) {
    if (input.peek_group(Delimiter::None)) {
        // A macro's `$p:path` fragment: a Path group node holding the Path.
        NestingGuard guard(input);
        if (guard.exceeded()) return guard.error();
        return parse_invisible_group(input, NodeKind::Path, [style](ParseStream& in) { return parse_path(in, style); });
    }
    NodeBox path = make_node(NodeKind::Path);
    if (input.peek_punct("::")) VX_CHECK(expect_punct(input, *path, "::"));
    VX_CHECK(add(*path, parse_path_segment(input, style)));
    VX_CHECK(parse_path_rest(input, style, *path));
    return path;
}

// qualified-self := `<` type (`as` type-path)? `>`
// `<T as Iterator>`, `<[u8]>`
Result<NodeBox> parse_qualified_self(ParseStream& input) {
    NodeBox qself = make_node(NodeKind::QualifiedSelf);
    VX_CHECK(expect_punct(input, *qself, "<"));
    VX_CHECK(add(*qself, input, parse_type));
    bool has_as = input.peek_keyword("as");
    if (has_as) {
        input.bump_into(*qself);
        VX_CHECK(add(*qself, parse_path(input, PathStyle::Type)));
    }
    if (!input.peek_punct(">")) return input.error(has_as ? "expected `>`" : "expected `as` or `>`");
    input.bump_into(*qself);
    return qself;
}

// qpath := qualified-self `::` path | path
Status parse_qualified_path(ParseStream& input, PathStyle style, Node& into) {
    if (input.peek_punct("<")) {
        VX_CHECK(add(into, input, parse_qualified_self));
        if (!input.peek_punct("::")) return input.error("expected `::`");
    }
    VX_CHECK(add(into, parse_path(input, style)));
    return success();
}

// generic-args := `::`? `<` (generic-arg (`,` generic-arg)* `,`?)? `>`
// `<'a, T, 3, { N + 1 }, Item = u8, Iter: Clone>`
Result<NodeBox> parse_generic_args(ParseStream& input) {
    NestingGuard guard(input);
    if (guard.exceeded()) return guard.error();
    NodeBox list = make_node(NodeKind::GenericArgList);
    if (input.peek_punct("::")) VX_CHECK(expect_punct(input, *list, "::"));
    VX_CHECK(expect_punct(input, *list, "<"));
    while (!input.peek_punct(">")) {
        VX_CHECK(add(*list, input, parse_generic_arg));
        if (!input.peek_punct(",")) break;
        input.bump_into(*list);
    }
    if (!input.peek_punct(">")) return input.error("expected `,` or `>`");
    input.bump_into(*list);
    return list;
}

Result<NodeBox> parse_const_arg_expr(ParseStream& input) { return parse_const_arg_expr_impl(input); }

}  // namespace vexil
