#include "expand/renamer.h"
#include "tokens/short_lists.h"

namespace vexil {

String path_to_string(ast::Path path) { return path.text(); }

// The pairs apply in list order, each to the identifier as the earlier ones left it.
void IdentAndTypesRenamer::visit_ident(Element& ident) {
    auto before = [](const IndexedPair& a, const IndexedPair& b) {
        return a.text != b.text ? a.text < b.text : a.pair < b.pair;
    };
    if (indexed_pairs_ != ident_pairs.size()) {
        ident_index_.clear();
        for (size_t i = 0; i < ident_pairs.size(); ++i) ident_index_.push_back({ident_pairs[i].first.text(), i});
        // The pairs are one function's parameters.
        stable_sort(ident_index_.begin(), ident_index_.end(), before);
        indexed_pairs_ = ident_pairs.size();
    }
    IndexedPair key{ident.token().text(), 0};
    while (true) {
        // The first pair at or after `key.pair` that matches the identifier as it is now.
        size_t lo = lower_bound_index(ident_index_.data(), ident_index_.size(),
                                      [&](const IndexedPair& entry) { return before(entry, key); });
        if (lo == ident_index_.size() || ident_index_[lo].text != key.text) return;
        size_t pair = ident_index_[lo].pair;
        ident.set_token(ident_pairs[pair].second, TokenRole::Name);
        key = IndexedPair{ident.token().text(), pair + 1};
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
