// Custom span fields: the `fields(...)` argument, e.g.
// `fields(user.id = id, ?request, %peer, pending, { KEY } = 1)`.
#pragma once

#include <cstdint>

#include "attr/owned_node.h"
#include "tokens/error.h"
#include "tokens/object_optional.h"
#include "tokens/object_vector.h"
#include "syntax/parse.h"
#include "tokens/token.h"

namespace vexil::attr {

// How a field's value is recorded: `?` (debug), `%` (display) or as a value.
enum class FieldKind : uint8_t { Debug, Display, Value };

// Appends `?`, `%` or nothing, with the call-site span.
void print(FieldKind kind, TokenStreamBuilder& out);

// A field's name: identifiers joined by dots (`user.id`, reserved words allowed),
// or one expression in braces (`{ KEY }`).
class FieldName {
public:
    enum class Kind : uint8_t { Dotted, Braced };

    // field-name := `{` expression `}` | any-ident ( `.` any-ident )*
    static Result<FieldName> parse(ParseStream& input);
    // Dotted: the identifiers and dots as written. Braced: a brace group with the
    // call-site span around the expression's tokens.
    void print(TokenStreamBuilder& out) const;

    Kind kind() const { return kind_; }
    bool is_dotted() const { return kind_ == Kind::Dotted; }
    bool is_braced() const { return kind_ == Kind::Braced; }
    // Dotted: the identifiers (at least one), without the dots.
    const ObjectVector<TokenTree>& idents() const { return idents_; }
    // Dotted: the dots, one fewer than the identifiers.
    const ObjectVector<TokenTree>& dots() const { return dots_; }
    // Braced: the expression, else nullptr.
    const Node* braced() const { return braced_ ? &**braced_ : nullptr; }

private:
    FieldName(ObjectVector<TokenTree> idents, ObjectVector<TokenTree> dots)
        : kind_(Kind::Dotted), idents_(std::move(idents)), dots_(std::move(dots)) {}
    explicit FieldName(OwnedNode braced) : kind_(Kind::Braced), braced_(std::move(braced)) {}

    Kind kind_;
    ObjectVector<TokenTree> idents_;
    ObjectVector<TokenTree> dots_;
    ObjectOptional<OwnedNode> braced_;
};

// One custom field.
struct Field {
    FieldName name;
    ObjectOptional<OwnedNode> value;  // the expression after `=`
    FieldKind kind = FieldKind::Value;

    // field := ( `%` | `?` )? field-name ( `=` ( `%` | `?` )? expression )?
    // A sigil after `=` overrides one before the name.
    static Result<Field> parse(ParseStream& input);
    // `name = kind value`; without a value `name = ::vexil::field::Empty`, or
    // `kind name` for a debug or display field.
    void print(TokenStreamBuilder& out) const;
};

// The list of `fields(...)`, with the commas as written.
struct Fields {
    struct Entry {
        Field field;
        ObjectOptional<TokenTree> comma;  // the `,` that followed the field
    };
    ObjectVector<Entry> entries;

    // fields := `fields` `(` ( field ( `,` field )* `,`? )? `)`
    static Result<Fields> parse(ParseStream& input);
    // Each field, then its comma when one was written (with its own span).
    void print(TokenStreamBuilder& out) const;
    TokenStream to_tokens() const;

    bool empty() const { return entries.empty(); }
    size_t size() const { return entries.size(); }
};

}  // namespace vexil::attr
