#include "expand/renamer.h"

#include <algorithm>


namespace vexil {

std::string path_to_string(ast::Path path) { return path.text(); }

// The pairs apply in list order, each to the identifier as the earlier ones left it.
void IdentAndTypesRenamer::visit_ident(Element& ident) {
    if (indexed_pairs_ != ident_pairs.size()) {
        ident_index_.clear();
        for (size_t i = 0; i < ident_pairs.size(); ++i) ident_index_[ident_pairs[i].first.text()].push_back(i);
        indexed_pairs_ = ident_pairs.size();
    }
    size_t next = 0;
    while (true) {
        auto it = ident_index_.find(ident.token().text());
        if (it == ident_index_.end()) return;
        auto pos = std::lower_bound(it->second.begin(), it->second.end(), next);
        if (pos == it->second.end()) return;
        ident.set_token(ident_pairs[*pos].second, TokenRole::Name);
        next = *pos + 1;
    }
}

MutVisitor::Walk IdentAndTypesRenamer::visit_type(Element& type) {
    for (const auto& [name, replacement] : type_pairs) {
        // A `$t:ty` fragment naming the type is replaced whole, its group with it.
        ast::PathType path_type = type.is_node() ? ast::PathType::cast(&see_through(type.node())) : ast::PathType();
        if (!path_type) break;
        if (ast::Path path = path_type.path(); path && path_to_string(path) == name)
            type.set_node(deep_copy(*replacement));
    }
    return Walk::Skip;
}

}  // namespace vexil
