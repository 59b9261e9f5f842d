/*
 * Parses the list of custom span fields and prints it back as tokens. Fields::parse opens the
 * parentheses and calls Field::parse per entry, which in turn uses FieldName::parse and reads an
 * optional value; printing follows the same nesting. Names and commas keep the tokens that were
 * parsed, while sigils, `=` and braces are made anew with the call-site span. Parsing consumes its
 * stream as it goes, so a failed parse does not put tokens back.
 */
#include "attr/fields.h"

#include "attr/keywords.h"
#include "syntax/expressions.h"

namespace vexil::attr {

namespace {

// Takes a `%` or `?` sigil when one is next; otherwise leaves `kind` as it is.
void opt_sigil(ParseStream& input, FieldKind& kind) {
    // Having no sigil is not an error, and `kind` then keeps the caller's value; Field::parse
    // relies on this when it calls twice with the same variable.
    if (input.peek_punct("%")) {
        input.bump();
        kind = FieldKind::Display;
    } else if (input.peek_punct("?")) {
        input.bump();
        kind = FieldKind::Debug;
    }
}

}  // namespace

void print(FieldKind kind, TokenStreamBuilder& out) {
    switch (kind) {
        case FieldKind::Debug: out.punct('?', Spacing::Alone, Span::call_site()); break;
        case FieldKind::Display: out.punct('%', Spacing::Alone, Span::call_site()); break;
        case FieldKind::Value: break;
    }
}

Result<FieldName> FieldName::parse(ParseStream& input) {
    if (input.peek_group(Delimiter::Brace)) {
        VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Brace));
        // Tokens after the expression stay in the group; the whole-argument parse
        // reports the first of them ("unexpected token, expected `}`").
        VX_TRY(OwnedNode&& expr, parse_owned_expr(group.contents));
        // A braced name leaves idents_ and dots_ empty; print tells the two forms apart by
        // braced_.
        return FieldName(std::move(expr));
    }
    ObjectVector<TokenTree> idents, dots;
    VX_TRY(TokenTree&& first, parse_any_ident(input));
    idents.push_back(see_through(first));
    // Each pass takes one dot and then requires an identifier, so there is always one dot fewer
    // than identifiers, and a trailing dot as in `user.` is an error.
    while (input.peek_punct(".")) {
        dots.push_back(input.bump());
        VX_TRY(TokenTree&& next, parse_any_ident(input));
        idents.push_back(see_through(next));
    }
    return FieldName(std::move(idents), std::move(dots));
}

void FieldName::print(TokenStreamBuilder& out) const {
    if (braced_) {
        out.open_group(Delimiter::Brace, Span::call_site());
        braced_->print(out);
        out.close_group();
        return;
    }
    for (size_t i = 0; i < idents_.size(); ++i) {
        // Dot i - 1 stands before identifier i: for `a.b.c`, dots_[0] is printed before `b` and
        // dots_[1] before `c`.
        if (i > 0 && i - 1 < dots_.size()) out.append(dots_[i - 1]);
        out.append(idents_[i]);
    }
}

Result<Field> Field::parse(ParseStream& input) {
    FieldKind kind = FieldKind::Value;
    opt_sigil(input, kind);
    VX_TRY(FieldName&& name, FieldName::parse(input));
    ObjectOptional<OwnedNode> value;
    if (input.peek_punct("=")) {
        input.bump();
        // This call can replace the sigil read before the name: `?a = %b` ends as Display, while
        // `?a = b` stays Debug.
        opt_sigil(input, kind);
        VX_TRY(OwnedNode&& expr, parse_owned_expr(input));
        value = std::move(expr);
    }
    return Field{std::move(name), std::move(value), kind};
}

void Field::print(TokenStreamBuilder& out) const {
    const Span cs = Span::call_site();
    if (value) {
        name.print(out);
        out.punct('=', Spacing::Alone, cs);
        // The sigil is printed after `=` wherever it was written, so `?user = id` comes out as
        // `user = ?id`.
        attr::print(kind, out);
        value->print(out);
    } else if (kind == FieldKind::Value) {
        // A declared field without a value yet.
        name.print(out);
        out.punct('=', Spacing::Alone, cs);
        // The leading `::` makes the path start at the crate name, so a local item called `vexil`
        // does not capture it.
        out.puncts("::", cs);
        out.ident("vexil", cs);
        out.puncts("::", cs);
        out.ident("field", cs);
        out.puncts("::", cs);
        out.ident("Empty", cs);
    } else {
        // Without a value the sigil goes before the name, and `?request` is printed as it was
        // written.
        attr::print(kind, out);
        name.print(out);
    }
}

Result<Fields> Fields::parse(ParseStream& input) {
    VX_CHECK(kw::fields.parse(input));
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Parenthesis));
    ParseStream& content = group.contents;
    Fields fields;
    while (!content.is_empty()) {
        VX_TRY(Field&& field, Field::parse(content));
        // The last field may stand without a comma. `a, b` gives two entries, the second with no
        // comma; `a, b,` also gives two, both with one, and the loop condition then ends the list.
        // `fields()` gives no entries.
        if (content.is_empty()) {
            fields.entries.push_back({std::move(field), {}});
            break;
        }
        VX_TRY(TokenTree&& comma, parse_punct(content, ','));
        fields.entries.push_back({std::move(field), std::move(comma)});
    }
    return fields;
}

void Fields::print(TokenStreamBuilder& out) const {
    for (const Entry& entry : entries) {
        entry.field.print(out);
        // The comma is printed only if it was written, so code that appends more tokens after the
        // list has to check whether the last entry has one.
        if (entry.comma) out.append(*entry.comma);
    }
}

TokenStream Fields::to_tokens() const {
    TokenStreamBuilder out;
    print(out);
    return out.finish();
}

}  // namespace vexil::attr
