/*
 * Finds the names that a parameter pattern binds and decides whether a type is recorded as Value
 * or Debug. param_names starts a recursive walk in which collect dispatches on the pattern kind
 * and appends to one shared vector. The caller's record type survives only through identifier and
 * reference patterns; names found inside a struct, tuple or tuple struct become Debug.
 * record_type_from_ty works on its own, and its result has the type that param_names takes.
 */
#include "expand/params.h"

#include <algorithm>

#include "syntax/paths.h"

namespace vexil {

namespace {

// For `a::b::C` this gives `C`. A segment without a name token falls back to its first identifier,
// and a path without either gives an empty view.
std::string_view last_segment(const Node& path) {
    const Node* last = nullptr;
    for (const Element& e : path.children)
        if (e.is_node() && e.node().kind == NodeKind::PathSegment) last = &e.node();
    if (!last) return {};
    const TokenTree* name = last->name_token();
    if (!name) {
        for (const Element& e : last->children)
            if (e.is_token() && e.token().is_ident()) return e.token().text();
        return {};
    }
    return name->text();
}

// The pattern (or type) node a reference node wraps: its last child node.
const Node* last_child_node(const Node& n) {
    const Node* found = nullptr;
    for (const Element& e : n.children)
        if (e.is_node()) found = &e.node();
    return found;
}

// The name a shorthand struct-pattern field binds (`a`, `ref a`, `mut a`).
const TokenTree* shorthand_name(const Node& field) {
    if (const Node* ident = field.child(NodeKind::IdentPat)) return ident->name_token();
    return field.name_token();
}

// Patterns are at most as deep as the parser's nesting bound, so plain recursion is safe.
void collect(const Node& pat, RecordType type, std::vector<ParamName>& out);

// The record type describes the whole parameter, not its parts, so for `(a, b)` both names get
// Debug.
void collect_elements(const Node& holder, std::vector<ParamName>& out) {
    for (const Element& e : holder.children)
        if (e.is_node() && is_pat_kind(e.node().kind)) collect(e.node(), RecordType::Debug, out);
}

// `S { a: (x, y), ref b }` gives x, y and b. Children that are not fields, such as tokens, are
// passed over.
void collect_struct_fields(const Node& fields, std::vector<ParamName>& out) {
    for (const Element& e : fields.children) {
        if (!e.is_node() || e.node().kind != NodeKind::StructPatField) continue;
        const Node& field = e.node();
        if (field.has_token(":")) {
            // `b: q` binds the names of `q`, not `b`.
            if (const Node* sub = last_child_node(field); sub && is_pat_kind(sub->kind))
                collect(*sub, RecordType::Debug, out);
        } else if (const TokenTree* name = shorthand_name(field)) {
            out.push_back({*name, RecordType::Debug});
        }
    }
}

void collect(const Node& pat, RecordType type, std::vector<ParamName>& out) {
    switch (pat.kind) {
        case NodeKind::IdentPat:
            // Only the bound name is taken; a subpattern after `@` is not entered.
            if (const TokenTree* name = pat.name_token()) out.push_back({*name, type});
            break;
        case NodeKind::RefPat:
            // `&x` keeps the type it was given, matching record_type_from_ty, which also looks
            // through references.
            if (const Node* inner = last_child_node(pat)) collect(*inner, type, out);
            break;
        case NodeKind::StructPat:
            if (const Node* fields = pat.child(NodeKind::StructPatFieldList)) collect_struct_fields(*fields, out);
            break;
        case NodeKind::TuplePat: collect_elements(pat, out); break;
        case NodeKind::TupleStructPat: {
            // The elements sit in the parenthesis group node, or directly under the pattern.
            const Node* group = pat.child_if([](NodeKind k) { return !is_pat_kind(k) && k != NodeKind::Path && k != NodeKind::QualifiedSelf; });
            collect_elements(group ? *group : pat, out);
            break;
        }
        // Other pattern kinds add no names.
        default: break;
    }
}

}  // namespace

// Strips references first, so `&&T` is judged as `T`. Only the last path segment is compared with
// the list, so `a::T` and `T` get the same answer. Whatever is not a path type, or lacks an
// expected part, is Debug.
RecordType record_type_from_ty(const Node& type) {
    const Node* t = &type;
    while (t->kind == NodeKind::RefType) {
        t = last_child_node(*t);
        if (!t) return RecordType::Debug;
    }
    if (t->kind != NodeKind::PathType) return RecordType::Debug;
    const Node* path = t->child(NodeKind::Path);
    if (!path) return RecordType::Debug;
    std::string_view last = last_segment(*path);
    bool plain = std::find(PLAIN_VALUE_TYPES.begin(), PLAIN_VALUE_TYPES.end(), last) != PLAIN_VALUE_TYPES.end();
    return plain ? RecordType::Value : RecordType::Debug;
}

// Names come out in source order with duplicates kept; a pattern that binds nothing gives an empty
// vector.
std::vector<ParamName> param_names(const Node& pattern, RecordType record_type) {
    std::vector<ParamName> out;
    collect(pattern, record_type, out);
    return out;
}

}  // namespace vexil
