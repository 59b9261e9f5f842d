// Expansions of whole functions: the spans generated tokens must carry, and bodies
// that arrive in invisible groups. Whole expansions are golden files (golden_test.cpp).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "entry/instrument.h"
#include "syntax/parse.h"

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

// Code nested twice as deep as rustc's own parser takes reads strictly, whatever
// nests: a `const fn` is refused (not rebuilt through its raw body), and an
// asynchronous-trait body is still found inside `Box::pin`. The caller's stack holds a
// few hundred levels; the entry reads deeper input on a stack of its own.
TEST(Expand, DeepCodeReadsStrictly) {
    struct Form {
        const char* name;
        const char *before, *open, *core, *close, *after;
    };
    const Form forms[] = {
        {"parentheses", "", "(", "1", ")", ""},
        {"blocks", "", "{ ", "1", " }", ""},
        {"closures", "", "|a| ", "1", "", ""},
        {"unary operators", "", "!-*&", "x", "", ""},
        {"assignments", "", "x = ", "1", "", ""},
        {"binary operators", "", "1 + (", "1", ")", ""},
        {"method arguments", "", "x.f(", "1", ")", ""},
        {"arrays", "", "[", "1", "]", ""},
        {"generics", "let _: ", "Box<", "u8", ">", " = x;"},
        {"reference types", "let _: ", "&", "u8", "", " = x;"},
        {"tuple types", "let _: ", "(", "u8", ",)", " = x;"},
        {"turbofish", "f::<", "Box<", "u8", ">", ">()"},
        {"patterns", "let ", "(&", "x", ",)", " = y;"},
        {"if chains", "", "if a { 1 } else ", "{ 1 }", "", ""},
        {"ifs in ifs", "", "if a { ", "1", " } else { 0 }", ""},
        {"matches", "", "match x { _ => ", "1", " }", ""},
        {"let blocks", "", "{ let x = ", "1", "; x }", ""},
    };
    auto repeat = [](const char* s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        std::string body = f.before + repeat(f.open, 2000) + f.core + repeat(f.close, 2000) + f.after;
        Expansion refused("", "const fn f() -> u8 { " + body + " }");
        EXPECT_EQ(refused.text(), canonical("compile_error!(\"the `#[instrument]` attribute may not be used with `const fn`s\");"));
    }
    std::string deep_async = "fn f(&self) -> Pin<Box<dyn Future<Output = u8>>> { Box::pin(async move { " +
                             repeat("(", 2000) + "1" + repeat(")", 2000) + " }) }";
    Expansion desugared("ret", deep_async);
    std::string text = desugared.text();
    // The future, not the outer function, is instrumented.
    EXPECT_EQ(text.rfind("fn f ( & self ) -> Pin < Box < dyn Future < Output = u8 >>> { Box :: pin "
                         "( async move { let __vexil_attr_span", 0), 0u)
        << text.substr(0, 300);
    EXPECT_NE(text.find("let __vexil_instrument_future = async move"), std::string::npos) << text.substr(0, 300);
}

// One nesting limit wherever the nesting is, within a few levels of what the item
// itself takes. A head nested too deeply keeps the function, unchanged, with the error
// at a deep token of the nest; a body nested too deeply stays raw tokens, instrumented.
TEST(Expand, OneNestingLimitForArgumentsSignaturesAndBodies) {
    struct Context {
        const char* label;
        const char* args_before;  // the nest goes between the parts
        const char* args_after;
        const char* item_before;
        const char* item_after;
        const char* core;  // what the innermost parentheses hold
        bool keeps_function;
    };
    const Context contexts[] = {
        {"field value", "fields(x = ", ")", "fn f() {}", "", "1", false},
        {"parameter type", "", "", "fn f(x: ", ") {}", "u8", true},
        {"return type", "", "", "fn f() -> ", " {}", "u8", true},
        {"parameter pattern", "", "", "fn f(", ": (u8,)) {}", "x,", true},
        {"body", "", "", "fn f() -> u8 { ", " }", "1", true},
    };
    const int limit = ParseStream::max_nesting;
    auto nest = [](int depth, const char* core) {
        return std::string(size_t(depth), '(') + core + std::string(size_t(depth), ')');
    };
    for (const Context& c : contexts) {
        for (int depth : {limit - 8, limit + 1}) {
            SCOPED_TRACE(std::string(c.label) + " at depth " + std::to_string(depth));
            bool in_args = *c.args_before != '\0';
            std::string args = in_args ? c.args_before + nest(depth, c.core) + c.args_after : "";
            std::string item = in_args ? c.item_before : c.item_before + nest(depth, c.core) + c.item_after;
            Expansion e(args, item);
            std::string text = e.text();
            std::optional<TokenTree> error_path;
            for (TokenTree t : e.output)
                if (t.is_ident("compile_error") && !error_path) error_path = t;
            bool body = std::string_view(c.label) == "body";
            if (depth < limit || body) {
                EXPECT_FALSE(error_path) << text;
                EXPECT_NE(text.find(":: vexil :: span !"), std::string::npos) << text;
                continue;
            }
            ASSERT_TRUE(error_path) << text;
            EXPECT_NE(text.find(std::string_view(ParseStream::nesting_message)), std::string::npos) << text;
            EXPECT_EQ(text.rfind(canonical(item), 0) == 0, c.keeps_function) << text;
            if (in_args) continue;
            // The error is at an opening parenthesis of the nest, past the depth that parses.
            std::string at = e.where(error_path->span());
            size_t column = std::stoul(at.substr(at.find(':') + 1));
            size_t nest_start = std::string_view(c.item_before).size() + 1;
            EXPECT_EQ(item[column - 1], '(') << at;
            EXPECT_GT(column, nest_start + size_t(limit - 8 - 8)) << at;
        }
    }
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
        std::string text(to_string(instrument(TokenStream(), with_invisible_body(src.tokens))));
        EXPECT_NE(text.find(canonical("::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, \"f\", x = x,)")),
                  std::string::npos)
            << item << "\n"
            << text;
    }
}

}  // namespace
}  // namespace vexil
