// Expansions of whole functions: the spans generated tokens must carry, and bodies
// that arrive in invisible groups. Whole expansions are golden files (golden_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "entry/instrument.h"

#include "expand_test_util.h"

namespace vexil {
namespace {

using test::canonical;
using test::Expansion;

TEST(ExpandSpans, SkipErrorPointsAtTheIdentifier) {
    Expansion e("skip(y)", "fn f(x: u8) {}");
    std::string text = e.text();
    ASSERT_NE(text.find(canonical("__vexil_attr_span = compile_error!(\"attempting to skip non-existent parameter\");")),
              std::string::npos)
        << text;
    // Find the compile_error identifier anywhere in the output and check its span.
    std::vector<TokenStream> pending{e.output};
    bool found = false;
    while (!pending.empty() && !found) {
        TokenStream s = pending.back();
        pending.pop_back();
        for (TokenTree t : s) {
            if (t.is_group()) pending.push_back(t.contents());
            if (t.is_ident("compile_error")) {
                EXPECT_EQ(e.where(t.span()), "1:6");  // `y` in `skip(y)`
                found = true;
            }
        }
    }
    EXPECT_TRUE(found);
}

TEST(ExpandSpans, ShimTakesTheReturnTypeOrTheName) {
    auto shim_if_span = [](std::string_view item) {
        Expansion e("", item);
        std::vector<TokenStream> pending{e.output};
        while (!pending.empty()) {
            TokenStream s = pending.back();
            pending.pop_back();
            for (TokenTree t : s) {
                if (t.is_group()) pending.push_back(t.contents());
                if (t.is_ident("__vexil_attr_fake_return")) return e.where(t.span());
            }
        }
        return std::string("none");
    };
    EXPECT_EQ(shim_if_span("fn name() {}"), "1:4");
    EXPECT_EQ(shim_if_span("fn f() -> Vec<u8> {}"), "1:11");
}

// `fn f() $body` as a declarative macro hands it over: the body inside an invisible group.
TokenStream with_invisible_body(const TokenStream& item) {
    TokenStreamBuilder b;
    for (TokenTree t : item) {
        if (t.is_group(Delimiter::Brace)) {
            b.open_group(Delimiter::None, t.span());
            b.append(t);
            b.close_group();
        } else {
            b.append(t);
        }
    }
    return b.finish();
}

TEST(Expand, BodyInAnInvisibleGroupIsInstrumented) {
    // Strict path (the body parses) and lenient path (it does not).
    for (const char* item : {"fn f(x: u8) -> u8 { x }", "fn f(x: u8) -> u8 { x + }"}) {
        test::Source src(item, test::Joining::On, "item.rs");
        ASSERT_TRUE(src.ok);
        std::string text = to_string(instrument(TokenStream(), with_invisible_body(src.tokens)));
        EXPECT_NE(text.find(canonical("::vexil::span!(target: module_path!(), ::vexil::Level::INFO, \"f\", x = x,)")),
                  std::string::npos)
            << item << "\n"
            << text;
    }
}

}  // namespace
}  // namespace vexil
