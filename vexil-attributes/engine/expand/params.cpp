/*
 * Finds the names a parameter pattern binds and settles how each is recorded. The declared type is
 * judged first, and that verdict is carried down the pattern: it passes through references
 * unchanged but turns into Debug once a pattern takes a value apart. Pattern kinds not handled
 * here add no names.
 */
#include "expand/params.h"

namespace vexil {

namespace {

// Patterns are at most as deep as the parser's nesting bound, so plain recursion is safe.
void collect(ast::Pat fragment, RecordType type, ObjectVector<ParamName>& out) {
    ast::Pat pat = ast::see_through(fragment);
    if (ast::IdentPat ident = pat.as<ast::IdentPat>()) {
        if (const TokenTree* name = ident.name()) out.push_back({see_through(*name), type});
    } else if (ast::RefPat ref = pat.as<ast::RefPat>()) {
        // The verdict still holds because references were stripped from the type as well: `&n:
        // &u32` records `n` as a plain value.
        if (ast::Pat inner = ref.inner()) collect(inner, type, out);
    } else if (ast::StructPat record = pat.as<ast::StructPat>()) {
        // The parts' types cannot be read from the declared type: debug-record them.
        for (ast::StructPatField field : record.field_list().fields())
            if (ast::Pat field_pat = field.pattern()) collect(field_pat, RecordType::Debug, out);
    } else if (ast::TuplePat tuple = pat.as<ast::TuplePat>()) {
        for (ast::Pat element : tuple.elements()) collect(element, RecordType::Debug, out);
    } else if (ast::TupleStructPat tuple_struct = pat.as<ast::TupleStructPat>()) {
        for (ast::Pat element : tuple_struct.field_list().elements()) collect(element, RecordType::Debug, out);
    }
}

}  // namespace

RecordType record_type_from_ty(ast::Type type) {
    ast::Type t = ast::see_through(type);
    while (ast::RefType ref = t.as<ast::RefType>()) t = ast::see_through(ref.referent());
    // Just the last segment counts: `&std::string::String` gives `String`, hence Value, while
    // `Option<u8>` gives Debug.
    StringView last = t.as<ast::PathType>().path().last_segment_text();
    for (StringView plain : PLAIN_VALUE_TYPES)
        if (plain == last) return RecordType::Value;
    return RecordType::Debug;
}

ObjectVector<ParamName> param_names(ast::Pat pattern, RecordType record_type) {
    ObjectVector<ParamName> out;
    collect(pattern, record_type, out);
    return out;
}

}  // namespace vexil
