#include "expand/early_exits.h"

#include "quote/quote.h"
#include "syntax/expressions.h"
#include "syntax/parse.h"
#include "tokens/pod_vector.h"

namespace vexil {

namespace {

const SourceTemplate leave_body_template("leaving the body", "break '__vexil_body");

const SourceTemplate parens_template("parentheses", "()");

const SourceTemplate branch_head_template("`?` head", "match ::vexil::__private::Branch::branch");

const SourceTemplate branch_arms_template("`?` arms", R"({
    ::vexil::__private::ControlFlow::Continue(__vexil_value) => __vexil_value,
    ::vexil::__private::ControlFlow::Break(__vexil_residual) => {
        break '__vexil_body ::vexil::__private::FromResidual::from_residual(__vexil_residual)
    }
})");

void append_trees_to(Node& node, const TokenStream& trees) {
    for (TokenTree tree : trees) node.add(tree);
}

// Moves the attributes at the front of `from`'s children onto `to`.
void move_exit_attrs(Node& from, Node& to) {
    for (Element& e : from.children)
        if (e.is_node() && e.node().kind == NodeKind::Attr) to.add(std::move(e.node_box()));
}

// The one expression child of `node` (the operand or the value), or null.
Element* exit_expr_child(Node& node) {
    for (Element& e : node.children)
        if (e.is_node() && is_expr_kind(e.node().kind)) return &e;
    return nullptr;
}

// The span of the node's own token that `is` picks, or the call site.
template <class Is>
Span own_token_span(const Node& node, Is is) {
    for (const Element& e : node.children)
        if (e.is_token() && e.token().valid() && is(e.token())) return e.token().span();
    return Span::call_site();
}

// `return v` becomes `break '__vexil_body v`, at the place of `return`. Gives the
// element of the value, to be walked next, or null.
Element* route_return(Element& e) {
    Node& ret = e.node();
    Span at = own_token_span(ret, [](const TokenTree& t) { return t.is_ident("return"); });
    NodeBox brk = make_node(NodeKind::BreakExpr);
    move_exit_attrs(ret, *brk);
    append_trees_to(*brk, leave_body(at));
    if (Element* value = exit_expr_child(ret)) brk->add(std::move(value->node_box()));
    e.set_node(std::move(brk));
    return exit_expr_child(e.node());
}

// `e?` becomes the match above, in parentheses so that it reads as one operand
// wherever `e?` stood (`x?.len()` at the start of a statement), every generated token
// at the place of `?`, where the compiler reports a failed conversion, resolved at the
// call site as the label is. Gives the operand's element, to be walked next.
Element* route_try(Element& e) {
    Node& tried = e.node();
    Element* operand = exit_expr_child(tried);
    if (!operand) return nullptr;
    Span at = own_token_span(tried, [](const TokenTree& t) { return t.is_punct('?'); }).resolved_at_call_site();
    TokenTree parens = *parens_template.expand(at).begin();

    NodeBox call_args = make_group_node(NodeKind::ParenExpr, parens);
    call_args->add(std::move(operand->node_box()));
    NodeBox match = make_node(NodeKind::MatchExpr);
    append_trees_to(*match, branch_head_template.expand(at));
    match->add(std::move(call_args));
    append_trees_to(*match, branch_arms_template.expand(at));

    NodeBox routed = make_group_node(NodeKind::ParenExpr, parens);
    move_exit_attrs(tried, *routed);
    routed->add(std::move(match));
    e.set_node(std::move(routed));
    // routed ( match head... ( operand ) { arms } )
    Node& m = *e.node().children.back().node_box();
    for (Element& c : m.children)
        if (c.is_node() && c.node().kind == NodeKind::ParenExpr) return &c.node().children.front();
    return nullptr;
}

// Whether the walk stays out of `node`: code whose exits are not the function's, and
// types (array lengths are constants).
bool has_own_exits(const Node& node) {
    NodeKind k = node.kind;
    if (k == NodeKind::ClosureExpr || is_item_kind(k) || is_type_kind(k)) return true;
    if (k == NodeKind::BlockExpr) {
        auto async_or_const = [](const TokenTree& t) { return t.is_ident("async") || t.is_ident("const"); };
        for (const Element& e : node.children)
            if (e.is_token() && e.token().valid() && async_or_const(e.token())) return true;
    }
    return false;
}

// The standard macros that evaluate their arguments in place, as expressions, so that
// an exit in them leaves the function. `assert!`, `debug_assert!` and `dbg!` are not
// among them: what they print quotes their arguments as written.
bool evaluates_arguments_in_place(StringView name) {
    static constexpr StringView names[] = {
        "assert_eq", "assert_ne", "debug_assert_eq", "debug_assert_ne", "eprint", "eprintln", "format",
        "format_args", "panic", "print", "println", "todo", "unimplemented", "unreachable", "vec", "write",
        "writeln"};
    for (StringView n : names)
        if (n == name) return true;
    return false;
}

// The argument group of a macro call whose path is one of those names, or null.
Element* in_place_arguments(Node& call) {
    Element* args = nullptr;
    const Node* path = nullptr;
    for (Element& e : call.children) {
        if (e.is_node() && e.node().kind == NodeKind::Path) path = &e.node();
        if (e.is_token() && e.token().valid() && e.token().is_group()) args = &e;
    }
    if (!path || !args) return nullptr;
    // A path of one segment holding one name: `println`, not `std::println`, a path
    // the user's own macro could have too.
    const Node* segment = path->children.size() == 1 && path->children[0].is_node() ? &path->children[0].node() : nullptr;
    if (!segment || segment->children.size() != 1 || !segment->children[0].is_token()) return nullptr;
    const TokenTree& name = segment->children[0].token();
    return name.is_ident() && evaluates_arguments_in_place(name.text()) ? args : nullptr;
}

void route_in(PodVector<Element*>& pending);

// Routes the exits in the arguments of a standard macro, read as expressions separated
// by commas; arguments that do not read so (`vec![x; n]`) are left as written.
void route_macro_arguments(Element& args) {
    TokenTree group = args.token();
    if (!may_exit_early(group.contents())) return;
    Result<NodeBox> list = parse_whole<NodeBox>(group.contents(), group.span(), [](ParseStream& input) -> Result<NodeBox> {
        NodeBox holder = make_node(NodeKind::TupleExpr);
        while (!input.is_empty()) {
            VX_TRY(NodeBox expr, parse_expr(input));
            holder->add(std::move(expr));
            if (input.is_empty()) break;
            if (!input.peek_punct(",")) return input.error("expected `,`");
            input.bump_into(*holder);
        }
        return holder;
    });
    if (!list.ok()) return;
    PodVector<Element*> pending;
    for (size_t i = list.value()->children.size(); i-- > 0;) pending.push_back(&list.value()->children[i]);
    route_in(pending);
    TokenStreamBuilder out;
    out.open_group(group.delimiter(), group.span(), group.span_open(), group.span_close());
    print(*list.value(), out);
    out.close_group();
    args.set_token(*out.finish().begin(), TokenRole::Token);
}

void route_in(PodVector<Element*>& pending) {
    while (!pending.empty()) {
        Element* e = pending.back();
        pending.pop_back();
        if (!e->is_node() || has_own_exits(e->node())) continue;
        NodeKind kind = e->node().kind;
        if (kind == NodeKind::ReturnExpr || kind == NodeKind::TryExpr) {
            if (Element* next = kind == NodeKind::ReturnExpr ? route_return(*e) : route_try(*e)) pending.push_back(next);
            continue;
        }
        if (kind == NodeKind::MacroExpr || kind == NodeKind::MacroStmt)
            if (Element* args = in_place_arguments(e->node())) route_macro_arguments(*args);
        auto& children = e->node().children;
        for (size_t i = children.size(); i-- > 0;) pending.push_back(&children[i]);
    }
}

}  // namespace

bool never_returns(ast::Signature signature) {
    ast::Type ret = ast::see_through(signature.ret().ty());
    return ret && ret.kind() == NodeKind::NeverType;
}

bool runs_in_labelled_block(ast::Signature signature, const attr::InstrumentArgs& args) {
    return !signature.async_token() && (args.ret_args || args.err_args) && !never_returns(signature);
}

TokenStream leave_body(Span span) { return leave_body_template.expand(span.resolved_at_call_site()); }

void route_early_exits(Node& body) {
    PodVector<Element*> pending;
    for (size_t i = body.children.size(); i-- > 0;) pending.push_back(&body.children[i]);
    route_in(pending);
}

bool may_exit_early(const TokenStream& tokens) noexcept {
    if (tokens.empty()) return false;
    const TokenBuffer& buffer = *tokens.buffer().get();
    for (uint32_t i = tokens.begin_index(); i < tokens.end_index(); ++i) {
        const TokenEntry& e = buffer.entries[i];
        if (e.kind == TokenKind::Punct && e.ch == '?') return true;
        if (e.kind == TokenKind::Ident && buffer.text_of(e) == "return") return true;
    }
    return false;
}

}  // namespace vexil
