// Expressions that are neither operators nor paths: literals, tuples, arrays, blocks,
// control flow, closures, `let` in conditions, and the block rule itself.

#include "syntax/attributes.h"
#include "syntax/ast.h"
#include "syntax/expressions.h"
#include "syntax/expressions_internal.h"
#include "syntax/generics.h"
#include "syntax/patterns.h"
#include "syntax/statements.h"
#include "syntax/types.h"
#include "tokens/pod_vector.h"
#include "tokens/text.h"

namespace vexil {

namespace expr_detail {

namespace {

Restrictions condition_restrictions() {
    Restrictions r;
    r.no_struct = true;
    r.allow_let = true;
    return r;
}

// Where a `let` in a condition stands: at the top or under `&&` only (allowed), under a
// `||`, or under any other operator.
enum class LetPlace : uint8_t { Allowed, UnderOr, Forbidden };

const TokenTree* let_token(const Node& let) {
    for (const Element& e : let.children)
        if (e.is_token() && e.token().is_ident("let")) return &e.token();
    return nullptr;
}

// A `let` is an operand of the condition's top-level `&&` chain or of nothing: `if let
// A = b && c && let D = e`. Only the operator spine of the condition is walked: nowhere
// else can the grammar have let a `let` in.
Status check_let_chain(const Node& condition) {
    struct Operand {
        const Node* node;
        LetPlace place;
    };
    PodVector<Operand> pending;
    pending.push_back({&condition, LetPlace::Allowed});
    while (!pending.empty()) {
        auto [node, place] = pending.back();
        pending.pop_back();
        if (node->kind == NodeKind::LetExpr) {
            if (place == LetPlace::Allowed) continue;
            const TokenTree* let = let_token(*node);
            Span at = let ? let->span() : node->first_span();
            if (place == LetPlace::UnderOr) return SyntaxError(at, "`||` operators are not supported in let chain conditions");
            return SyntaxError(at, "expected expression, found `let` statement");
        }
        LetPlace inner = LetPlace::Forbidden;
        if (node->kind == NodeKind::BinaryExpr) {
            String op = ast::BinaryExpr::cast(node).op();
            if (op == "&&") inner = place;
            else if (op == "||") inner = place == LetPlace::Allowed ? LetPlace::UnderOr : place;
        } else if (node->kind != NodeKind::RangeExpr) {
            continue;
        }
        for (const Element& e : node->children)
            if (e.is_node() && is_expr_kind(e.node().kind)) pending.push_back({&e.node(), inner});
    }
    return success();
}

// condition := expr-no-struct, `let` allowed in its `&&` chain
Result<NodeBox> parse_condition(ParseStream& input) {
    VX_TRY(NodeBox&& condition, parse_expr_with(input, condition_restrictions()));
    VX_CHECK(check_let_chain(*condition));
    return condition;
}

// The block of a block-like expression, as a child of `node`.
Status add_block(ParseStream& input, Node& node) {
    VX_CHECK(add(node, input, parse_block));
    return success();
}

// tuple := `(` `)` | `(` expr `,` (expr `,`)* expr? `)`     paren := `(` expr `)`
Result<NodeBox> parse_paren_or_tuple(ParseStream& input) {
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Parenthesis));
    ParseStream& contents = group.contents;
    NodeBox node = make_group_node(NodeKind::TupleExpr, group.tree);
    if (contents.is_empty()) return node;
    if (peek_inner_attr(contents)) return contents.error("an inner attribute is not permitted in this context");
    VX_CHECK(add(*node, contents, parse_expr));
    if (contents.is_empty()) {
        node->kind = NodeKind::ParenExpr;
        return node;
    }
    while (true) {
        if (!contents.peek_punct(",")) return expect_end(contents).error();
        contents.bump_into(*node);
        if (contents.is_empty()) break;
        VX_CHECK(add(*node, contents, parse_expr));
        if (contents.is_empty()) break;
    }
    return node;
}

// array := `[` (expr (`,` expr)* `,`?)? `]` | `[` expr `;` expr `]`
Result<NodeBox> parse_array(ParseStream& input) {
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Bracket));
    ParseStream& contents = group.contents;
    NodeBox node = make_group_node(NodeKind::ArrayExpr, group.tree);
    if (contents.is_empty()) return node;
    VX_CHECK(add(*node, contents, parse_expr));
    if (contents.peek_punct(";")) {
        contents.bump_into(*node);
        VX_CHECK(add(*node, contents, parse_expr));
        VX_CHECK(expect_end(contents));
        return node;
    }
    while (!contents.is_empty()) {
        if (!contents.peek_punct(",")) return expect_end(contents).error();
        contents.bump_into(*node);
        if (contents.is_empty()) break;
        VX_CHECK(add(*node, contents, parse_expr));
    }
    return node;
}

