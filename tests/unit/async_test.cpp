// Desugared async methods: which bodies are recognised, and how they are rebuilt.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "expand/async.h"
#include "entry/instrument.h"
#include "syntax/items.h"
#include "tokens/lexer.h"
#include "tokens/span.h"

#include "expand_test_util.h"

namespace vexil {
namespace {

using test::canonical;
using test::Expansion;


// What detection says of a function: "none", or the form with its details.
std::string detect(std::string_view item) {
    test::Source src(item, test::Joining::On, "item.rs");
    if (!src.ok) return "lex error";
    Result<NodeBox> fn = test::parse_all(src, parse_fn_item);
    if (!fn.ok()) return "parse error: " + fn.error().first_text();
    std::optional<AsyncInfo> info = AsyncInfo::from_fn(**fn);
    if (!info) return "none";
    if (const auto* block = std::get_if<AsyncBodyForm::AsyncBlock>(&info->form.shape))
        return block->boxed ? "boxed block" : "block";
    std::string self = info->concrete_self_type ? to_string(to_tokens(*info->concrete_self_type)) : "-";
    return "inner fn, self " + self + ", replaces `" + to_string(to_tokens(*info->replaced_stmt)).substr(0, 12) + "`";
}

struct DetectCase {
    const char* item;
    const char* expected;
};

class AsyncDetection : public ::testing::TestWithParam<DetectCase> {};

TEST_P(AsyncDetection, RecognisesTheDesugaredShapes) {
    EXPECT_EQ(detect(GetParam().item), GetParam().expected) << GetParam().item;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AsyncDetection,
    ::testing::Values(
        DetectCase{"async fn f() { async move {} }", "none"},
        DetectCase{"fn f() -> F { async move { 1 } }", "block"},
        DetectCase{"fn f() -> F { async { 1 } }", "block"},
        DetectCase{"fn f() -> F { Box::pin(async move { 1 }) }", "boxed block"},
        DetectCase{"fn f() -> F { ::std::boxed::Box::pin(async move { 1 }) }", "boxed block"},
        DetectCase{"fn f() -> F { Box::<_>::pin(async move { 1 }) }", "boxed block"},
        DetectCase{"fn f() -> F { MyBox::pin(async move { 1 }) }", "boxed block"},
        DetectCase{"fn f() -> F { Pin::from(async move { 1 }) }", "none"},
        DetectCase{"fn f() -> F { Box::new(async move { 1 }) }", "none"},
        DetectCase{"fn f() -> F { fut.boxed() }", "none"},
        DetectCase{"fn f() -> F { Box::pin() }", "none"},
        DetectCase{"fn f() -> F { (Box::pin(async move { 1 })) }", "none"},
        DetectCase{"fn f() -> F { Box::pin(async move { 1 }) as F }", "none"},
        DetectCase{"fn f() -> F { return Box::pin(async move { 1 }); }", "none"},
        DetectCase{"fn f() -> F { Box::pin(async move { 1 }); let x = 1; fn g() {} }", "boxed block"},
        DetectCase{"fn f() -> F { Box::pin(obj.run()) }", "none"},
        DetectCase{"fn f(&self, x: u32) -> F { async fn run(_self: &Foo, x: u32) {} Box::pin(run(self, x)) }",
                   "inner fn, self Foo, replaces `async fn run`"},
        DetectCase{"fn f(self) -> F { async fn run(_self: Foo) {} Box::pin(run(self)) }",
                   "inner fn, self Foo, replaces `async fn run`"},
        DetectCase{"fn f(self) -> F { async fn run(mut _self: Foo) {} Box::pin(run(self)) }",
                   "inner fn, self Foo, replaces `async fn run`"},
        DetectCase{"fn f(&self) -> F { async fn run(_self: &&Foo) {} Box::pin(run(self)) }",
                   "inner fn, self -, replaces `async fn run`"},
        DetectCase{"fn f(&self) -> F { async fn run(_self: (Foo,)) {} Box::pin(run(self)) }",
                   "inner fn, self -, replaces `async fn run`"},
        DetectCase{"fn f() -> F { async fn run(x: u8) {} Box::pin(run(1)) }", "inner fn, self -, replaces `async fn run`"},
        DetectCase{"fn f() -> F { async fn run() {} Box::pin(run::<T>()) }", "inner fn, self -, replaces `async fn run`"},
        DetectCase{"fn f() -> F { async fn run() {} Box::pin(::run()) }", "inner fn, self -, replaces `async fn run`"},
        DetectCase{"fn f() -> F { async fn run() {} Box::pin(self::run()) }", "none"},
        DetectCase{"fn f() -> F { fn run() {} Box::pin(run()) }", "none"},
        DetectCase{"fn f() -> F { { async fn run() {} } Box::pin(run()) }", "none"},
        DetectCase{"fn f() -> F { async fn run(_self: &A) {} async fn run(_self: &B) {} Box::pin(run(self)) }",
                   "inner fn, self A, replaces `async fn run`"}));


const char* ASYNC_BODY_TAIL =
    "let __vexil_instrument_future = async move { 1 }; if !__vexil_attr_span.is_disabled() { "
    "::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await } else { "
    "__vexil_instrument_future.await }";

TEST(AsyncRewrite, BoxedBlockIsInstrumentedInPlace) {
    Expansion e("", "fn f(&self, x: u8) -> F { #![allow(unused)] let y = 2; Box::pin(async { 1 }); }");
    std::string want = canonical(
        std::string("fn f(&self, x: u8) -> F { #![allow(unused)] let y = 2; ::std::boxed::Box::pin(async move { "
                    "let __vexil_attr_span = ::vexil::span!(target: module_path!(), ::vexil::Level::INFO, \"f\", "
                    "self = ::vexil::field::debug(&self), x = x,); ") +
        ASYNC_BODY_TAIL + " }) }");
    EXPECT_EQ(e.text(), want);
}

TEST(AsyncRewrite, BareBlockKeepsItsAttributes) {
    Expansion e("", "fn f() -> F { #[allow(unused)] async { 1 } }");
    std::string want = canonical(
        std::string("fn f() -> F { #[allow(unused)] async move { let __vexil_attr_span = ::vexil::span!(target: "
                    "module_path!(), ::vexil::Level::INFO, \"f\",); ") +
        ASYNC_BODY_TAIL + " } }");
    EXPECT_EQ(e.text(), want);
}

TEST(AsyncRewrite, InnerFunctionIsRebuiltWithSelfRenamed) {
    Expansion e("fields(id = self.id, t = 1 as Self)",
                "fn f(&self) -> F { let a = 1; async fn run(_self: &Foo) -> u8 { 1 } Box::pin(run(self)) }");
    std::string text = e.text();
    // The statements around the inner function are unchanged, the tail call included.
    EXPECT_EQ(text.rfind(canonical("fn f(&self) -> F"), 0), 0u) << text;
    EXPECT_NE(text.find(canonical("let a = 1; async fn run(_self: &Foo) -> u8")), std::string::npos) << text;
    std::string tail = canonical("Box::pin(run(self))") + " }";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    // Named after the outer function; `_self` recorded as `self`; field values renamed.
    EXPECT_NE(text.find(canonical("::vexil::span!(target: module_path!(), ::vexil::Level::INFO, \"f\", self = "
                                  "::vexil::field::debug(&_self), id = _self.id, t = 1 as Foo)")),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("__vexil_attr_fake_return"), std::string::npos) << text;
}

TEST(AsyncRewrite, SkipOfSelfAndOfUnderscoreSelf) {
    const char* item = "fn f(&self) -> F { async fn run(_self: &Foo) {} Box::pin(run(self)) }";
    std::string skipped = Expansion("skip(self)", item).text();
    EXPECT_NE(skipped.find(canonical("::vexil::span!(target: module_path!(), ::vexil::Level::INFO, \"f\",)")),
              std::string::npos)
        << skipped;
    EXPECT_EQ(skipped.find(canonical("self = ::vexil::field::debug(&_self)")), std::string::npos) << skipped;
    EXPECT_NE(Expansion("skip(_self)", item).text().find("attempting to skip non-existent parameter"), std::string::npos);
}

TEST(AsyncRewrite, WithoutConcreteSelfTypeUnderscoreSelfIsOrdinary) {
    Expansion e("", "fn f(_self: &Foo) {}");
    EXPECT_NE(e.text().find(canonical("_self = ::vexil::field::debug(&_self),")), std::string::npos) << e.text();
}

}  // namespace
}  // namespace vexil
