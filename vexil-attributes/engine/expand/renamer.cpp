#include "expand/renamer.h"

namespace vexil {

std::string path_to_string(ast::Path path) { return path.text(); }

// The pairs apply in list order, each to the identifier as the earlier ones left it.
void IdentAndTypesRenamer::visit_ident(Element& ident) {
    auto before = [](const IndexedPair& a, const IndexedPair& b) {
        return a.text != b.text ? a.text < b.text : a.pair < b.pair;
    };
    if (indexed_pairs_ != ident_pairs.size()) {
        ident_index_.clear();
        // An insertion sort: the pairs are one function's parameters.
        for (size_t i = 0; i < ident_pairs.size(); ++i) {
            IndexedPair entry{ident_pairs[i].first.text(), i};
            ident_index_.push_back(entry);
            size_t j = i;
            for (; j > 0 && before(entry, ident_index_[j - 1]); --j) ident_index_[j] = ident_index_[j - 1];
            ident_index_[j] = entry;
        }
        indexed_pairs_ = ident_pairs.size();
    }
    IndexedPair key{ident.token().text(), 0};
    while (true) {
        // The first pair at or after `key.pair` that matches the identifier as it is now.
        size_t lo = 0, hi = ident_index_.size();
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            if (before(ident_index_[mid], key)) lo = mid + 1;
            else hi = mid;
        }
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
