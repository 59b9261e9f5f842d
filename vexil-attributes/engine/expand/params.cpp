#include "expand/params.h"

namespace vexil {

namespace {

// Whether an attribute is `#[cfg(...)]` or `#[cfg_attr(...)]`. A `$m:meta` fragment
// arrives in an invisible group.
bool is_cfg_attr(ast::Attr attr) {
    const TokenTree* brackets = attr.brackets();
    if (attr.bang() || !brackets) return false;
    TokenStream contents = brackets->contents();
    for (;;) {
        if (contents.empty()) return false;
        TokenTree first = *contents.begin();
        if (!first.is_group(Delimiter::None)) return first.is_ident("cfg") || first.is_ident("cfg_attr");
        contents = first.contents();
    }
}

// Patterns are at most as deep as the parser's nesting bound, so plain recursion is safe.
// `cfg_attrs`: those of the struct pattern fields on the way down.
void collect(ast::Pat fragment, RecordType type, const TokenStream& cfg_attrs, ObjectVector<ParamName>& out) {
    ast::Pat pat = ast::see_through(fragment);
    if (ast::IdentPat ident = pat.as<ast::IdentPat>()) {
        if (const TokenTree* name = ident.name()) out.push_back({see_through(*name), type, cfg_attrs});
    } else if (ast::RefPat ref = pat.as<ast::RefPat>()) {
        if (ast::Pat inner = ref.inner()) collect(inner, type, cfg_attrs, out);
    } else if (ast::StructPat record = pat.as<ast::StructPat>()) {
        // The parts' types cannot be read from the declared type: debug-record them.
        for (ast::StructPatField field : record.field_list().fields()) {
            ast::Pat field_pat = field.pattern();
            if (!field_pat) continue;
            TokenStreamBuilder field_cfg;
            field_cfg.append(cfg_attrs);
            append_cfg_attrs(field.attrs(), field_cfg);
            collect(field_pat, RecordType::Debug, field_cfg.finish(), out);
        }
    } else if (ast::TuplePat tuple = pat.as<ast::TuplePat>()) {
        for (ast::Pat element : tuple.elements()) collect(element, RecordType::Debug, cfg_attrs, out);
    } else if (ast::TupleStructPat tuple_struct = pat.as<ast::TupleStructPat>()) {
        for (ast::Pat element : tuple_struct.field_list().elements())
            collect(element, RecordType::Debug, cfg_attrs, out);
    }
}

}  // namespace

void append_cfg_attrs(ast::ViewList<ast::Attr> attrs, TokenStreamBuilder& out) {
    for (ast::Attr attr : attrs)
        if (is_cfg_attr(attr)) print(attr.syntax(), out);
}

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
    collect(pattern, record_type, TokenStream(), out);
    return out;
}

}  // namespace vexil
