// The parts of the token builder that only the tool and the tests use: expansions
// that report their faults as errors, the span-less expansion, lone tokens and joined
// streams. Built only with the tool's engine (tool_sources.txt), not into the plug-in.
#include "quote/quote.h"

namespace vexil {

Value& Value::operator=(Value other) noexcept {
    destroy();
    ::new (this) Value(std::move(other));
    return *this;
}

TokenTree ident(StringView text, Span span) { return TokenTree::ident(text, span); }
TokenTree integer_literal(uint64_t value, Span span) { return TokenTree::literal(decimal(value), span); }

void join_into(TokenStreamBuilder& out, Slice<TokenStream> items, StringView separator, Span span) {
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out.puncts(separator, span);
        out.append(items[i]);
    }
}

TokenStream join(Slice<TokenStream> items, StringView separator, Span span) {
    TokenStreamBuilder out;
    join_into(out, items, separator, span);
    return out.finish();
}

TokenStream Template::expand(std::initializer_list<Binding> bindings) const {
    return expand(Span::call_site(), bindings);
}

Result<TokenStream> Template::try_expand(Span span, Slice<Binding> bindings) const {
    TokenStreamBuilder out;
    VX_CHECK(expand_into(out, span, bindings));
    return out.finish();
}

Result<TokenStream> Template::try_expand(Span span, std::initializer_list<Binding> bindings) const {
    return try_expand(span, Slice<Binding>(bindings.begin(), bindings.size()));
}

}  // namespace vexil
