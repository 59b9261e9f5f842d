// Which names a parameter binds, and how each is recorded: as a plain value or
// through its debug formatting. Decided from the declared type's text alone.
#pragma once

#include <utility>

#include "syntax/ast.h"
#include "tokens/object_vector.h"
#include "tokens/text.h"

namespace vexil {

enum class RecordType : uint8_t {
    Value,  // passed to the span macro directly
    Debug,  // passed through `::vexil::field::debug(&x)`
};

// Types recorded as plain values, by the text of a path type's last segment.
inline constexpr StringView PLAIN_VALUE_TYPES[] = {
    "bool",        "str",         "u8",          "i8",          "u16",          "i16",
    "u32",         "i32",         "u64",         "i64",         "u128",         "i128",
    "f32",         "f64",         "usize",       "isize",       "String",       "NonZeroU8",
    "NonZeroI8",   "NonZeroU16",  "NonZeroI16",  "NonZeroU32",  "NonZeroI32",   "NonZeroU64",
    "NonZeroI64",  "NonZeroU128", "NonZeroI128", "NonZeroUsize", "NonZeroIsize", "Wrapping",
};

// A path type whose last segment names a plain-value type gives Value; references are
// looked through; every other type gives Debug.
RecordType record_type_from_ty(ast::Type type);

struct ParamName {
    TokenTree ident;  // the pattern's own identifier token
    RecordType record_type;
    TokenStream cfg_attrs;  // the `cfg` and `cfg_attr` attributes of the struct pattern fields it is in
};

// Names bound by a parameter pattern, depth first, left to right. Inside struct,
// tuple and tuple-struct patterns every name is debug-recorded.
ObjectVector<ParamName> param_names(ast::Pat pattern, RecordType record_type);

// Appends the `#[cfg(...)]` and `#[cfg_attr(...)]` attributes among `attrs` to `out`, as
// written: the configuration may remove what they are on.
void append_cfg_attrs(ast::ViewList<ast::Attr> attrs, TokenStreamBuilder& out);

}  // namespace vexil
