// Helpers shared by the expansion tests: an expansion of lexed argument and item text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "entry/instrument.h"
#include "test_util.h"

namespace vexil::test {

// The item and the arguments share one span table; positions are the item's.
struct Expansion {
    Source item;
    TokenStream output;

    Expansion(std::string_view args, std::string_view item_text) : item(item_text, Joining::Off, "item.rs") {
        SpanTableScope scope(&item.spans());
        Result<TokenStream> a = item.add(args, "args.rs");
        EXPECT_TRUE(a.ok() && item.ok) << args << " / " << item_text;
        if (a.ok() && item.ok) output = instrument(a.value(), item.tokens);
    }

    std::string text() const { return std::string(to_string(output)); }

    // `line:col` of a span of the item, or `call-site`.
    std::string where(Span span) const { return item.where(span); }
};

}  // namespace vexil::test
