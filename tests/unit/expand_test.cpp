// Expansions of whole functions, compared as canonical token text with the expected
// Rust (lexed the same way), and the spans the generated tokens must carry.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "entry/instrument.h"
#include "syntax/parse.h"
#include "tokens/lexer.h"
#include "tokens/span.h"

#include "expand_test_util.h"

namespace vexil {
namespace {

using test::canonical;
using test::Expansion;



// The no-return shim, with `T` as the type.
std::string shim(std::string_view type) {
    return "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, "
           "clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, "
           "clippy::unreachable)] if false { let __vexil_attr_fake_return: " +
           std::string(type) + " = loop {}; return __vexil_attr_fake_return; }";
}

std::string sync_span(std::string_view level, std::string_view span_args) {
    return "let __vexil_attr_span; let __vexil_attr_guard; if ::vexil::level_enabled!(" + std::string(level) +
           ") || ::vexil::if_log_enabled!(" + std::string(level) +
           ", { true } else { false }) { __vexil_attr_span = ::vexil::span!(" + std::string(span_args) +
           "); __vexil_attr_guard = __vexil_attr_span.enter(); }";
}

const std::string INFO = "::vexil::Level::INFO";

struct Case {
    const char* label;
    const char* args;
    const char* item;
    std::string expected;
};

// Without a printer GoogleTest dumps the struct's bytes, std::string's uninitialised
// inline buffer included, which memory checkers report.
void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

class ExpandTest : public ::testing::TestWithParam<Case> {};

TEST_P(ExpandTest, GivesExpectedTokens) {
    const Case& c = GetParam();
    Expansion e(c.args, c.item);
    EXPECT_EQ(e.text(), canonical(c.expected)) << c.label;
}

std::string sync_no_event(std::string_view head, std::string_view span_args, std::string_view shim_type,
                          std::string_view body) {
    return std::string(head) + " { {} #[allow(clippy::suspicious_else_formatting)] { " +
           sync_span(INFO, span_args) + " #[warn(clippy::suspicious_else_formatting)] { " + shim(shim_type) + " { " +
           std::string(body) + " } } } }";
}

INSTANTIATE_TEST_SUITE_P(
    BodyShapes, ExpandTest,
    ::testing::Values(
        Case{"sync, no event", "", "fn f() {}",
             sync_no_event("fn f()", "target: module_path!(), ::vexil::Level::INFO, \"f\",", "()", "")},
        Case{"sync, ret", "ret", "fn f(a: u64) -> u64 { a }",
             "fn f(a: u64) -> u64 { {} " + sync_span(INFO, "target: module_path!(), " + INFO + ", \"f\", a = a,") +
                 " #[allow(clippy::redundant_closure_call)] let x = (move || { " + shim("u64") +
                 " { a } })(); ::vexil::event!(target: module_path!(), " + INFO + ", return = ?x); x }"},
        Case{"sync, err", "err(Debug)", "fn f() -> Result<(), E> { Ok(()) }",
             "fn f() -> Result<(), E> { {} " + sync_span(INFO, "target: module_path!(), " + INFO + ", \"f\",") +
                 " #[allow(clippy::redundant_closure_call)] match (move || { " + shim("Result<(), E>") +
                 " { Ok(()) } })() { #[allow(clippy::unit_arg)] Ok(x) => Ok(x), Err(e) => { "
                 "::vexil::event!(target: module_path!(), ::vexil::Level::ERROR, error = ?e); Err(e) } } }"},
        Case{"sync, err and ret with levels", "level = \"debug\", err, ret(Display)", "fn f() -> R { g() }",
             "fn f() -> R { {} " +
                 sync_span("::vexil::Level::DEBUG", "target: module_path!(), ::vexil::Level::DEBUG, \"f\",") +
                 " #[allow(clippy::redundant_closure_call)] match (move || { " + shim("R") +
                 " { g() } })() { #[allow(clippy::unit_arg)] Ok(x) => { ::vexil::event!(target: module_path!(), "
                 "::vexil::Level::DEBUG, return = %x); Ok(x) }, Err(e) => { ::vexil::event!(target: "
                 "module_path!(), ::vexil::Level::ERROR, error = %e); Err(e) } } }"},
        Case{"async, no event", "", "async fn f() {}",
             "async fn f() { {} let __vexil_attr_span = ::vexil::span!(target: module_path!(), " + INFO +
                 ", \"f\",); let __vexil_instrument_future = async move { " + shim("()") +
                 " { } }; if !__vexil_attr_span.is_disabled() { ::vexil::Instrument::instrument("
                 "__vexil_instrument_future, __vexil_attr_span).await } else { __vexil_instrument_future.await } }"},
        Case{"async, err and ret, follows_from", "err, ret, follows_from = causes", "async fn f() -> R { g() }",
             "async fn f() -> R { {} let __vexil_attr_span = ::vexil::span!(target: module_path!(), " + INFO +
                 ", \"f\",); let __vexil_instrument_future = async move { let __match_scrutinee = async move { " +
                 shim("R") +
                 " { g() } }.await; match __match_scrutinee { #[allow(clippy::unit_arg)] Ok(x) => { "
                 "::vexil::event!(target: module_path!(), " +
                 INFO +
                 ", return = ?x); Ok(x) }, Err(e) => { ::vexil::event!(target: module_path!(), "
                 "::vexil::Level::ERROR, error = %e); Err(e) } } }; if !__vexil_attr_span.is_disabled() { for "
                 "cause in causes { __vexil_attr_span.follows_from(cause); } ::vexil::Instrument::instrument("
                 "__vexil_instrument_future, __vexil_attr_span).await } else { __vexil_instrument_future.await } }"},
        Case{"async, ret only", "ret", "async fn f() -> u8 { 1 }",
             "async fn f() -> u8 { {} let __vexil_attr_span = ::vexil::span!(target: module_path!(), " + INFO +
                 ", \"f\",); let __vexil_instrument_future = async move { let x = async move { " + shim("u8") +
                 " { 1 } }.await; ::vexil::event!(target: module_path!(), " + INFO +
                 ", return = ?x); x }; if !__vexil_attr_span.is_disabled() { ::vexil::Instrument::instrument("
                 "__vexil_instrument_future, __vexil_attr_span).await } else { __vexil_instrument_future.await } }"}),
    [](const auto& param_info) {
        std::string name = param_info.param.label;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The span macro's arguments for `fn f(...)`, read out of the expansion.
std::string span_args(std::string_view args, std::string_view item) {
    Expansion e(args, item);
    std::string text = e.text();
    std::string open = ":: vexil :: span ! (";
    size_t at = text.find(open);
    if (at == std::string::npos) return "<no span: " + text + ">";
    size_t start = at + open.size();
    int depth = 1;
    size_t i = start;
    for (; i < text.size() && depth > 0; ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')') --depth;
    }
    std::string inner = text.substr(start, i - 1 - start);
    while (!inner.empty() && inner.front() == ' ') inner.erase(inner.begin());
    while (!inner.empty() && inner.back() == ' ') inner.pop_back();
    return inner;
}

struct FieldCase {
    const char* args;
    const char* item;
    const char* expected;  // Rust text of the span macro's arguments
};

class SpanFieldsTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(SpanFieldsTest, RecordsTheRightFields) {
    const FieldCase& c = GetParam();
    EXPECT_EQ(span_args(c.args, c.item), canonical(c.expected)) << c.args << " on " << c.item;
}

INSTANTIATE_TEST_SUITE_P(
    Fields, SpanFieldsTest,
    ::testing::Values(
        FieldCase{"name = \"load\", target = \"parse\", level = \"debug\", parent = None", "fn f() {}",
                  "target: \"parse\", parent: None, ::vexil::Level::DEBUG, \"load\","},
        FieldCase{"", "fn f(a: u64, s: &str, v: Vec<u8>) {}",
                  "target: module_path!(), ::vexil::Level::INFO, \"f\", a = a, s = s, v = "
                  "::vexil::field::debug(&v),"},
        FieldCase{"", "fn f(&self, x: i32) {}",
                  "target: module_path!(), ::vexil::Level::INFO, \"f\", self = ::vexil::field::debug(&self), x = x,"},
        FieldCase{"skip(self)", "fn f(&self, x: i32) {}", "target: module_path!(), ::vexil::Level::INFO, \"f\", x = x,"},
        FieldCase{"", "fn f((a, b): (u8, u8), Point { x, y: py }: Point, Pair(inner): Pair, &r: &u8, _: u8) {}",
                  "target: module_path!(), ::vexil::Level::INFO, \"f\", a = ::vexil::field::debug(&a), b = "
                  "::vexil::field::debug(&b), x = ::vexil::field::debug(&x), py = ::vexil::field::debug(&py), inner = "
                  "::vexil::field::debug(&inner), r = r,"},
        FieldCase{"skip_all, fields(n = 1)", "fn f(a: u8) {}", "target: module_path!(), ::vexil::Level::INFO, \"f\", n = 1"},
        FieldCase{"fields(x = 5)", "fn f(x: u8) {}", "target: module_path!(), ::vexil::Level::INFO, \"f\", x = 5"},
        FieldCase{"fields(x.y = 5)", "fn f(x: u8) {}",
                  "target: module_path!(), ::vexil::Level::INFO, \"f\", x = x, x.y = 5"},
        FieldCase{"fields(x.x = 5)", "fn f(x: u8) {}", "target: module_path!(), ::vexil::Level::INFO, \"f\", x.x = 5"},
        FieldCase{"fields({ X } = 5)", "fn f(x: u8) {}",
                  "target: module_path!(), ::vexil::Level::INFO, \"f\", x = x, { X } = 5"},
        FieldCase{"fields()", "fn f(x: u8) {}", "target: module_path!(), ::vexil::Level::INFO, \"f\", x = x,"},
        FieldCase{"fields(id = _self.id)", "fn f(_self: &Foo) {}",
                  "target: module_path!(), ::vexil::Level::INFO, \"f\", _self = ::vexil::field::debug(&_self), id "
                  "= _self.id"}));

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

TEST(Expand, ShimErasesImplTrait) {
    struct {
        const char* ret;
        const char* shim_type;
    } cases[] = {
        {"impl Iterator<Item = u8>", "_"},
        {"Result<impl Display, E>", "Result<_, E>"},
        {"(impl A, Vec<impl B>)", "(_, Vec<_>)"},
        {"&'a impl Trait", "&'a _"},
        {"impl Iterator<Item = impl Display>", "_"},
        // `!` cannot be a binding's type on stable Rust.
        {"!", "_"},
    };
    for (const auto& c : cases) {
        std::string item = std::string("fn f() -> ") + c.ret + " { g() }";
        Expansion e("", item);
        std::string want = canonical(std::string("let __vexil_attr_fake_return: ") + c.shim_type + " = loop {};");
        EXPECT_NE(e.text().find(want), std::string::npos) << c.ret << "\n" << e.text();
        // The signature keeps the declared type.
        EXPECT_EQ(e.text().rfind(canonical(std::string("fn f() -> ") + c.ret), 0), 0u) << e.text();
    }
}

TEST(Expand, ConstFnIsRefused) {
    Expansion e("", "const fn f() -> u8 { 1 }");
    EXPECT_EQ(e.text(), canonical("compile_error!(\"the `#[instrument]` attribute may not be used with `const fn`s\")"));
    for (TokenTree t : e.output) EXPECT_TRUE(t.span().is_call_site());
}

TEST(Expand, LenientPathKeepsAnUnparsableBody) {
    // The body does not parse, so `const` is not refused and the tokens pass unchanged.
    Expansion e("", "const fn f() { let x = ; }");
    std::string text = e.text();
    EXPECT_EQ(text.rfind("const fn f ()", 0), 0u) << text;
    EXPECT_NE(text.find(canonical("{ let x = ; }")), std::string::npos) << text;
}

TEST(Expand, ArgumentErrorReplacesTheFunction) {
    Expansion e("level = 6", "fn f() {}");
    EXPECT_EQ(e.text().rfind(":: core :: compile_error !", 0), 0u) << e.text();
    EXPECT_EQ(e.text().find("fn f"), std::string::npos);
}

TEST(Expand, NonFunctionGivesTheLenientError) {
    Expansion e("", "struct S;");
    EXPECT_EQ(e.text().rfind(":: core :: compile_error !", 0), 0u) << e.text();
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
            EXPECT_NE(text.find(ParseStream::nesting_message), std::string::npos) << text;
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

TEST(Expand, InnerAttributesComeFirst) {
    Expansion e("", "#[inline] pub fn f() { #![allow(unused)] 1; }");
    std::string text = e.text();
    EXPECT_EQ(text.rfind(canonical("#[inline] pub fn f()"), 0), 0u) << text;
    // Inside the new body: the inner attribute, then the (empty) warnings block.
    size_t inner = text.find(canonical("#![allow(unused)] {} #[allow(clippy::suspicious_else_formatting)]"));
    EXPECT_NE(inner, std::string::npos) << text;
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
        SpanTable spans;
        SpanTableScope scope(&spans);
        Result<TokenStream> tokens = lex(item, "item.rs", spans);
        ASSERT_TRUE(tokens.ok());
        std::string text = to_string(instrument(TokenStream(), with_invisible_body(tokens.value())));
        EXPECT_NE(text.find(canonical("::vexil::span!(target: module_path!(), ::vexil::Level::INFO, \"f\", x = x,)")),
                  std::string::npos)
            << item << "\n"
            << text;
    }
}

}  // namespace
}  // namespace vexil
