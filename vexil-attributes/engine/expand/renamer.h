// Path text, and the visitor that rewrites custom field values in place: a value
// written with a parameter's user-facing name reads the binding that really holds it,
// and `Self` becomes the concrete self type of a desugared method.
#pragma once

#include <utility>

#include "syntax/ast.h"
#include "tokens/object_vector.h"
#include "tokens/pod_vector.h"
#include "tokens/text.h"

namespace vexil {

// Segment identifiers joined by "::", without a leading `::` or generic arguments.
String path_to_string(ast::Path path);

class IdentAndTypesRenamer : public MutVisitor {
public:
    // (identifier to match, replacement identifier)
    ObjectVector<std::pair<TokenTree, TokenTree>> ident_pairs;
    // (type name text, replacement path type)
    ObjectVector<std::pair<String, NodeBox>> type_pairs;

    void visit_ident(Element& ident) override;
    // Replaces a matching path type as a whole; never walks into a type.
    Walk visit_type(Element& type) override;

private:
    // The identifier pairs' positions sorted by the text they match, then by position:
    // an identifier is looked up by binary search, however many parameters there are.
    struct IndexedPair {
        StringView text;
        size_t pair;
    };
    PodVector<IndexedPair> ident_index_;
    size_t indexed_pairs_ = 0;
};

}  // namespace vexil
