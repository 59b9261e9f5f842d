#include "expand/params.h"

#include <algorithm>

#include "syntax/paths.h"
#include "syntax/patterns.h"
#include "syntax/types.h"

namespace vexil {

namespace {

// Patterns are at most as deep as the parser's nesting bound, so plain recursion is safe.
void collect(const Node& fragment, RecordType type, std::vector<ParamName>& out) {
    const Node& pat = see_through(fragment);
    switch (pat.kind) {
        case NodeKind::IdentPat:
            if (const TokenTree* name = ident_pat_name(pat)) out.push_back({see_through(*name), type});
            break;
        case NodeKind::RefPat:
            if (const Node* inner = ref_pat_inner(pat)) collect(*inner, type, out);
            break;
        // The parts' types cannot be read from the declared type: debug-record them.
        case NodeKind::StructPat:
            for (const Node* field : struct_pat_field_patterns(pat)) collect(*field, RecordType::Debug, out);
            break;
        case NodeKind::TuplePat:
        case NodeKind::TupleStructPat:
            for (const Node* element : pat_elements(pat)) collect(*element, RecordType::Debug, out);
            break;
        default: break;
    }
}

}  // namespace

RecordType record_type_from_ty(const Node& type) {
    const Node* t = &see_through(type);
    while (t && is_ref_type(*t)) {
        t = ref_type_referent(*t);
        if (t) t = &see_through(*t);
    }
    if (!t || !is_path_type(*t)) return RecordType::Debug;
    const Node* path = type_path(*t);
    if (!path) return RecordType::Debug;
    std::string_view last = last_segment_text(*path);
    bool plain = std::find(PLAIN_VALUE_TYPES.begin(), PLAIN_VALUE_TYPES.end(), last) != PLAIN_VALUE_TYPES.end();
    return plain ? RecordType::Value : RecordType::Debug;
}

std::vector<ParamName> param_names(const Node& pattern, RecordType record_type) {
    std::vector<ParamName> out;
    collect(pattern, record_type, out);
    return out;
}

}  // namespace vexil