// if := `if` condition block (`else` (block | if))?
// An `else if` chain is built in a loop, each IfExpr nested in the previous one's else.
Result<NodeBox> parse_if(ParseStream& input) {
    NodeBox root = make_node(NodeKind::IfExpr);
    Node* current = root.get();
    while (true) {
        input.bump_into(*current);
        VX_CHECK(add(*current, input, parse_condition));
        VX_CHECK(add_block(input, *current));
        if (!input.peek_keyword("else")) break;
        NodeBox branch = input.bump_into_new(NodeKind::ElseBranch);
        if (input.peek_keyword("if")) {
            NodeBox next = make_node(NodeKind::IfExpr);
            Node* next_raw = next.get();
            branch->add(std::move(next));
            current->add(std::move(branch));
            current = next_raw;
            continue;
        }
        if (!input.peek_group(Delimiter::Brace)) return expected_found(input, "`{` or `if`");
        VX_CHECK(add_block(input, *branch));
        current->add(std::move(branch));
        break;
    }
    return root;
}

// match := `match` expr-no-struct `{` inner-attrs arm* `}`
// arm := attrs pattern (`if` condition)? `=>` expr `,`?   (the `,` may be left out after
// a block-like body, and after the last arm)
Result<NodeBox> parse_match(ParseStream& input) {
    NodeBox node = input.bump_into_new(NodeKind::MatchExpr);
    VX_CHECK(add(*node, input, parse_expr_no_struct));
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Brace));
    NodeBox arms = make_group_node(NodeKind::MatchArmList, group.tree);
    ParseStream& contents = group.contents;
    VX_CHECK(parse_inner_attrs(contents, *arms));
    while (!contents.is_empty()) {
        NodeBox arm = make_node(NodeKind::MatchArm);
        VX_CHECK(parse_outer_attrs(contents, *arm));
        VX_CHECK(add(*arm, contents, parse_pattern));
        if (contents.peek_keyword("if")) {
            NodeBox guard = contents.bump_into_new(NodeKind::MatchGuard);
            Restrictions r;
            r.allow_let = true;
            VX_TRY(NodeBox&& condition, parse_expr_with(contents, r));
            VX_CHECK(check_let_chain(*condition));
            guard->add(std::move(condition));
            arm->add(std::move(guard));
        }
        VX_CHECK(expect_punct(contents, *arm, "=>"));
        Restrictions body_r;
        body_r.stmt_expr = true;
        VX_TRY(NodeBox&& body, parse_expr_with(contents, body_r));
        bool block_like = is_block_like(*body);
        arm->add(std::move(body));
        if (contents.peek_punct(",")) {
            contents.bump_into(*arm);
        } else if (!block_like && !contents.is_empty()) {
            return contents.error("expected `,`");
        }
        arms->add(std::move(arm));
    }
    node->add(std::move(arms));
    return node;
}

// loop := label? `loop` block | label? `while` condition block
//       | label? `for` pattern `in` expr-no-struct block
Result<NodeBox> parse_loop(ParseStream& input, NodeBox label) {
    StringView word = input.peek_text();
    NodeKind kind = word == "loop" ? NodeKind::LoopExpr : word == "while" ? NodeKind::WhileExpr : NodeKind::ForExpr;
    NodeBox node = make_node(kind);
    if (label) node->add(std::move(label));
    input.bump_into(*node);
    if (kind == NodeKind::WhileExpr) {
        VX_CHECK(add(*node, input, parse_condition));
    } else if (kind == NodeKind::ForExpr) {
        VX_CHECK(add(*node, input, parse_pattern));
        VX_CHECK(expect_keyword(input, *node, "in"));
        VX_CHECK(add(*node, input, parse_expr_no_struct));
    }
    VX_CHECK(add_block(input, *node));
    return node;
}

// labeled := label (loop | `{` ... `}`)             (`'a: loop {}`, `'a: {}`)
Result<NodeBox> parse_labeled(ParseStream& input) {
    VX_TRY(NodeBox&& label, parse_label(input));
    if (input.peek_keyword("loop") || input.peek_keyword("while") || input.peek_keyword("for"))
        return parse_loop(input, std::move(label));
    if (!input.peek_group(Delimiter::Brace))
        return input.error("expected `while`, `for`, `loop` or `{` after a label");
    NodeBox node = make_node(NodeKind::BlockExpr);
    node->add(std::move(label));
    VX_CHECK(add_block(input, *node));
    return node;
}

