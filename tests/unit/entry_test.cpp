// The entry reads a function leniently first and parses its body only when the strict
// read could change the expansion; every expansion must be the one of the strict read
// (or, where that fails, of the lenient one), token for token and span for span.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attr/instrument_args.h"
#include "entry/instrument.h"
#include "entry/instrument_block.h"
#include "entry/testing.h"
#include "tokens/lexer.h"
#include "tokens/span.h"

namespace vexil {
namespace {

// Every entry of `stream`: kind, text or character, spacing, span ids.
std::vector<std::string> entries(const TokenStream& stream) {
    std::vector<std::string> out;
    const TokenBuffer* buffer = stream.buffer().get();
    for (uint32_t i = stream.begin_index(); buffer && i < stream.end_index(); ++i) {
        const TokenEntry& e = buffer->entries[i];
        std::string line = std::to_string(int(e.kind)) + " @" + std::to_string(e.span.id);
        if (e.kind == TokenKind::Group)
            line += " d" + std::to_string(int(e.delimiter)) + " " + std::to_string(e.span_open) + "/" + std::to_string(e.span_close) +
                    " n" + std::to_string(e.extent);
        else if (e.kind == TokenKind::Punct)
            line += std::string(" ") + e.ch + (e.spacing == Spacing::Joint ? " joint" : "");
        else
            line += " " + std::string(buffer->text_of(e));
        out.push_back(line);
    }
    return out;
}

TEST(Entry, ExpandsAsTheStrictReadWouldOrTheLenientOneWhereItFails) {
    const char* items[] = {
        "fn f(x: u32) -> u32 { x + 1 }",
        "pub(crate) fn g<T: Clone>(t: T) -> impl Clone where T: Copy { let c = || t; c() }",
        "#[inline] fn inner_attributes() { #![allow(unused)] let x = 1; }",
        "async fn a(x: &str) -> u8 { 1 }",
        "fn desugared(&self) -> Pin<Box<dyn Future<Output = ()> + Send + '_>> { Box::pin(async move { let x = 1; }) }",
        "fn desugared_bare(&self) -> impl Future<Output = u8> { async move { 1 } }",
        "fn with_async_inside() { let f = async { 1 }; }",
        "const fn c() -> u8 { 1 }",
        "pub const unsafe fn cu() {}",
        "fn items() { fn inner() {} struct S; impl S { fn m(&self) {} } }",
        "unsafe extern \"C\" fn e(x: *const u8) -> ! { loop {} }",
        "fn m() { println!(\"{}\", 1); }",
        "fn s(self: Box<Self>, (a, b): (u8, u8)) {}",
        "fn broken_body() { let = ; }",
        "fn broken_async_body() { async move { let = ; } }",
        "const fn broken_const() { let = ; }",
        "fn empty() {}",
    };
    const char* argument_lists[] = {"", "skip_all, ret, err", "level = \"debug\", fields(x = 1)"};
    for (const char* args_text : argument_lists) {
        for (const char* item_text : items) {
            SpanTable spans;
            Result<TokenStream> args = lex(args_text, "args.rs", spans);
            Result<TokenStream> item = lex(item_text, "item.rs", spans);
            ASSERT_TRUE(args.ok() && item.ok()) << item_text;
            // As under the compiler: no table, so joined spans are their first span and
            // both expansions see the same span ids.
            SpanTableScope no_table(nullptr);
            Result<attr::InstrumentArgs> parsed = attr::parse_instrument_args(args.value());
            ASSERT_TRUE(parsed.ok()) << args_text;
            Result<TokenStream> strict = instrument_strict(parsed.value(), item.value());
            TokenStream expected =
                strict.ok() ? strict.value() : instrument_lenient(parsed.value(), item.value());
            EXPECT_EQ(entries(instrument(args.value(), item.value())), entries(expected))
                << args_text << " / " << item_text;
        }
    }
}

// Tokens as text, one space apart, delimiters included.
std::string text_of(const TokenStream& stream) {
    std::string out;
    for (TokenTree t : stream) {
        if (t.is_group()) {
            static const char* opens[] = {"( ", "{ ", "[ ", ""};
            static const char* closes[] = {") ", "} ", "] ", ""};
            int d = int(t.delimiter());
            out += opens[d] + text_of(t.contents()) + closes[d];
        } else if (t.is_punct()) {
            out += std::string(1, t.ch()) + " ";
        } else {
            out += std::string(t.text()) + " ";
        }
    }
    return out;
}

// A block's expansion is its head, then each associated item: a method the block
// instruments as `instrument` gives it alone, anything else as written.
TEST(Entry, BlockExpandsEachMethodAsTheAttributeOnItAlone) {
    struct Piece {
        const char* written;
        bool instrumented;
        const char* expected = nullptr;  // when not as written
    };
    struct Case {
        const char* head;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {"impl<const N: usize> S<N>",
         {{"fn braces_in_return() -> Foo<{ N }> { Foo }", true},
          {"fn g<T>(t: T) where T: Fn() -> u8 { t() }", true},
          {"fn broken_body() { let = ; }", true},
          {"pub(crate) unsafe extern \"C\" fn after(x: u8) {}", true}}},
        {"#[derive(Debug)] pub unsafe trait T: Sized where Self: Clone",
         {{"#![allow(unused)]", false},
          {"const C: u8 = { 1 };", false},
          {"type A;", false},
          {"m! { fn hidden() {} }", false},
          {"m!(fn also_hidden() {});", false},
          {"fn declared(&self, x: u8);", false},
          {"#[inline] fn defaulted(&self, x: u8) -> u8 { x }", true},
          {"const fn constant() -> u8 { 1 }", false},
          {"#[vexil::instrument(ret)] fn own(&self) {}", false},
          {"#[doc = \"d\"] #[no_instrument] #[inline] fn marked(&self) {}", false,
           "#[doc = \"d\"] #[inline] fn marked(&self) {}"},
          {"#[no_instrument(x)] fn marker_with_arguments() {}", false}}},
    };
    for (const char* args_text : {"", "level = \"debug\", fields(k = 1)"}) {
        for (const Case& c : cases) {
            std::string block = std::string(c.head) + " {";
            for (const Piece& p : c.pieces) block += std::string(" ") + p.written;
            block += " }";
            SpanTable spans;
            Result<TokenStream> args = lex(args_text, "args.rs", spans);
            Result<TokenStream> item = lex(block, "item.rs", spans);
            ASSERT_TRUE(args.ok() && item.ok()) << block;
            std::string expected = text_of(lex(c.head, "head.rs", spans).value()) + "{ ";
            for (const Piece& p : c.pieces) {
                Result<TokenStream> piece = lex(p.expected ? p.expected : p.written, "piece.rs", spans);
                ASSERT_TRUE(piece.ok()) << p.written;
                expected += text_of(p.instrumented ? instrument(args.value(), piece.value()) : piece.value());
            }
            expected += "} ";
            ASSERT_TRUE(is_impl_or_trait(item.value())) << block;
            EXPECT_EQ(text_of(instrument(args.value(), item.value())), expected) << args_text << " / " << block;
        }
    }
}

// Only the head decides: a function that returns or takes `impl Trait`, or whose body
// holds an impl, is a function; a trait alias has no block.
TEST(Entry, OnlyImplBlocksAndTraitsAreBlocks) {
    struct Case {
        const char* item;
        bool block;
    };
    const Case cases[] = {
        {"impl S {}", true},
        {"#[a] pub(crate) unsafe impl<T> Tr for fn(T) where T: Fn() {}", true},
        {"pub unsafe auto trait A {}", true},
        {"fn f() -> impl Tr { impl S {} }", false},
        {"unsafe fn g(x: impl Tr) {}", false},
        {"trait Alias = Tr;", false},
        {"struct S {}", false},
    };
    for (const Case& c : cases) {
        SpanTable spans;
        Result<TokenStream> item = lex(c.item, "item.rs", spans);
        ASSERT_TRUE(item.ok()) << c.item;
        EXPECT_EQ(is_impl_or_trait(item.value()), c.block) << c.item;
    }
}

// With an argument error the block stays as written, followed by the error, so that
// the uses of its methods still compile.
TEST(Entry, BlockWithAnArgumentErrorStaysAsWritten) {
    SpanTable spans;
    Result<TokenStream> args = lex("level = 1, level = 2", "args.rs", spans);
    Result<TokenStream> item = lex("impl S { fn f(&self) {} }", "item.rs", spans);
    ASSERT_TRUE(args.ok() && item.ok());
    EXPECT_EQ(text_of(instrument(args.value(), item.value())),
              "impl S { fn f ( & self ) { } } : : core : : compile_error ! { \"expected only a single `level` "
              "argument\" } ");
}

}  // namespace
}  // namespace vexil
