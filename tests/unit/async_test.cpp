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
    // Each stage that can fail returns a string of its own, so an item that does not lex or parse
    // shows up as a mismatch in the table and is not mistaken for `none`, which means a valid
    // function without a recognised shape.
    test::Source src(item, test::Joining::On, "item.rs");
    if (!src.ok) return "lex error";
    Result<NodeBox> fn = test::parse_all(src, parse_fn_item);
    if (!fn.ok()) return "parse error: " + std::string(fn.error().first_text());
    // `cast` gets a plain pointer into the tree, which `fn` goes on owning, so `fn` has to stay
    // alive for as long as `info` and its handles are read.
    AsyncInfo info = AsyncInfo::from_fn(ast::Fn::cast(fn.value().get()));
    if (!info) return "none";
    // The block forms return here; only the inner-function form goes on to print a self type and a
    // replaced statement.
    if (info.form.is_async_block()) return info.form.boxed() ? "boxed block" : "block";
    // A `-` marks an inner function for which no concrete self type was found, as with `_self:
    // &&Foo` or no `_self` at all.
    std::string self = info.concrete_self_type ? std::string(to_string(to_tokens(*info.concrete_self_type))) : "-";
    // Twelve characters are exactly the length of `async fn run`, so the table shows which
    // statement is replaced without repeating its parameters and body.
    return "inner fn, self " + self + ", replaces `" + std::string(to_string(to_tokens(info.replaced_stmt.syntax()))).substr(0, 12) + "`";
}

struct DetectCase {
    const char* item;
    const char* expected;
};

class AsyncDetection : public ::testing::TestWithParam<DetectCase> {};

TEST_P(AsyncDetection, RecognisesTheDesugaredShapes) {
    // Parameterised cases are named by index by default, so the item's source is streamed to tell
    // which row failed.
    EXPECT_EQ(detect(GetParam().item), GetParam().expected) << GetParam().item;
}

// The rows fix the limits of the match. The callee may carry generics or a longer path, and
// `MyBox::pin` counts too, but `Box::new` and `Pin::from` do not. Parentheses, a cast or a
// `return` around the call end the match. The inner function must be async and stand directly in
// the body: one inside a nested block is not found. With two functions called `run`, the first one
// supplies the self type (`A`, not `B`). One `&` is taken off the type of `_self`, so `&Foo` gives
// `Foo`, while `&&Foo` and a tuple give none.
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
        // Only the tail expression is the future: one built in a statement is dropped
        // there, and the body is an ordinary one.
        DetectCase{"fn f() -> F { let x = 1; fn g() {} Box::pin(async move { x }) }", "boxed block"},
        DetectCase{"fn a() { async { 1 }; let z = 2; }", "none"},
        DetectCase{"fn b() { async { 1 }; }", "none"},
        DetectCase{"fn c() { let _ = 0; Box::pin(async { 1 }); }", "none"},
        DetectCase{"fn f() -> F { Box::pin(async move { 1 }); let x = 1; fn g() {} }", "none"},
        DetectCase{"fn f() -> F { async move { 1 }; m! {} }", "none"},
        DetectCase{"fn f() -> F { async fn run() {} Box::pin(run()); }", "none"},
        DetectCase{"fn f() -> F { async fn run() {} Box::pin(run()); let x = 1; }", "none"},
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

// Whole rewrites are golden files (golden/async_trait_*.rs).

TEST(AsyncRewrite, SkipOfSelfAndOfUnderscoreSelf) {
    const char* item = "fn f(&self) -> F { async fn run(_self: &Foo) {} Box::pin(run(self)) }";
    // The traced function is the inner one, whose parameter is `_self`, yet the skip list has to
    // name it `self`, as the user wrote it in the method.
    std::string skipped = Expansion("skip(self)", item).text();
    // With its only parameter skipped, the span has no fields: nothing stands between the comma
    // after the name and the closing parenthesis.
    EXPECT_NE(skipped.find(canonical("::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, \"f\",)")),
              std::string::npos)
        << skipped;
    EXPECT_EQ(skipped.find(canonical("self = ::vexil::field::debug(&_self)")), std::string::npos) << skipped;
    // `_self` is not a name the user can skip here, because the parameter was already renamed to
    // `self` when the list is checked; the expansion carries the error text instead.
    EXPECT_NE(Expansion("skip(_self)", item).text().find("attempting to skip non-existent parameter"), std::string::npos);
}

TEST(AsyncRewrite, WithoutConcreteSelfTypeUnderscoreSelfIsOrdinary) {
    // A plain function has no inner async function, so the renaming does not apply and the field
    // keeps the name `_self`.
    Expansion e("", "fn f(_self: &Foo) {}");
    EXPECT_NE(e.text().find(canonical("_self = ::vexil::field::debug(&_self),")), std::string::npos) << e.text();
}

}  // namespace
}  // namespace vexil