// A block with its leading keywords: `unsafe {}`, `const {}`, `async {}`, `async move {}`.
Result<NodeBox> parse_block_with_keywords(ParseStream& input, int keywords) {
    NodeBox node = make_node(NodeKind::BlockExpr);
    for (int k = 0; k < keywords; ++k) input.bump_into(*node);
    VX_CHECK(add_block(input, *node));
    return node;
}

// closure := `async`? `move`? (`||` | `|` (param (`,` param)* `,`?)? `|`) (`->` type block | expr)
// param := attrs pattern-no-top-alt (`:` type)?
Result<NodeBox> parse_closure(ParseStream& input, Restrictions r) {
    NodeBox node = make_node(NodeKind::ClosureExpr);
    if (input.peek_keyword("async")) input.bump_into(*node);
    if (input.peek_keyword("move")) input.bump_into(*node);
    NodeBox params = make_node(NodeKind::ClosureParamList);
    if (input.peek_punct("||")) {
        input.bump_into(*params);
        input.bump_into(*params);
    } else {
        if (!input.peek_punct("|")) return expected_found(input, "`|`");
        input.bump_into(*params);
        while (!input.peek_punct("|")) {
            NodeBox param = make_node(NodeKind::ClosureParam);
            VX_CHECK(parse_outer_attrs(input, *param));
            VX_CHECK(add(*param, input, parse_pattern_no_top_alt));
            if (input.peek_op(":")) {
                input.bump_into(*param);
                VX_CHECK(add(*param, input, parse_type));
            }
            params->add(std::move(param));
            if (input.peek_punct(",")) {
                input.bump_into(*params);
                continue;
            }
            if (!input.peek_punct("|")) return expected_found(input, "`,` or `|`");
        }
        input.bump_into(*params);
    }
    node->add(std::move(params));
    if (input.peek_punct("->")) {
        VX_CHECK(add(*node, input, parse_opt_ret_type));
        if (!input.peek_group(Delimiter::Brace)) return expected_found(input, "`{`");
        VX_CHECK(add(*node, parse_block_with_keywords(input, 0)));
        return node;
    }
    Restrictions body_r = r;
    body_r.stmt_expr = false;
    body_r.allow_let = false;
    VX_CHECK(add(*node, parse_expr_with(input, body_r)));
    return node;
}

// The label of `break 'a` and `continue 'a`.
Status parse_opt_jump_label(ParseStream& input, Node& node) {
    if (!input.peek_lifetime()) return success();
    VX_CHECK(add(node, input, parse_lifetime));
    return success();
}

// break := `break` lifetime? expr?      continue := `continue` lifetime?
// return := `return` expr?
Result<NodeBox> parse_jump(ParseStream& input, Restrictions r) {
    StringView word = input.peek_text();
    NodeKind kind = word == "break"      ? NodeKind::BreakExpr
                    : word == "continue" ? NodeKind::ContinueExpr
                                         : NodeKind::ReturnExpr;
    NodeBox node = input.bump_into_new(kind);
    if (kind == NodeKind::BreakExpr && peek_label(input))
        return input.error("parentheses are required around this expression to avoid confusion with a labeled break expression");
    if (kind != NodeKind::ReturnExpr) VX_CHECK(parse_opt_jump_label(input, *node));
    if (kind == NodeKind::ContinueExpr) return node;
    // In a condition the `{` after `break` is the block: `while break {}` has no value.
    if (!can_begin_expr(input) || (kind == NodeKind::BreakExpr && r.no_struct && input.peek_group(Delimiter::Brace)))
        return node;
    VX_CHECK(add(*node, input, parse_expr));
    return node;
}

// let := `let` pattern `=` scrutinee, the scrutinee stopping before `&&` and `||`.
Result<NodeBox> parse_let(ParseStream& input, Restrictions r) {
    NodeBox node = input.bump_into_new(NodeKind::LetExpr);
    VX_CHECK(add(*node, input, parse_pattern));
    if (!input.peek_op("=")) return input.error("expected `=`");
    input.bump_into(*node);
    Restrictions scrutinee_r;
    scrutinee_r.no_struct = r.no_struct;
    VX_CHECK(add(*node, parse_assoc(input, scrutinee_r, Prec::Compare)));
    return node;
}

