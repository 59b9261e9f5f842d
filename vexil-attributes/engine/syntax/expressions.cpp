// Expressions: operators and their precedence, prefix and postfix forms, paths, macro
// invocations and struct literals. Literals, groups, blocks, control flow and closures
// are in expressions_compound.cpp.
#include "syntax/expressions.h"

#include "tokens/edition.h"
#include "syntax/ast.h"
#include "tokens/text.h"

#include "syntax/attributes.h"
#include "syntax/expressions_internal.h"
#include "tokens/literal.h"
#include "syntax/paths.h"
#include "syntax/types.h"
#include "tokens/pod_optional.h"

namespace vexil {

namespace expr_detail {

namespace {

enum class OpKind : uint8_t { Binary, Assign, Cast, Range, NotAnOperator };

struct Operator {
    Prec prec;
    OpKind kind;
    uint8_t width;  // punctuation characters; 1 for `as`
    bool compare;
};

struct OperatorSpelling {
    StringView text;
    Prec prec;
    OpKind kind;
    bool compare;
};

// Every binary operator, longest spellings first so that `<<=` wins over `<<` and `<`.
// Spellings that start like an operator but are none (`=>`, `->`, `...`, `<-`) stop the
// expression where they stand.
constexpr OperatorSpelling operator_table[] = {
    {"<<=", Prec::Assign, OpKind::Assign, false},   {">>=", Prec::Assign, OpKind::Assign, false},
    {"..=", Prec::Range, OpKind::Range, false},     {"...", Prec::Range, OpKind::NotAnOperator, false},
    {"==", Prec::Compare, OpKind::Binary, true},    {"!=", Prec::Compare, OpKind::Binary, true},
    {"<=", Prec::Compare, OpKind::Binary, true},    {">=", Prec::Compare, OpKind::Binary, true},
    {"&&", Prec::And, OpKind::Binary, false},       {"||", Prec::Or, OpKind::Binary, false},
    {"<<", Prec::Shift, OpKind::Binary, false},     {">>", Prec::Shift, OpKind::Binary, false},
    {"+=", Prec::Assign, OpKind::Assign, false},    {"-=", Prec::Assign, OpKind::Assign, false},
    {"*=", Prec::Assign, OpKind::Assign, false},    {"/=", Prec::Assign, OpKind::Assign, false},
    {"%=", Prec::Assign, OpKind::Assign, false},    {"^=", Prec::Assign, OpKind::Assign, false},
    {"&=", Prec::Assign, OpKind::Assign, false},    {"|=", Prec::Assign, OpKind::Assign, false},
    {"..", Prec::Range, OpKind::Range, false},      {"=>", Prec::Jump, OpKind::NotAnOperator, false},
    {"->", Prec::Jump, OpKind::NotAnOperator, false}, {"<-", Prec::Jump, OpKind::NotAnOperator, false},
    {"=", Prec::Assign, OpKind::Assign, false},     {"<", Prec::Compare, OpKind::Binary, true},
    {">", Prec::Compare, OpKind::Binary, true},     {"+", Prec::Sum, OpKind::Binary, false},
    {"-", Prec::Sum, OpKind::Binary, false},        {"*", Prec::Product, OpKind::Binary, false},
    {"/", Prec::Product, OpKind::Binary, false},    {"%", Prec::Product, OpKind::Binary, false},
    {"^", Prec::BitXor, OpKind::Binary, false},     {"&", Prec::BitAnd, OpKind::Binary, false},
    {"|", Prec::BitOr, OpKind::Binary, false},
};

// The binary operator (or `as`) at the front of the stream.
PodOptional<Operator> peek_operator(const ParseStream& input) {
    const TokenEntry* e = input.peek_entry();
    if (!e) return {};
    if (e->kind == TokenKind::Ident) {
        if (input.peek_keyword("as")) return Operator{Prec::Cast, OpKind::Cast, 1, false};
        return {};
    }
    if (e->kind != TokenKind::Punct) return {};
    for (const OperatorSpelling& op : operator_table) {
        if (op.text[0] != e->ch || !input.peek_punct(op.text)) continue;
        if (op.kind == OpKind::NotAnOperator) return {};
        return Operator{op.prec, op.kind, uint8_t(op.text.size()), op.compare};
    }
    return {};
}

Prec stronger(Prec p) { return Prec(uint8_t(p) + 1); }

// Associativity, decided here: assignments group to the right (`a = b = c` is
// `a = (b = c)`), every other operator to the left; comparisons and ranges do not chain.
Prec rhs_min(const Operator& op) { return op.kind == OpKind::Assign ? op.prec : stronger(op.prec); }

bool is_comparison(const Node& expr) {
    String op = ast::BinaryExpr::cast(&expr).op();
    return op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

bool peek_range_op(const ParseStream& input) {
    return input.peek_op("..") || input.peek_op("..=");
}

// Whether the end of a range follows `..`: an expression start, but not the `{` of the
// block after a condition (`for i in 0.. {}`).
bool range_end_follows(const ParseStream& input, Restrictions r) {
    if (!can_begin_expr(input)) return false;
    return !(r.no_struct && input.peek_group(Delimiter::Brace));
}

// The operator's tokens, then the end of the range when one follows.
Status finish_range(ParseStream& input, Restrictions r, Node& range) {
    bool inclusive = input.peek_punct("..=");
    Span op_span = input.current_span();
    for (int k = 0; k < (inclusive ? 3 : 2); ++k) input.bump_into(range);
    if (range_end_follows(input, r)) {
        Restrictions end_r = r;
        end_r.stmt_expr = false;
        end_r.allow_let = false;
        VX_CHECK(add(range, parse_assoc(input, end_r, stronger(Prec::Range))));
    } else if (inclusive) {
        return SyntaxError(op_span, "inclusive range with no end");
    }
    return success();
}

// range-prefix := (`..` | `..=`) expr?          (`..`, `..b`, `..=b`)
Result<NodeBox> parse_prefix_range(ParseStream& input, Restrictions r) {
    NodeBox range = make_node(NodeKind::RangeExpr);
    VX_CHECK(finish_range(input, r, *range));
    return range;
}

// arg-list := `(` (expr (`,` expr)* `,`?)? `)`        -> ArgList
Result<NodeBox> parse_arg_list(ParseStream& input) {
    return parse_separated_group(input, Delimiter::Parenthesis, NodeKind::ArgList, parse_expr);
}

bool all_digits(StringView text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The field after `.`: `x.f`, `x.0`, `x.0.1` (one float token naming two levels), and
// `x.0. 1`, whose float `0.` holds the first field and the second dot. Gives whether the
// token ends with that dot.
Result<bool> parse_field_token(ParseStream& input, Node& field) {
    if (input.peek_literal()) {
        StringView text = input.peek_text();
        if (all_digits(text)) {
            input.bump_into(field);
            return false;
        }
        size_t dot = text.find('.');
        if (dot != StringView::npos && all_digits(text.substr(0, dot))) {
            StringView rest = text.substr(dot + 1);
            if (rest.empty() || all_digits(rest)) {
                input.bump_into(field);
                return rest.empty();
            }
        }
        if (literal_form(text) == LiteralForm::Integer) return input.error("suffixes on a tuple index are invalid");
        return input.error(concat("unexpected token: `", text, "`"));
    }
    VX_CHECK(add(field, input, parse_ident, TokenRole::Name));
    return false;
}

// dot-suffix := `.` `await` | `.` ident generic-args? arg-list | `.` field
// Where `await` may be an identifier (2015, or an unknown edition), `x.await(..)`
// calls a method of that name.
Result<NodeBox> parse_dot_suffix(ParseStream& input, NodeBox base) {
    bool dot_taken = false;  // the previous field's float token ended with this level's dot
    bool await_may_name = !reserves_2018_keywords(current_edition());
    while (true) {
        size_t word = dot_taken ? 0 : 1;
        if (input.peek_keyword("await", word) &&
            !(await_may_name && input.peek_group(Delimiter::Parenthesis, word + 1))) {
            NodeBox await = make_node(NodeKind::AwaitExpr);
            await->add(std::move(base));
            if (!dot_taken) input.bump_into(*await);
            input.bump_into(*await);
            // `x.await()` reads as a method call by mistake; `x.await(a)` calls the value.
            if (input.peek_group(Delimiter::Parenthesis) && input.peek_tree().contents().empty())
                return input.error("incorrect use of `await`");
            return await;
        }
        NodeBox node = make_node(NodeKind::FieldExpr);
        node->children.reserve(5);
        node->add(std::move(base));
        if (!dot_taken) input.bump_into(*node);
        VX_TRY(dot_taken, parse_field_token(input, *node));
        if (dot_taken) {
            base = std::move(node);
            continue;
        }
        bool named = node->children.back().role() == TokenRole::Name;
        bool turbofish = named && input.peek_punct("::") && input.peek_punct("<", 2);
        if (turbofish) {
            Span args_span = input.current_span();
            VX_CHECK(add(*node, input, parse_generic_args));
            if (!input.peek_group(Delimiter::Parenthesis))
                return SyntaxError(args_span, "field expressions cannot have generic arguments");
        }
        if (named && input.peek_group(Delimiter::Parenthesis)) {
            node->kind = NodeKind::MethodCallExpr;
            VX_CHECK(add(*node, input, parse_arg_list));
        }
        return node;
    }
}

// The fields of a struct literal, in braces.
// fields := (field (`,` field)* `,`?)? (`..` expr?)?     field := attrs (name `:` expr | ident)
Result<NodeBox> parse_struct_fields(ParseStream& input) {
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Brace));
    NodeBox list = make_group_node(NodeKind::StructExprFieldList, group.tree);
    ParseStream& contents = group.contents;
    while (!contents.is_empty()) {
        if (contents.peek_op("..")) {
            NodeBox base = contents.bump_into_new(NodeKind::StructBase);
            contents.bump_into(*base);
            if (!contents.is_empty()) {
                VX_CHECK(add(*base, contents, parse_expr));
            }
            list->add(std::move(base));
            if (contents.peek_punct(",")) return contents.error("cannot use a comma after the base struct");
            VX_CHECK(expect_end(contents));
            break;
        }
        NodeBox field = make_node(NodeKind::StructExprField);
        VX_CHECK(parse_outer_attrs(contents, *field));
        bool colon = contents.peek_op(":", 1);
        if (contents.peek_integer_literal() && all_digits(contents.peek_text()) && colon) {
            contents.bump_into(*field);
        } else if (contents.peek_non_reserved_ident()) {
            contents.bump_into(*field, TokenRole::Name);
        } else {
            return expected_found(contents, "identifier");
        }
        if (colon) {
            contents.bump_into(*field);
            VX_CHECK(add(*field, contents, parse_expr));
        }
        list->add(std::move(field));
        if (contents.is_empty()) break;
        if (!contents.peek_punct(",")) return expect_end(contents).error();
        contents.bump_into(*list);
    }
    return list;
}

// path-expr := qpath (`!` group | struct-fields)?
// `a::b`, `<T as Tr>::f`, `vec![1]`, `S { a, ..s }`
Result<NodeBox> parse_path_start(ParseStream& input, Restrictions r) {
    NodeBox node = make_node(NodeKind::PathExpr);
    VX_CHECK(parse_qualified_path(input, PathStyle::Expr, *node));
    bool qualified = node->child(NodeKind::QualifiedSelf) != nullptr;
    if (!qualified && input.peek_op("!")) {
        if (input.peek_delimited_group(1)) {
            node->kind = NodeKind::MacroExpr;
            input.bump_into(*node);
            input.bump_into(*node);
            return node;
        }
    }
    if (!r.no_struct && input.peek_group(Delimiter::Brace)) {
        node->kind = NodeKind::StructExpr;
        VX_CHECK(add(*node, input, parse_struct_fields));
    }
    return node;
}

// An invisible group (a macro's `$e:expr`, `$p:path`) standing as an operand. A path in
// one may begin a struct literal: `$p { a: 1 }`.
Result<NodeBox> parse_group_operand(ParseStream& input, Restrictions r) {
    TokenTree tree = input.peek_tree();
    if (!r.no_struct && input.peek_group(Delimiter::Brace, 1)) {
        bool path = input.trial(ParseStream::Trial::OperandGroupPath, [&] {
            ParseStream probe = input.fork().nested(tree);
            return parse_path(probe, PathStyle::Expr).ok() && probe.is_empty();
        });
        if (path) return parse_path_start(input, r);
    }
    if (NodeBox kept = input.take_group_expr()) {
        input.bump();
        return kept;
    }
    return parse_invisible_group(input, NodeKind::GroupExpr, parse_expr);
}

// `async` where the edition is unknown, an identifier unless a block, `move` or a
// closure's parameters follow: what only the keyword fits (`async { .. }` and
// `async || x` read as the keyword, which later editions make of them).
bool peek_unreserved_async_keyword(const ParseStream& input) {
    if (current_edition() != Edition::Unknown || !input.peek_keyword("async")) return false;
    return input.peek_group(Delimiter::Brace, 1) || input.peek_keyword("move", 1) || input.peek_punct("|", 1);
}

// primary := group-operand | `try!(..)` | path-expr | compound
Result<NodeBox> parse_primary(ParseStream& input, Restrictions r) {
    // A `$l:lifetime` fragment may label a loop or a block: `$l: loop {}`.
    if (input.peek_group(Delimiter::None) && !peek_label(input)) return parse_group_operand(input, r);
    if (peek_legacy_try_macro(input)) {
        NodeBox mac = make_node(NodeKind::MacroExpr);
        mac->add(parse_legacy_try_path(input));
        input.bump_into(*mac);
        input.bump_into(*mac);
        return mac;
    }
    if (peek_unreserved_async_keyword(input)) return parse_compound(input, r);
    if (peek_path_start(input) && !input.peek_keyword("_")) return parse_path_start(input, r);
    return parse_compound(input, r);
}

// A range without a start has no operand to take the attributes written before it, and
// rustc refuses them there (`#[a] ..b`).
SyntaxError range_attrs_error(const ParseStream& input) {
    return input.error("attributes are not allowed on range expressions starting with `..`");
}

// prefix := attrs (`-` | `!` | `*` | `&` (`mut` | `raw` (`const`|`mut`))?) prefix | postfix
// The attributes belong to the operator expression, or to the whole postfix chain.
Result<NodeBox> parse_prefix(ParseStream& input, Restrictions r, NodeBox attrs) {
    NestingGuard guard(input);
    if (guard.exceeded()) return guard.error();
    if (!attrs && peek_outer_attr(input)) {
        attrs = make_node(NodeKind::AttrExpr);
        VX_CHECK(parse_outer_attrs(input, *attrs));
    }
    Restrictions operand_r = r;
    operand_r.stmt_expr = false;
    operand_r.allow_let = false;
    const TokenEntry* e = input.peek_entry();
    if (e && e->kind == TokenKind::Punct) {
        if (e->ch == '-' || e->ch == '!' || e->ch == '*') {
            NodeBox node = input.bump_into_new(NodeKind::PrefixExpr);
            VX_CHECK(add(*node, parse_prefix(input, operand_r, NodeBox())));
            return attach_attrs(std::move(node), std::move(attrs));
        }
        if (e->ch == '&') {
            NodeBox node = input.bump_into_new(NodeKind::RefExpr);
            if (input.peek_keyword("raw") && (input.peek_keyword("const", 1) || input.peek_keyword("mut", 1))) {
                input.bump_into(*node);
                input.bump_into(*node);
            } else if (input.peek_keyword("mut")) {
                input.bump_into(*node);
            }
            VX_CHECK(add(*node, parse_prefix(input, operand_r, NodeBox())));
            return attach_attrs(std::move(node), std::move(attrs));
        }
    }
    // A range without a start is an operand too: `&..`, `-..a` (the end extends as far as
    // in any range, `&..a + b` is `&(..(a + b))`).
    if (peek_range_op(input)) {
        if (attrs && !attrs->children.empty()) return range_attrs_error(input);
        return parse_prefix_range(input, operand_r);
    }
    VX_TRY(NodeBox&& base, parse_primary(input, r));
    VX_TRY(NodeBox&& chain, parse_postfix(input, r, std::move(base)));
    return attach_attrs(std::move(chain), std::move(attrs));
}

}  // namespace

bool peek_legacy_try_macro(const ParseStream& input, size_t n) {
    if (!input.peek_keyword("try", n) || !input.peek_op("!", n + 1)) return false;
    return input.peek_delimited_group(n + 2);
}

NodeBox parse_legacy_try_path(ParseStream& input) {
    NodeBox segment = make_node(NodeKind::PathSegment);
    input.bump_into(*segment, TokenRole::Name);
    NodeBox path = make_node(NodeKind::Path);
    path->add(std::move(segment));
    return path;
}

SyntaxError expected_expression(const ParseStream& input) { return expected_found(input, "expression"); }

bool can_begin_expr(const ParseStream& input, size_t n) {
    const TokenEntry* e = input.peek_entry(n);
    if (!e) return false;
    switch (e->kind) {
        case TokenKind::Group:
        case TokenKind::Literal: return true;
        case TokenKind::Ident: {
            StringView t = input.peek_text(n);
            if (!is_reserved_word(t)) return true;
            static constexpr StringView starters[] = {
                "self", "Self", "super", "crate", "async", "do",  "box",    "break",  "const",
                "continue", "false", "for", "if", "let", "loop", "match", "move", "return",
                "true", "try", "unsafe", "while", "yield", "static",
            };
            for (StringView s : starters)
                if (t == s) return true;
            return false;
        }
        case TokenKind::Punct:
            switch (e->ch) {
                case '!': case '-': case '*': case '|': case '&': case '<': case '#': return true;
                case '.': return input.peek_punct("..", n);
                case ':': return input.peek_punct("::", n);
                case '\'': return input.peek_lifetime(n);
                default: return false;
            }
    }
    return false;
}

NodeBox attach_attrs(NodeBox expr, NodeBox attrs) {
    if (!attrs || attrs->children.empty()) return expr;
    if (expr->is_group) {
        attrs->kind = NodeKind::AttrExpr;
        attrs->add(std::move(expr));
        return attrs;
    }
    ElementList merged;
    merged.reserve(attrs->children.size() + expr->children.size());
    for (Element& e : attrs->children) merged.push_back(std::move(e));
    for (Element& e : expr->children) merged.push_back(std::move(e));
    expr->children = std::move(merged);
    return expr;
}

// expr := prefix (binop expr)*, by precedence climbing; see parse_assoc_rest.
Result<NodeBox> parse_assoc(ParseStream& input, Restrictions r, Prec min) {
    NestingGuard guard(input);
    if (guard.exceeded()) return guard.error();
    NodeBox attrs;
    if (peek_outer_attr(input)) {
        attrs = make_node(NodeKind::AttrExpr);
        VX_CHECK(parse_outer_attrs(input, *attrs));
    }
    // A range without a start takes no operator after it (`..a = b` does not parse).
    if (peek_range_op(input)) {
        if (attrs && !attrs->children.empty()) return range_attrs_error(input);
        return parse_prefix_range(input, r);
    }
    VX_TRY(NodeBox&& lhs, parse_prefix(input, r, std::move(attrs)));
    return parse_assoc_rest(input, r, min, std::move(lhs));
}

// The climbing loop: each operator at least as strong as `min` takes the expression
// built so far as its left operand and an operand of the strength `rhs_min` gives as its
// right one. Flat chains (`a + b + c ...`) are built here in a loop, left-nested.
Result<NodeBox> parse_assoc_rest(ParseStream& input, Restrictions r, Prec min, NodeBox lhs) {
    // At the start of a statement a block-like expression is a statement of its own:
    // `match x {} - 1` is two statements.
    if (r.stmt_expr && is_block_like(*lhs)) return lhs;
    Restrictions rhs_r = r;
    rhs_r.stmt_expr = false;
    while (PodOptional<Operator> op = peek_operator(input)) {
        if (op->prec < min) break;
        if (op->compare && is_comparison(*lhs)) return input.error("comparison operators cannot be chained");
        if (op->kind == OpKind::Cast) {
            NodeBox cast = make_node(NodeKind::CastExpr);
            cast->add(std::move(lhs));
            input.bump_into(*cast);
            VX_CHECK(add(*cast, input, parse_type_no_bounds));
            lhs = std::move(cast);
            continue;
        }
        if (op->kind == OpKind::Range) {
            // A range ends the loop: `a..b..c` does not chain.
            NodeBox range = make_node(NodeKind::RangeExpr);
            range->add(std::move(lhs));
            VX_CHECK(finish_range(input, r, *range));
            lhs = std::move(range);
            break;
        }
        NodeBox binary = make_node(NodeKind::BinaryExpr);
        binary->children.reserve(2 + op->width);
        binary->add(std::move(lhs));
        for (int k = 0; k < op->width; ++k) input.bump_into(*binary);
        VX_CHECK(add(*binary, parse_assoc(input, rhs_r, rhs_min(*op))));
        lhs = std::move(binary);
    }
    return lhs;
}

// postfix := primary (`?` | dot-suffix | arg-list | `[` expr `]`)*
// At the start of a statement a block-like expression takes `.` and `?` but not a call
// or an index: `{} [1]` is two statements, `match x {}.f()` one.
Result<NodeBox> parse_postfix(ParseStream& input, Restrictions r, NodeBox base) {
    NodeBox e = std::move(base);
    while (true) {
        if (input.peek_punct("?")) {
            NodeBox t = make_node(NodeKind::TryExpr);
            t->add(std::move(e));
            input.bump_into(*t);
            e = std::move(t);
            continue;
        }
        if (input.peek_op(".")) {
            VX_TRY(e, parse_dot_suffix(input, std::move(e)));
            continue;
        }
        if (r.stmt_expr && is_block_like(*e)) break;
        if (input.peek_group(Delimiter::Parenthesis)) {
            NodeBox call = make_node(NodeKind::CallExpr);
            call->add(std::move(e));
            VX_CHECK(add(*call, input, parse_arg_list));
            e = std::move(call);
            continue;
        }
        if (input.peek_group(Delimiter::Bracket)) {
            NodeBox index = make_node(NodeKind::IndexExpr);
            index->add(std::move(e));
            VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Bracket));
            NodeBox arg = make_group_node(NodeKind::IndexArg, group.tree);
            VX_TRY(NodeBox&& value, parse_expr(group.contents));
            VX_CHECK(expect_end(group.contents));
            arg->add(std::move(value));
            index->add(std::move(arg));
            e = std::move(index);
            continue;
        }
        break;
    }
    return e;
}

}  // namespace expr_detail

using namespace expr_detail;

Result<NodeBox> parse_expr(ParseStream& input) { return parse_expr_with(input, Restrictions{}); }

Result<NodeBox> parse_expr_no_struct(ParseStream& input) {
    Restrictions r;
    r.no_struct = true;
    return parse_expr_with(input, r);
}

bool is_block_like(const Node& expr) {
    const Node* e = &see_through(expr);
    switch (e->kind) {
        case NodeKind::IfExpr:
        case NodeKind::MatchExpr:
        case NodeKind::LoopExpr:
        case NodeKind::WhileExpr:
        case NodeKind::ForExpr: return true;
        case NodeKind::BlockExpr: return !ast::BlockExpr::cast(e).async_token();
        default: return false;
    }
}

}  // namespace vexil
