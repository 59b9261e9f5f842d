// The parts of the syntax layer that only the tool and the tests use: whole source
// files (the plug-in parses an item and its arguments, never a file), token parsers
// for keywords and literals, a stream's remaining tokens, node queries, path types
// made from a path and some typed views' accessors. Built only with the tool's engine (tool_sources.txt), not into the
// plug-in.
#include "syntax/ast.h"
#include "syntax/items.h"
#include "syntax/parse.h"
#include "syntax/tree.h"
#include "syntax/types.h"

namespace vexil {

Result<NodeBox> parse_file(const TokenStream& tokens, Span scope) {
    return parse_whole<NodeBox>(tokens, scope, [](ParseStream& input) { return parse_source_file(input); });
}

Result<TokenTree> parse_keyword(ParseStream& input, StringView word) {
    if (!input.peek_keyword(word)) return input.error(concat("expected `", word, "`"));
    return input.bump();
}

Result<TokenTree> parse_string_literal(ParseStream& input) {
    if (!input.peek_string_literal()) return input.error("expected string literal");
    return input.bump();
}

Result<TokenTree> parse_integer_literal(ParseStream& input) {
    if (!input.peek_integer_literal()) return input.error("expected integer literal");
    return input.bump();
}

TokenStream ParseStream::remaining() const { return TokenStream(buffer_, pos_, end_); }

PodVector<const Node*> Node::child_nodes() const {
    PodVector<const Node*> out;
    for (const Element& e : children)
        if (e.is_node()) out.push_back(&e.node());
    return out;
}

const TokenTree* Node::token(StringView text) const {
    for (const Element& e : children) {
        if (!e.is_token()) continue;
        const TokenTree& t = e.token();
        if (t.is_ident() && t.text() == text) return &t;
        if (t.is_punct() && text.size() == 1 && t.ch() == text[0]) return &t;
    }
    return nullptr;
}

NodeBox make_path_type(const Node& path) {
    NodeBox ty = make_node(NodeKind::PathType);
    ty->add(deep_copy(path));
    return ty;
}

namespace ast {

ViewList<Attr> Expr::attrs() const { return ViewList<Attr>(detail::all_of_kind(node_, NodeKind::Attr)); }

Expr Expr::without_attrs() const {
    if (AttrExpr attributed = as<AttrExpr>()) {
        if (Expr inner = attributed.inner()) return inner;
    }
    return *this;
}

const TokenTree* FieldExpr::field() const {
    if (!node_ || node_->children.empty() || !node_->children.back().is_token()) return nullptr;
    return &node_->children.back().token();
}

bool Path::has_leading_colon() const {
    const Node* core = node_ ? &see_through(*node_) : nullptr;
    return core && !core->children.empty() && core->children.front().is_token() &&
           core->children.front().token().is_punct(':');
}

}  // namespace ast

}  // namespace vexil