// The operands that begin with a keyword: `true`, `_`, `if`, `match`, loops, jumps,
// closures with `move`/`async`, `let` (in conditions), `unsafe`/`const`/`async` blocks.
Result<NodeBox> parse_keyword_expr(ParseStream& input, Restrictions r) {
    StringView word = input.peek_text();
    if (word == "true" || word == "false") {
        NodeBox lit = input.bump_into_new(NodeKind::LitExpr);
        return lit;
    }
    if (word == "_") {
        NodeBox underscore = input.bump_into_new(NodeKind::UnderscoreExpr);
        return underscore;
    }
    if (word == "if") return parse_if(input);
    if (word == "match") return parse_match(input);
    if (word == "loop" || word == "while" || word == "for") return parse_loop(input, NodeBox());
    if (word == "break" || word == "continue" || word == "return") return parse_jump(input, r);
    if (word == "move") return parse_closure(input, r);
    if (word == "let") {
        if (!r.allow_let) return input.error("expected expression, found `let` statement");
        return parse_let(input, r);
    }
    if (word == "unsafe" || word == "const") {
        if (!input.peek_group(Delimiter::Brace, 1)) {
            ParseStream after = input.fork();
            after.bump();
            return expected_found(after, "`{`");
        }
        return parse_block_with_keywords(input, 1);
    }
    if (word == "async") {
        if (input.peek_group(Delimiter::Brace, 1)) return parse_block_with_keywords(input, 1);
        if (input.peek_keyword("move", 1) && input.peek_group(Delimiter::Brace, 2))
            return parse_block_with_keywords(input, 2);
        return parse_closure(input, r);
    }
    return expected_expression(input);
}

}  // namespace

bool peek_label(const ParseStream& input) {
    size_t width = input.lifetime_width();
    return width && input.peek_op(":", width);
}

// label := `'` ident `:`         (`'outer:`; a keyword such as `'static` names no label)
Result<NodeBox> parse_label(ParseStream& input) {
    if (!peek_label(input)) return expected_found(input, "label");
    NodeBox label = make_node(NodeKind::Label);
    if (input.lifetime_width() == 1) {
        input.bump_into(*label, TokenRole::Name);  // a `$l:lifetime` fragment
    } else {
        if (is_reserved_word(input.peek_text(1)))
            return SyntaxError(input.current_span(), "labels cannot use keyword names");
        input.bump_into(*label);
        input.bump_into(*label, TokenRole::Name);
    }
    input.bump_into(*label);
    return label;
}

// The operands that are not paths, prefix operators or invisible groups.
Result<NodeBox> parse_compound(ParseStream& input, Restrictions r) {
    const TokenEntry* e = input.peek_entry();
    if (!e) return expected_expression(input);
    switch (e->kind) {
        case TokenKind::Literal: {
            NodeBox lit = input.bump_into_new(NodeKind::LitExpr);
            return lit;
        }
        case TokenKind::Group:
            switch (e->delimiter) {
                case Delimiter::Parenthesis: return parse_paren_or_tuple(input);
                case Delimiter::Bracket: return parse_array(input);
                case Delimiter::Brace: return parse_block_with_keywords(input, 0);
                case Delimiter::None:
                    if (peek_label(input)) return parse_labeled(input);
                    break;
            }
            break;
        case TokenKind::Punct:
            if (e->ch == '|') return parse_closure(input, r);
            if (e->ch == '\'' && peek_label(input)) return parse_labeled(input);
            break;
        case TokenKind::Ident: return parse_keyword_expr(input, r);
    }
    return expected_expression(input);
}

}  // namespace expr_detail

// block := `{` inner-attrs statement* `}`
Result<NodeBox> parse_block(ParseStream& input) {
    NestingGuard guard(input);
    if (guard.exceeded()) return guard.error();
    // A block passed through a declarative macro (`$body:block`) arrives wrapped in
    // an invisible group.
    // The Block stands for the braces; the invisible group around them is not kept.
    if (input.peek_group(Delimiter::None) && see_through(input.peek_tree()).is_group(Delimiter::Brace)) {
        TokenTree braces = see_through(input.bump());
        NodeBox block = make_group_node(NodeKind::Block, braces);
        ParseStream contents = input.nested(braces);
        VX_CHECK(parse_block_contents(contents, *block));
        return block;
    }
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Brace));
    NodeBox block = make_group_node(NodeKind::Block, group.tree);
    VX_CHECK(parse_block_contents(group.contents, *block));
    return block;
}

}  // namespace vexil
