// Helpers shared by the expansion tests: an expansion of lexed argument and item text,
// and the canonical token text of expected Rust.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "entry/instrument.h"
#include "tokens/lexer.h"
#include "tokens/span.h"

namespace vexil::test {

struct Expansion {
    SpanTable spans;
    std::string source;
    TokenStream output;

    Expansion(std::string_view args, std::string_view item) : source(item) {
        SpanTableScope scope(&spans);
        Result<TokenStream> a = lex(args, "args.rs", spans);
        Result<TokenStream> i = lex(source, "item.rs", spans);
        EXPECT_TRUE(a.ok() && i.ok());
        if (a.ok() && i.ok()) output = instrument(a.value(), i.value());
    }

    std::string text() const { return to_string(output); }

    // `line:col` of a span of the item, or `call-site`.
    std::string where(Span span) const {
        if (span.is_call_site()) return "call-site";
        const SourceLocation* at = spans.location(span);
        return at ? std::to_string(at->line) + ":" + std::to_string(at->column) : "?";
    }
};

// Expected Rust (balanced), lexed and printed the way outputs are.
inline std::string canonical(std::string_view rust) {
    SpanTable spans;
    Result<TokenStream> t = lex(rust, "expected.rs", spans);
    EXPECT_TRUE(t.ok()) << rust;
    return t.ok() ? to_string(t.value()) : std::string();
}

}  // namespace vexil::test
