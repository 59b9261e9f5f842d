// Statements and block contents.
#include "syntax/statements.h"
#include "syntax/ast.h"
#include "tokens/text.h"

#include "syntax/attributes.h"
#include "syntax/expressions.h"
#include "syntax/expressions_internal.h"
#include "syntax/items.h"
#include "syntax/paths.h"
#include "syntax/patterns.h"
#include "syntax/types.h"

namespace vexil {

using namespace expr_detail;

namespace {

bool peek_assign(const ParseStream& input) {
    return input.peek_op("=");
}

// A macro invocation next: a plain path, `!`, a delimited group. `macro_rules! name`
// is an item. The path is walked on a fork: peeking by offset would be quadratic in
// its length.
bool peek_macro_stmt(const ParseStream& input) {
    if (peek_legacy_try_macro(input, 0)) return true;
    ParseStream ahead = input.fork();
    if (ahead.peek_punct("::")) {
        ahead.bump();
        ahead.bump();
    }
    bool first_is_macro_rules = ahead.peek_keyword("macro_rules");
    size_t segments = 0;
    while (true) {
        if (!peek_path_segment_ident(ahead, 0)) return false;
        ahead.bump();
        ++segments;
        if (!ahead.peek_punct("::")) break;
        ahead.bump();
        ahead.bump();
    }
    if (!ahead.peek_op("!")) return false;
    if (!ahead.peek_delimited_group(1)) return false;
    bool macro_rules = segments == 1 && first_is_macro_rules && ahead.peek_ident(1);
    return !macro_rules;
}

// Whether the last token of the expression is a `}` (of a block, a struct literal, a
// braced macro call, a closure's block body...).
bool ends_with_brace(const Node& expr) {
    const Node* n = &expr;
    while (true) {
        if (n->is_group) return n->group.delimiter == Delimiter::Brace;
        if (n->children.empty()) return false;
        const Element& last = n->children.back();
        if (last.is_token()) return last.token().is_group(Delimiter::Brace);
        n = &last.node();
    }
}

// The `else` of let-else cannot follow an initialiser that ends in `}` or is a lazy
// boolean: `let x = a && b else {}` and `let x = S {} else {}` would read ambiguously.
Status check_let_else_init(const Node& init, Span else_span) {
    String op = ast::BinaryExpr::cast(&init).op();
    if (op == "&&" || op == "||")
        return SyntaxError(init.first_span(),
                           concat("a `", op, "` expression cannot be directly assigned in `let...else`"));
    if (ends_with_brace(init))
        return SyntaxError(else_span, "right curly brace `}` before `else` in a `let...else` statement not allowed");
    return success();
}

// A `$s:stmt` fragment holds its `let` without the `;`, which follows the group.
enum class LetSemi { Required, MayEndWithout };

// let := attrs `let` pattern-no-top-alt (`:` type)? (`=` expr (`else` block)?)? `;`
Result<NodeBox> parse_let_stmt(ParseStream& input, LetSemi semi = LetSemi::Required) {
    NodeBox let = make_node(NodeKind::LetStmt);
    VX_CHECK(parse_outer_attrs(input, *let));
    input.bump_into(*let);
    VX_CHECK(add(*let, input, parse_pattern_no_top_alt));
    if (input.peek_op("|"))
        return input.error("top-level or-patterns are not allowed in `let` bindings");
    if (input.peek_op(":")) {
        input.bump_into(*let);
        VX_CHECK(add(*let, input, parse_type));
    }
    if (peek_assign(input)) {
        input.bump_into(*let);
        VX_TRY(NodeBox&& init, parse_expr(input));
        if (input.peek_keyword("else")) {
            VX_CHECK(check_let_else_init(*init, input.current_span()));
            let->add(std::move(init));
            NodeBox otherwise = input.bump_into_new(NodeKind::LetElse);
            VX_CHECK(add(*otherwise, input, parse_block));
            let->add(std::move(otherwise));
        } else {
            let->add(std::move(init));
        }
    }
    if (semi == LetSemi::MayEndWithout && input.is_empty()) return let;
    VX_CHECK(expect_punct(input, *let, ";"));
    return let;
}

// An expression statement around `expr`: `;` is needed unless the expression is
// block-like or ends the block.
Result<NodeBox> finish_expr_stmt(ParseStream& input, NodeBox expr) {
    bool block_like = is_block_like(*expr);
    NodeBox stmt = make_node(NodeKind::ExprStmt);
    stmt->add(std::move(expr));
    if (input.peek_punct(";")) {
        input.bump_into(*stmt);
    } else if (!block_like && !input.is_empty()) {
        return input.error("expected `;`");
    }
    return stmt;
}

// macro-stmt := attrs path `!` group `;`?      (`println!("x");`, `thread_local! { .. }`)
Result<NodeBox> parse_macro_stmt(ParseStream& input) {
    NodeBox attrs = make_node(NodeKind::AttrExpr);
    VX_CHECK(parse_outer_attrs(input, *attrs));
    NodeBox mac = make_node(NodeKind::MacroExpr);
    if (peek_legacy_try_macro(input)) {
        mac->add(parse_legacy_try_path(input));
    } else {
        VX_CHECK(add(*mac, parse_path(input, PathStyle::Expr)));
    }
    input.bump_into(*mac);
    TokenTree args = input.bump();
    bool braces = args.is_group(Delimiter::Brace);
    mac->add(std::move(args));
    bool continues = input.peek_punct("?") || (input.peek_op("."));
    if (input.peek_punct(";") || (braces && !continues)) {
        mac->kind = NodeKind::MacroStmt;
        NodeBox stmt = attach_attrs(std::move(mac), std::move(attrs));
        if (input.peek_punct(";")) input.bump_into(*stmt);
        return stmt;
    }
    // The invocation begins an expression: `m!(x).f();`, `m![1][0] + 1;`, a tail `m!(x)`.
    VX_TRY(NodeBox&& chain, parse_postfix(input, Restrictions{}, std::move(mac)));
    chain = attach_attrs(std::move(chain), std::move(attrs));
    VX_TRY(NodeBox&& expr, parse_assoc_rest(input, Restrictions{}, Prec::Jump, std::move(chain)));
    return finish_expr_stmt(input, std::move(expr));
}

// The statement of a `$s:stmt` or `$i:item` fragment.
Result<NodeBox> parse_fragment_stmt(ParseStream& input) {
    if (skip_outer_attrs(input).peek_keyword("let")) return parse_let_stmt(input, LetSemi::MayEndWithout);
    return parse_stmt(input);
}

// Whether the invisible group next holds one whole expression.
bool peek_stmt_group_expr(const ParseStream& input) {
    NodeBox read;
    bool holds = input.trial(ParseStream::Trial::StmtGroupExpr, [&] {
        ParseStream fork = input.trial_fork();
        Result<NodeBox> group = parse_invisible_group(fork, NodeKind::GroupExpr, parse_expr);
        if (!group.ok()) return false;
        read = std::move(group).value();
        return true;
    });
    if (read) input.keep_group_expr(ParseStream::Trial::StmtGroupExpr, std::move(read));
    return holds;
}

}  // namespace

// stmt := `;` | let | macro-stmt | item | expr `;`? | invisible-group(stmt)
Result<NodeBox> parse_stmt(ParseStream& input) {
    // A `$s:stmt` or `$i:item` fragment. An expression fragment is an operand instead,
    // which operators and a `;` may follow.
    // The expression read is kept for the operand that then reads the group.
    if (input.peek_group(Delimiter::None) && !peek_stmt_group_expr(input)) {
        NestingGuard guard(input);
        if (guard.exceeded()) return guard.error();
        return input.read_once(ParseStream::Trial::StmtGroupRead, [&] {
            return parse_invisible_group(input, NodeKind::GroupStmt, parse_fragment_stmt);
        });
    }
    if (peek_inner_attr(input)) return input.error("an inner attribute is not permitted in this context");
    ParseStream after = skip_outer_attrs(input);
    bool attrs = after.position() != input.position();
    if (after.peek_punct(";") || (attrs && after.is_empty())) {
        if (attrs) return after.error("expected statement after outer attribute");
        NodeBox empty = input.bump_into_new(NodeKind::EmptyStmt);
        return empty;
    }
    if (after.peek_keyword("let")) return parse_let_stmt(input);
    if (peek_macro_stmt(after)) return parse_macro_stmt(input);
    if (peek_item_start(after)) {
        VX_TRY(NodeBox&& item, parse_item(input));
        NodeBox stmt = make_node(NodeKind::ItemStmt);
        stmt->add(std::move(item));
        return stmt;
    }
    Restrictions r;
    r.stmt_expr = true;
    VX_TRY(NodeBox&& expr, parse_expr_with(input, r));
    return finish_expr_stmt(input, std::move(expr));
}

// block-contents := inner-attrs stmt*
Status parse_block_contents(ParseStream& input, Node& block) {
    VX_CHECK(parse_inner_attrs(input, block));
    while (!input.is_empty()) {
        VX_CHECK(add(block, input, parse_stmt));
    }
    return success();
}

}  // namespace vexil
