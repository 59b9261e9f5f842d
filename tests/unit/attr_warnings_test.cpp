// Warnings for unrecognised arguments, and argument errors as compile-error tokens.
#include <gtest/gtest.h>

#include "attr_test_util.h"
#include "quote/compile_error.h"

namespace vexil::attr::test {
namespace {

// Checks two token streams built from attribute arguments: the warnings for input the parser
// skipped over, and the `compile_error!` calls made from a parse error. Source text is lexed,
// parsed into `InstrumentArgs`, and turned into output whose text and spans are compared
// separately, since a right text at a wrong place would mislead the user. Spans are compared
// through the `Lexed` that produced the tokens, as a one-based column or `call-site`. The expected
// strings use the one-space token layout of `to_string`, so their spacing matters.
const std::string note =
    "\"found unrecognized input, expected one of: `name`, string literal, `target`, `parent`, `follows_from`, "
    "`level`, `skip`, `skip_all`, `fields`, `err`, `ret`, `,`\"";

// Each warning is three token trees, `#`, `[...]` and `{...}`, which is why the tests below step
// through the output in threes.
std::string item_text() {
    return "# [ warn ( deprecated ) ] { # [ deprecated ( since = \"not actually deprecated\" , note = " + note +
           " ) ] const VEXIL_INSTRUMENT_WARNING : () = () ; let _ = VEXIL_INSTRUMENT_WARNING ; }";
}

// Every token and group boundary of `stream`, as `located` gives them, carries `where`.
void expect_all_at(const TokenStream& stream, const Lexed& lexed, const std::string& where) {
    std::string all = located(stream, lexed);
    size_t pos = 0, count = 0;
    // Each `@` starts a place that runs to the next space or the end of the text, so this works
    // only while no token's own text holds an `@`.
    while ((pos = all.find('@', pos)) != std::string::npos) {
        size_t end = all.find(' ', pos);
        std::string at = all.substr(pos + 1, end == std::string::npos ? std::string::npos : end - pos - 1);
        EXPECT_EQ(at, where) << all;
        ++count;
        if (end == std::string::npos) break;
        pos = end;
    }
    // Without this an empty stream would pass, as the loop would compare nothing.
    EXPECT_GT(count, 0u);
}

// Uses EXPECT because ASSERT macros need a function returning void; after a failure the caller
// goes on with default arguments.
InstrumentArgs parsed(const Lexed& lexed) {
    EXPECT_TRUE(lexed.ok) << lexed.lex_error;
    Result<InstrumentArgs> args = parse_instrument_args(lexed.tokens);
    EXPECT_TRUE(args.ok()) << (args.ok() ? "" : args.error().first_text());
    return args.ok() ? std::move(args).value() : InstrumentArgs{};
}

TEST(Warnings, NoneGivesOneEmptyBraceGroup) {
    Lexed lexed("skip_all, level = 2");
    TokenStream out = parsed(lexed).warnings();
    EXPECT_EQ(located(out, lexed), "{@call-site }@call-site");
    ASSERT_EQ(out.count(), 1u);
    EXPECT_EQ((*out.begin()).span(), Span::call_site());
}

// `foo` and `=` each give a warning, but `"x"` does not, because a string literal is accepted
// input. That makes two items, or six trees.
TEST(Warnings, OneItemPerUnrecognisedTreeAtItsSpan) {
    Lexed lexed("foo = \"x\"");
    TokenStream out = parsed(lexed).warnings();
    EXPECT_EQ(to_string(out), "{ " + item_text() + " " + item_text() + " }");

    ASSERT_EQ(out.count(), 1u);
    TokenTree outer = *out.begin();
    ASSERT_TRUE(outer.is_group(Delimiter::Brace));
    EXPECT_EQ(outer.span(), Span::call_site());
    EXPECT_EQ(outer.span_open(), Span::call_site());
    EXPECT_EQ(outer.span_close(), Span::call_site());

    // Each item is `#`, `[...]`, `{...}`: split them and check their spans.
    std::vector<TokenTree> trees(outer.contents().begin(), outer.contents().end());
    ASSERT_EQ(trees.size(), 6u);
    const std::string where[] = {"foo@1", "=@5"};
    const std::string column[] = {"1", "5"};
    for (size_t item = 0; item < 2; ++item) {
        TokenStreamBuilder b;
        for (size_t k = 0; k < 3; ++k) {
            // Rebuilds the item as a stream of its own, so that the tokens nested in its groups
            // are checked too, not just its three top-level trees.
            b.append(trees[item * 3 + k]);
            EXPECT_EQ(lexed.at(trees[item * 3 + k].span()), where[item]);
        }
        expect_all_at(b.finish(), lexed, column[item]);
    }
}

// The group counts as one unrecognised tree: `a` and `b` get no warnings of their own, and all
// spans sit at column 6, where the `(` is.
TEST(Warnings, GroupsWarnAtTheirOpeningDelimiter) {
    Lexed lexed("err, (a, b) skip_all");
    TokenStream out = parsed(lexed).warnings();
    EXPECT_EQ(to_string(out), "{ " + item_text() + " }");
    expect_all_at((*out.begin()).contents(), lexed, "6");
}

// The recognised `name = "n"` in the middle adds no item and does not disturb the order, leaving
// four warnings and twelve trees.
TEST(Warnings, ItemsFollowTheSourceOrder) {
    Lexed lexed("a name = \"n\" b [c] d");
    InstrumentArgs args = parsed(lexed);
    ASSERT_EQ(args.parse_warnings.size(), 4u);
    TokenStream out = args.warnings();
    std::vector<TokenTree> trees((*out.begin()).contents().begin(), (*out.begin()).contents().end());
    ASSERT_EQ(trees.size(), 12u);
    std::vector<std::string> order;
    // The first tree of each item, its `#`, stands for the whole item.
    for (size_t i = 0; i < trees.size(); i += 3) order.push_back(lexed.at(trees[i].span()));
    EXPECT_EQ(order, (std::vector<std::string>{"a@1", "b@14", "[@16", "d@20"}));
}

// The spans are bare ids with no source behind them. The first message has distinct start and end
// spans, the second uses 9 for both; its quotes and backslash must come out escaped in the
// literal.
TEST(CompileError, OneInvocationPerMessageWithStartAndEndSpans) {
    SyntaxError error(Span{3}, Span{7}, "expected `,`");
    error.combine(SyntaxError(Span{9}, "say \"hi\" \\ now"));
    TokenStream out = to_compile_error(error);
    EXPECT_EQ(to_string(out),
              ":: core :: compile_error ! { \"expected `,`\" } :: core :: compile_error ! { \"say \\\"hi\\\" \\\\ now\" }");

    std::vector<TokenTree> trees(out.begin(), out.end());
    ASSERT_EQ(trees.size(), 16u);
    for (size_t m = 0; m < 2; ++m) {
        // At the message's places, resolved as the call site (`::core` is then the
        // crate in every edition).
        const Span start = (m == 0 ? Span{3} : Span{9}).resolved_at_call_site();
        const Span end = (m == 0 ? Span{7} : Span{9}).resolved_at_call_site();
        // Resolving at the call site must keep the location, so the original span can still be
        // recovered.
        EXPECT_EQ(start.location_span(), m == 0 ? Span{3} : Span{9});
        EXPECT_EQ(end.location_span(), m == 0 ? Span{7} : Span{9});
        const TokenTree* t = &trees[m * 8];
        // Indexed by token; the entries for `core` (2) and `compile_error` (5) are fillers, since
        // only punctuation is compared.
        const Spacing spacing[] = {Spacing::Joint, Spacing::Alone, Spacing::Alone, Spacing::Joint,
                                   Spacing::Alone, Spacing::Alone, Spacing::Alone};
        for (size_t k = 0; k < 7; ++k) {
            EXPECT_EQ(t[k].span(), start) << "message " << m << " token " << k;
            if (t[k].is_punct()) {
                EXPECT_EQ(t[k].spacing(), spacing[k]) << "message " << m << " token " << k;
            }
        }
        // The path and `!` carry the start span, while the braces and the message carry the end
        // span, so the two together cover the faulty range.
        const TokenTree& group = t[7];
        ASSERT_TRUE(group.is_group(Delimiter::Brace));
        EXPECT_EQ(group.span(), end);
        EXPECT_EQ(group.span_open(), end);
        EXPECT_EQ(group.span_close(), end);
        ASSERT_EQ(group.contents().count(), 1u);
        TokenTree literal = *group.contents().begin();
        EXPECT_TRUE(literal.is_literal());
        EXPECT_EQ(literal.span(), end);
    }
}

// Column 12 is `Display`, the second argument, not `err` or the parenthesis. In the expected text
// `~` marks a colon joined to the next one.
TEST(CompileError, ArgumentErrorLandsOnItsToken) {
    Lexed lexed("err(Debug, Display)");
    Result<InstrumentArgs> args = parse_instrument_args(lexed.tokens);
    ASSERT_FALSE(args.ok());
    TokenStream out = to_compile_error(args.error());
    EXPECT_EQ(located(out, lexed),
              ":~@12 :@12 core@12 :~@12 :@12 compile_error@12 !@12 {@12 \"expected only a single format argument\"@12 "
              "}@12");
}

// The error is reported at the end of input rather than at `"fatal"`, so there is no token to
// point at and every span falls back to the call site.
TEST(CompileError, EndOfInputErrorLandsOnTheCallSite) {
    Lexed lexed("level = \"fatal\"");
    Result<InstrumentArgs> args = parse_instrument_args(lexed.tokens);
    ASSERT_FALSE(args.ok());
    TokenStream out = to_compile_error(args.error());
    expect_all_at(out, lexed, "call-site");
    EXPECT_EQ(to_string(out),
              ":: core :: compile_error ! { \"unexpected end of input, unknown verbosity level, expected one of "
              "\\\"trace\\\", \\\"debug\\\", \\\"info\\\", \\\"warn\\\", or \\\"error\\\", or a number 1-5\" }");
}

}  // namespace
}  // namespace vexil::attr::test
