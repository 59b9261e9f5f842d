// The entry reads a function leniently first and parses its body only when the strict
// read could change the expansion; every expansion must be the one of the strict read
// (or, where that fails, of the lenient one), token for token and span for span.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attr/instrument_args.h"
#include "entry/instrument.h"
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

}  // namespace
}  // namespace vexil
