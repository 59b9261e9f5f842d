/*
 * Replaces identifiers and path types in a tree, in place, from lists of pairs.
 */
#include "expand/renamer.h"

#include "syntax/paths.h"

namespace vexil {

std::string path_to_string(const Node& path) { return path_text(path); }

void IdentAndTypesRenamer::visit_ident(Element& ident) {
    // Pairs apply in order to the current text: with (a, b) then (b, c), `a` ends as `c`.
    for (const auto& [from, to] : ident_pairs)
        if (ident.token().text() == from.text()) ident.set_token(to, TokenRole::Name);
}

MutVisitor::Walk IdentAndTypesRenamer::visit_type(Element& type) {
    for (const auto& [name, replacement] : type_pairs) {
        // Checked again for each pair, since a replacement may not be a path type.
        if (!type.is_node() || type.node().kind != NodeKind::PathType) break;
        const Node* path = type.node().child(NodeKind::Path);
        if (path && path_to_string(*path) == name) type.set_node(deep_copy(*replacement));
    }
    return Walk::Skip;
}

}  // namespace vexil
