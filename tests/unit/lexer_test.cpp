/*
 * Checks what the lexer makes of source text: the tokens, their text and spacing, their spans, and
 * the message and place of an error. Tests typically lex a source together with a span table,
 * flatten the resulting tree into a linear list of tokens and delimiters, and compare short
 * strings built from that list with the expected ones. A span is looked up in the table that was
 * filled while lexing, so stream and table are kept side by side. A result is tested for success
 * before its tokens or its error are read.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tokens/lexer.h"
#include "tokens/literal.h"
#include "test_util.h"

namespace vexil {
namespace {

using namespace std::string_literals;

// Each token of a stream in order, groups as their opening and closing delimiters.
struct Flat {
    char kind;  // I(dent), P(unct), L(iteral), or the delimiter
    // Empty for a delimiter, whose character is already in the kind.
    std::string text;
    Span span;
};

// A delimiter that is none of the three bracket kinds shows as `<`, so such a group would be
// visible in a kinds string instead of vanishing.
char open_char(Delimiter d) { return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Bracket ? '[' : d == Delimiter::Brace ? '{' : '<'; }
char close_char(Delimiter d) { return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Bracket ? ']' : d == Delimiter::Brace ? '}' : '>'; }

// Walks the stream's flat entries: a group's contents follow it in the buffer.
std::vector<Flat> flatten(const TokenStream& stream) {
    std::vector<Flat> out;
    // The loop below has no condition of its own and starts from the stream's first entry, so a
    // stream without entries is answered here.
    if (stream.empty()) return out;
    // A stack of the groups still open, innermost last. The end entry is the index just past the
    // group's contents, where its closing delimiter belongs.
    std::vector<std::pair<uint32_t, TokenTree>> closes;  // (end entry, group)
    for (uint32_t i = stream.begin_index();; ++i) {
        // Runs before the end test below, or a group that reaches the end of the stream would lose
        // its closing delimiter. It is a loop because several groups can end at one index: in
        // `((x))`, counting from entry 0, the outer group ends at 0 + 1 + 2 = 3 and the inner at 1
        // + 1 + 1 = 3, and both close when i is 3, the inner one first.
        while (!closes.empty() && closes.back().first == i) {
            const TokenTree& group = closes.back().second;
            out.push_back({close_char(group.delimiter()), "", group.span_close()});
            // Popped only after its span has been read, since `group` refers to the element on the
            // stack.
            closes.pop_back();
        }
        if (i >= stream.end_index()) break;
        TokenTree t(stream.buffer(), i);
        switch (t.kind()) {
            case TokenKind::Group:
                out.push_back({open_char(t.delimiter()), "", t.span_open()});
                // The extent counts the entries inside the group, nested ones included. An empty
                // group has extent 0 and ends at i + 1, so its closing delimiter comes right after
                // the opening one.
                closes.push_back({i + 1 + t.entry().extent, t});
                break;
            case TokenKind::Ident: out.push_back({'I', std::string(t.text()), t.span()}); break;
            // A punctuation token holds a single character, so `->` gives two entries here.
            case TokenKind::Punct: out.push_back({'P', std::string(1, t.ch()), t.span()}); break;
            case TokenKind::Literal: out.push_back({'L', std::string(t.text()), t.span()}); break;
        }
    }
    return out;
}

// One character for each flattened token, so `f(x)` reads as `I(I)`. It tells how many tokens
// there are and how they nest, but not whether punctuation is joint; the canonical text shows
// that.
std::string kinds(const TokenStream& stream) {
    std::string out;
    for (const Flat& f : flatten(stream)) out.push_back(f.kind);
    return out;
}

// Start of a span as `line:column`, both counted from 1. A span the table has no location for
// reads as `call-site`, so a comparison fails with a readable text instead of following a null
// pointer.
std::string position(const SpanTable& spans, Span span) {
    const SourceLocation* l = spans.location(span);
    if (!l) return "call-site";
    return std::to_string(l->line) + ":" + std::to_string(l->column);
}

std::string end_position(const SpanTable& spans, Span span) {
    const SourceLocation* l = spans.location(span);
    if (!l) return "call-site";
    return std::to_string(l->end_line) + ":" + std::to_string(l->end_column);
}

// Start positions of every token, delimiters included, separated by spaces.
std::string positions(const SpanTable& spans, const TokenStream& stream) {
    std::string out;
    for (const Flat& f : flatten(stream)) {
        // The separator goes before each position but the first, so there is no trailing space and
        // an empty stream gives an empty string.
        if (!out.empty()) out.push_back(' ');
        out += position(spans, f.span);
    }
    return out;
}

// A lexing and the table its spans are looked up in. The tokens start out as an error, so a test
// that forgets to lex fails its first check instead of passing on an empty stream.
struct Lexed {
    SpanTable spans;
    Result<TokenStream> tokens = SyntaxError(Span::call_site(), "not lexed yet");
};

// Names no edition, so its cases run under the one `lex` takes by itself. The expectations below
// are not those of 2018: `c"..."` is one literal and `a#b` is an error.
void lex_into(Lexed& out, std::string_view source) { out.tokens = lex(source, "test.rs", out.spans); }

// Text and kinds complement each other: for `x -> y` the text keeps `->` glued, which shows the
// first character is joint, while the kinds `IPPI` show that it is still two tokens.
struct TokenCase {
    std::string source;
    std::string text;   // canonical form: single spaces, a joint punctuation glued to the next
    std::string kinds;
};

// A lifetime or label is a `'` punctuation joint to an identifier, hence `PI` for `'_`. Whitespace
// and plain comments leave no token, but they do end a run of joint punctuation.
TEST(Lexer, TokensKindsAndSpacing) {
    // The `#!` rows pin down when a first line is skipped as a shebang: not when the next thing
    // after whitespace and comments is `[`, even if that bracket is on a later line.
    const TokenCase cases[] = {
        {"fn f() {}", "fn f () {}", "II(){}"},
        {"a::b::<C>()", "a :: b ::< C > ()", "IPPIPPPIP()"},
        {"x -> y => z", "x -> y => z", "IPPIPPI"},
        {"a ..= b; c <<= 2; d >>= 1", "a ..= b ; c <<= 2 ; d >>= 1", "IPPPIPIPPPLPIPPPL"},
        {"a && b || !c", "a && b || ! c", "IPPIPPPI"},
        {"x=!y", "x =! y", "IPPI"},                       // any punctuation run is joint
        {"a + + b", "a + + b", "IPPI"},
        {"a +/* c */+ b", "a + + b", "IPPI"},               // a comment breaks the run
        {"a +// c\n+ b", "a + + b", "IPPI"},
        {"a+/b", "a +/ b", "IPPI"},
        {"#[a] #![b] $x @ ~ ? ; , % ^ |", "# [ a ] #! [ b ] $ x @ ~ ? ; , % ^ |", "P[I]PP[I]PIPPPPPPPP"},
        {"&'a T", "& 'a T", "PPII"},                      // `&` alone: a lifetime follows
        {"'outer: loop { break 'outer; }", "'outer : loop { break 'outer ; }", "PIPI{IPIP}"},
        {"'r#fn", "'r#fn", "PI"},
        {"'_", "'_", "PI"},
        {"r#type r#async r#r", "r#type r#async r#r", "III"},
        {"_ _x x_ x1", "_ _x x_ x1", "IIII"},
        {"ид 東京 Ωμέγα café", "ид 東京 Ωμέγα café", "IIII"},
        {"x.0.1", "x . 0.1", "IPL"},                      // a float after the dot, as rustc reads it
        {"1..2", "1 .. 2", "LPPL"},
        {"1...2", "1 ... 2", "LPPPL"},
        {"1.max(2)", "1 . max ( 2 )", "LPI(L)"},
        {"1._x", "1 . _x", "LPI"},
        {"1.0.max", "1.0 . max", "LPI"},
        {"1. ", "1.", "L"},
        {"1.;", "1. ;", "LP"},
        {"a\u0085b\u200Ec\u2028d", "a b c d", "IIII"},     // Unicode whitespace
        {"x\t\v\f\r\ny", "x y", "II"},
        {"\xEF\xBB\xBF" "fn", "fn", "I"},                  // a byte order mark
        {"#!/usr/bin/env run\nfn", "fn", "I"},             // a shebang line
        {"#![allow(x)]", "#! [ allow ( x ) ]", "PP[I(I)]"},    // an inner attribute is no shebang
        {"#! // note\n[a]", "#! [ a ]", "PP[I]"},
        {"#!\n/* c */ [a]", "#! [ a ]", "PP[I]"},
        {"", "", ""},
        {"// only a comment", "", ""},
        {"/* a /* nested */ comment */ x", "x", "I"},
        {"//// four slashes\n/*** three stars */ /**/ /***/ x", "x", "I"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Lexed l;
        lex_into(l, c.source);
        // A failed ASSERT leaves the whole test, so the cases after it are not run; the trace
        // above names the source that stopped it. The lines below dereference the result and need
        // this check.
        ASSERT_TRUE(l.tokens.ok()) << l.tokens.error().first_text();
        EXPECT_EQ(to_string(*l.tokens), c.text);
        EXPECT_EQ(kinds(*l.tokens), c.kinds);
    }
}

// The text must come back exactly as written, with prefix, hashes, escapes and suffix. A float
// such as `1.` or `2.5E+3_f32` must not be split at its dot or sign.
TEST(Lexer, EveryLiteralFormIsOneToken) {
    const std::string literals[] = {
        "'x'", "'\\n'", "'\\''", "'\"'", "'\\u{1F600}'", "'😀'", "'\\x7F'", "'c'suffix",
        "b'x'", "b'\\xFF'", "b'\\''",
        "\"\"", "\"text\"", "\"esc \\\" \\\\ \\n\"", "\"multi\nline\"", "\"cont\\\n   inued\"", "\"s\"suf",
        "r\"raw\"", "r#\"a \"quoted\" one\"#", "r###\"x\"##y\"###", "r\"\\\"",
        "b\"bytes\\x80\"", "br\"raw bytes\"", "br##\"x\"#\"##",
        "c\"c string\"", "c\"\\u{E9}\"", "cr\"raw c\"", "cr#\"x\"#",
        "0", "123", "1_000", "0x1F_u8", "0xff", "0o777", "0b1010", "7usize", "1i64", "0x01_f32",
        "1.0", "1.", "1e3", "1E-3", "1e-3f64", "2.5E+3_f32", "1_000.000_1", "5f32", "12E+99_f64", "0e0",
        "1suffix",
    };
    for (const std::string& text : literals) {
        SCOPED_TRACE(text);
        Lexed l;
        lex_into(l, text);
        ASSERT_TRUE(l.tokens.ok()) << l.tokens.error().first_text();
        // Has to hold before the first token is read below, and it also rules out leftover tokens:
        // a suffix split off as an identifier would give `LI`.
        ASSERT_EQ(kinds(*l.tokens), "L");
        EXPECT_EQ((*l.tokens->begin()).text(), text);
        // The literal classifier must accept each text the lexer produces here, or code that takes
        // literals apart would reject valid input.
        EXPECT_TRUE(literal_form(text).has_value());
    }
}

// Line endings are normalised in the token text, in plain and raw strings alike, while positions
// still follow the source.
TEST(Lexer, LiteralTextReadsCrLfAsLf) {
    Lexed l;
    lex_into(l, "\"one\r\ntwo\" r\"a\r\nb\"");
    ASSERT_TRUE(l.tokens.ok());
    std::vector<Flat> f = flatten(*l.tokens);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].text, "\"one\ntwo\"");
    EXPECT_EQ(f[1].text, "r\"a\nb\"");
    EXPECT_EQ(end_position(l.spans, f[1].span), "3:3");
}

// The text holds the literal as printed, with its escapes, and the value holds what those escapes
// stand for.
struct DocCase {
    std::string source;
    std::string text;     // canonical form of the tokens
    std::string value;    // value of the doc string
};

// The comment markers go and the rest is kept as it is, leading space included; a CR before the
// line end is dropped. The made-up punctuation is not joint, so an inner doc comment prints as `#
// ! [`, where a written `#![` prints as `#! [`.
TEST(Lexer, DocCommentsBecomeDocAttributes) {
    const DocCase cases[] = {
        {"/// Outer", "# [ doc = \" Outer\" ]", " Outer"},
        {"//! Inner", "# ! [ doc = \" Inner\" ]", " Inner"},
        {"/** Block */", "# [ doc = \" Block \" ]", " Block "},
        {"/*! Inner block */", "# ! [ doc = \" Inner block \" ]", " Inner block "},
        {"///", "# [ doc = \"\" ]", ""},
        {"/*!*/", "# ! [ doc = \"\" ]", ""},
        {"//!! bang", "# ! [ doc = \"! bang\" ]", "! bang"},
        {"/// \"quoted\" \\ and 'single'\t", "# [ doc = \" \\\"quoted\\\" \\\\ and \\'single\\'\\t\" ]", " \"quoted\" \\ and 'single'\t"},
        {"/// crlf\r\n", "# [ doc = \" crlf\" ]", " crlf"},
        {"/** a /* nested */ b */", "# [ doc = \" a /* nested */ b \" ]", " a /* nested */ b "},
        {"/**\n * lines\n */", "# [ doc = \"\\n * lines\\n \" ]", "\n * lines\n "},
        {"/// é 東京", "# [ doc = \" é 東京\" ]", " é 東京"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Lexed l;
        lex_into(l, c.source);
        ASSERT_TRUE(l.tokens.ok()) << l.tokens.error().first_text();
        EXPECT_EQ(to_string(*l.tokens), c.text);
        std::vector<Flat> f = flatten(*l.tokens);
        // An outer comment flattens to six tokens: `#`, `[`, `doc`, `=`, the literal and `]`. An
        // inner one has a `!` as well, making seven. The check also keeps the index below in
        // range.
        ASSERT_GE(f.size(), 6u);
        // Counted from the back because the extra `!` of an inner comment shifts the front; the
        // literal is the last token before `]` in both forms.
        const Flat& literal = f[f.size() - 2];
        ASSERT_EQ(literal.kind, 'L');
        // Round trip: the escapes added for quotes, backslashes and control characters must decode
        // to the original comment body.
        EXPECT_EQ(test::as_std_optional(string_literal_value(literal.text)), c.value);
        // Every token of the attribute carries the comment's own span.
        for (const Flat& t : f) EXPECT_EQ(t.span, f[0].span);
        EXPECT_EQ(position(l.spans, f[0].span), "1:1");
    }
}

// Delimiters have positions of their own, so `fn f() {}` has six, not four.
TEST(Lexer, SpansGiveLinesAndCharacterColumns) {
    struct Case {
        std::string source;
        std::string positions;
    };
    const Case cases[] = {
        {"fn f() {}", "1:1 1:4 1:5 1:6 1:8 1:9"},
        {"a\n  b\n\n    c", "1:1 2:3 4:5"},
        {"é東 x", "1:1 1:4"},                       // columns count characters, not bytes
        {"\"é\néé\" y", "1:1 2:5"},                   // a literal spanning lines
        {"/* é\n */ z", "2:5"},
        {"a::b", "1:1 1:2 1:3 1:4"},                // each punctuation its own column
        {"&'a x", "1:1 1:2 1:2 1:5"},               // both halves of a lifetime span it whole
        {"\xEF\xBB\xBF" "x y", "1:1 1:3"},
        {"#!/bin/run\nfn", "2:1"},
        {"x\r\ny", "1:1 2:1"},
        {"\tx", "1:2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Lexed l;
        lex_into(l, c.source);
        ASSERT_TRUE(l.tokens.ok()) << l.tokens.error().first_text();
        EXPECT_EQ(positions(l.spans, *l.tokens), c.positions);
    }
}

TEST(Lexer, SpansRecordFileRangesAndGroupParts) {
    Lexed l;
    // Chosen so that byte offsets and columns differ: `é` is two bytes but one column, and the
    // group runs over a line break.
    std::string source = "f(\n  \"é\" )";
    lex_into(l, source);
    ASSERT_TRUE(l.tokens.ok());
    auto it = l.tokens->begin();
    TokenTree f = *it++;
    TokenTree group = *it;
    const SourceLocation* ident = l.spans.location(f.span());
    ASSERT_NE(ident, nullptr);
    EXPECT_EQ(l.spans.file_name(ident->file), "test.rs");
    EXPECT_EQ(ident->lo, 0u);
    EXPECT_EQ(ident->hi, 1u);
    const SourceLocation* whole = l.spans.location(group.span());
    ASSERT_NE(whole, nullptr);
    // File offsets count bytes from 0 with an exclusive end. The group starts after the one byte
    // of `f` and ends with the source, at offset 11.
    EXPECT_EQ(whole->lo, 1u);
    EXPECT_EQ(whole->hi, source.size());
    EXPECT_EQ(position(l.spans, group.span()) + "-" + end_position(l.spans, group.span()), "1:2-2:8");
    EXPECT_EQ(position(l.spans, group.span_open()) + "-" + end_position(l.spans, group.span_open()), "1:2-1:3");
    EXPECT_EQ(position(l.spans, group.span_close()) + "-" + end_position(l.spans, group.span_close()), "2:7-2:8");
    TokenTree literal = *group.contents().begin();
    const SourceLocation* lit = l.spans.location(literal.span());
    EXPECT_EQ(source.substr(lit->lo, lit->hi - lit->lo), "\"é\"");
    EXPECT_EQ(end_position(l.spans, literal.span()), "2:6");
    // Spans of one file join.
    SpanTableScope scope(&l.spans);
    // No table is passed to the join, so the scope above has to be alive here. The result runs
    // from the start of `f` to the end of the closing parenthesis.
    Span joined = join_spans(f.span(), group.span());
    EXPECT_EQ(position(l.spans, joined) + "-" + end_position(l.spans, joined), "1:1-2:8");
}

// Every token has a span id of its own, as every token the plug-in receives does, so
// that an id names one input token: the two halves of a lifetime or a label too,
// which both cover all of it, as under rustc.
TEST(Lexer, EveryTokenHasASpanIdOfItsOwn) {
    const char* sources[] = {"fn f<'a>(x: &'a u8) {}", "'outer: loop { break 'outer; }", "'r#a 'b"};
    for (const char* source : sources) {
        Lexed l;
        lex_into(l, source);
        ASSERT_TRUE(l.tokens.ok()) << source;
        std::vector<uint32_t> ids;
        // For a group the flattened list carries the spans of its opening and closing delimiters,
        // so those two ids must differ from each other as well.
        for (const Flat& f : flatten(*l.tokens)) ids.push_back(f.span.id);
        for (size_t i = 0; i < ids.size(); ++i)
            for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]) << source << ": tokens " << i << ", " << j;
    }
    Lexed l;
    lex_into(l, "&'a");
    ASSERT_TRUE(l.tokens.ok());
    std::vector<Flat> flat = flatten(*l.tokens);
    // Makes indexes 1 and 2 valid below, and makes them the `'` and the `a` of the lifetime.
    ASSERT_EQ(kinds(*l.tokens), "PPI");
    // Both halves cover `'a`, which fills columns 2 and 3, so the exclusive end is column 4. Their
    // positions are equal although their ids differ.
    for (size_t i : {1, 2}) EXPECT_EQ(position(l.spans, flat[i].span) + "-" + end_position(l.spans, flat[i].span), "1:2-1:4");
}

// Without a table the tokens and the errors are those of a lexing with one, every
// span at the call site.
TEST(Lexer, WithoutATableEverySpanIsTheCallSite) {
    // The last three sources fail to lex and take the error branch; the empty one succeeds with no
    // tokens.
    const char* sources[] = {"fn f<'a>(x: &'a u8) -> u8 { x.0? + 1 }", "//! Inner.\n#![allow(x)] { [ ( ) ] }",
                             "\"s\" b'c' 1.5e3f32 r#type 'l: loop {}", "", "a ) b", "\"unterminated", "x\n  ("};
    for (const char* source : sources) {
        Lexed with_table;
        lex_into(with_table, source);
        // The edition is explicit here while `lex_into` names none, so the comparison depends on
        // both reading these sources alike.
        Result<TokenStream> bare = lex_at_call_site(source, Edition::E2021);
        ASSERT_EQ(bare.ok(), with_table.tokens.ok()) << source;
        if (!bare.ok()) {
            // The messages must agree, but not the spans: without a table an error has no position
            // to give.
            EXPECT_EQ(bare.error().first_text(), with_table.tokens.error().first_text()) << source;
            EXPECT_EQ(bare.error().first_span(), Span::call_site()) << source;
            continue;
        }
        EXPECT_EQ(to_string(*bare), to_string(*with_table.tokens)) << source;
        for (const Flat& f : flatten(*bare)) EXPECT_EQ(f.span, Span::call_site()) << source << ": " << f.text;
        // The loop above sees a group only through its two delimiter spans; this one checks the
        // span of the group as a whole.
        for (TokenTree t : *bare) EXPECT_EQ(t.span(), Span::call_site()) << source;
    }
}

// A file added to a table that already holds one is lexed by its index. Lines and columns start
// again from 1, and the location names the second file, not the first.
TEST(Lexer, SecondFileOfATable) {
    SpanTable spans;
    ASSERT_TRUE(lex("a", "first.rs", spans).ok());
    uint32_t second = spans.add_file("second.rs");
    auto tokens = lex("\n b", second, spans);
    ASSERT_TRUE(tokens.ok());
    const SourceLocation* l = spans.location((*tokens->begin()).span());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(spans.file_name(l->file), "second.rs");
    EXPECT_EQ(l->line, 2u);
    EXPECT_EQ(l->column, 2u);
}

// The message must match in full, and the position is the start of the error's first span.
struct ErrorCase {
    std::string source;
    std::string message;
    std::string position;
};

TEST(Lexer, ErrorsSayWhatAndWhere) {
    // The position is that of the offending character where there is one, else the start of the
    // token: `0b102` points at its `2` in column 5, while `0x` points at column 1. An unclosed
    // delimiter is reported at the innermost opening one, a mismatched one at the closing one.
    // With several errors in a source, the first is reported.
    const ErrorCase cases[] = {
        {"let s = \"open", "unterminated double quote string", "1:9"},
        {"x\n  b\"open", "unterminated double quote byte string", "2:3"},
        {"c\"open", "unterminated C string", "1:1"},
        {"  r#\"open\"", "unterminated raw string", "1:3"},
        {"r##\"x\"#", "unterminated raw string", "1:1"},
        {"r#x\"", "unterminated double quote string", "1:4"},
        {"br#x\"\"#", "found invalid character; only `#` is allowed in raw string delimitation: x", "1:4"},
        {"r" + std::string(256, '#') + "\"x\"" + std::string(256, '#'),
         "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found 256", "1:1"},
        {"' x", "unterminated character literal", "1:1"},
        {"x '\\n", "unterminated character literal", "1:3"},
        {"b'", "unterminated byte constant", "1:1"},
        {"''", "empty character literal", "1:2"},
        {"'ab'", "character literal may only contain one codepoint", "1:2"},
        {"/* open /* nested */", "unterminated block comment", "1:1"},
        {"\n/** open", "unterminated block doc-comment", "2:1"},
        {"fn f() )", "unexpected closing delimiter: `)`", "1:8"},
        {"{ ( ] }", "mismatched closing delimiter: `]`", "1:5"},
        {"fn f() {\n  (x\n}", "mismatched closing delimiter: `}`", "3:1"},
        {"fn f() {\n  g(\n", "unclosed delimiter: `(`", "2:4"},
        {"x \\ y", "unknown start of token: \\", "1:3"},
        {"\"ok\" \"", "unterminated double quote string", "1:6"},
        {"a ` b", "unknown start of token: `", "1:3"},
        {"é 🦀", "unknown start of token: \\u{1f980}", "1:3"},
        {"a\x01", "unknown start of token: \\u{1}", "1:2"},
        {"\"a\\qb\"", "unknown character escape: `q`", "1:3"},
        {"\"\\u{D800}\"", "invalid unicode character escape", "1:2"},
        {"\n  \"a\rb\"", "bare CR not allowed in string, use `\\r` instead", "2:5"},
        {"r\"a\rb\"", "bare CR not allowed in raw string", "1:4"},
        {"b\"é\"", "non-ASCII character in byte string literal", "1:3"},
        {"br\"é\"", "non-ASCII character in raw byte string literal", "1:4"},
        {"c\"a\\0\"", "null characters in C string literals are not supported", "1:4"},
        {"/// bad\rcr", "bare CR not allowed in doc-comment", "1:8"},
        {"0b102", "invalid digit for a base 2 literal", "1:5"},
        {"0o78", "invalid digit for a base 8 literal", "1:4"},
        {"0x", "no valid digits found for number", "1:1"},
        {"0b_", "no valid digits found for number", "1:1"},
        {"1e", "expected at least one digit in exponent", "1:2"},
        {"2.0em", "expected at least one digit in exponent", "1:4"},
        {"0x1.5", "hexadecimal float literal is not supported", "1:1"},
        {"0b1.0", "binary float literal is not supported", "1:1"},
        {"'0x", "lifetimes cannot start with a number", "1:1"},
        {"r#crate", "`crate` cannot be a raw identifier", "1:1"},
        {"r#self r#super r#Self", "`self` cannot be a raw identifier", "1:1"},
        {"r#_", "`_` cannot be a raw identifier", "1:1"},
        {"'r#Self", "`Self` cannot be a raw lifetime", "1:1"},
        {"match\"x\"", "prefix `match` is unknown", "1:1"},
        {"  a#b", "prefix `a` is unknown", "1:3"},
        {"x c'y'", "prefix `c` is unknown", "1:3"},
        {"'a#b", "prefix `'a` is unknown", "1:1"},
        {"ok\n\xFF", "source is not valid UTF-8", "2:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Lexed l;
        lex_into(l, c.source);
        ASSERT_FALSE(l.tokens.ok());
        EXPECT_EQ(l.tokens.error().first_text(), c.message);
        // The table must resolve the error's span even though the lexing failed, so what is
        // recorded before a failure has to stay in it.
        EXPECT_EQ(position(l.spans, l.tokens.error().first_span()), c.position);
    }
}

// A lexer that called itself for each group would risk running out of stack at this depth. The
// check itself goes through `flatten`, which keeps its open groups in a vector for the same
// reason.
TEST(Lexer, DeepNestingNeedsNoRecursion) {
    constexpr size_t depth = 100000;
    std::string source = std::string(depth, '(') + "x" + std::string(depth, ')');
    Lexed l;
    lex_into(l, source);
    ASSERT_TRUE(l.tokens.ok());
    std::vector<Flat> f = flatten(*l.tokens);
    ASSERT_EQ(f.size(), 2 * depth + 1);
    // All opening delimiters come first, at indexes 0 to depth - 1, so `x` sits at index depth.
    EXPECT_EQ(f[depth].text, "x");
    // The source is one line of 2 * 100000 + 1 characters, so the last `)` is in column 200001.
    EXPECT_EQ(position(l.spans, f.back().span), "1:" + std::to_string(2 * depth + 1));

    Lexed unclosed;
    lex_into(unclosed, std::string(depth, '['));
    ASSERT_FALSE(unclosed.tokens.ok());
    // All the brackets are open at the end of the source; the innermost, in column 100000, is the
    // one reported.
    EXPECT_EQ(position(unclosed.spans, unclosed.tokens.error().first_span()), "1:" + std::to_string(depth));
}

// Some characters may continue an identifier but not start one: the digit `1`, the middle dot and
// the combining accent 0x301 are false in the first table and true in the second.
TEST(Lexer, IdentifierCharacters) {
    const std::pair<char32_t, bool> starts[] = {
        {U'a', true}, {U'_', true}, {U'1', false}, {U'é', true}, {U'Ω', true}, {U'Ж', true},
        {U'東', true}, {0x20000, true}, {U'·', false}, {0x301, false}, {0x1F980, false}, {0x200D, false},
    };
    // The cast prints the code point as a number when a case fails.
    for (auto [c, expected] : starts) EXPECT_EQ(is_ident_start(c), expected) << uint32_t(c);
    const std::pair<char32_t, bool> continues[] = {
        {U'1', true}, {U'·', true}, {0x301, true}, {0x0663, true}, {U'-', false}, {0x1F980, false}, {0x200C, false},
    };
    for (auto [c, expected] : continues) EXPECT_EQ(is_ident_continue(c), expected) << uint32_t(c);
    // The result is a byte offset, not a character count: `café_1` has six characters but ends at
    // 7, as `é` takes two bytes.
    EXPECT_EQ(identifier_end("café_1 x", 0), std::string("café_1").size());
    // Where no identifier starts, the result is the starting offset itself.
    EXPECT_EQ(identifier_end("1x", 0), 0u);
}

// What a prefix, a `c` string, a raw lifetime and `#` runs are, edition by edition:
// the token kinds (I, P, L, delimiters), or the error.
TEST(Lexer, EditionsDecidePrefixesAndHashes) {
    // The last field holds either the kinds or the error message; the two cannot be mistaken for
    // each other, since a message is a sentence and kinds are a few letters and brackets.
    struct EditionCase {
        Edition edition;
        std::string source;
        std::string kinds_or_error;
    };
    // Sources are repeated across editions to show where the reading changes. `'r#a` is `'`, `r`,
    // `#`, `a` in 2018 but `'` and one raw identifier in 2021. In 2024 `##` is an error while `#
    // #` is not, and `r#"y"#` remains an ordinary raw string.
    const EditionCase cases[] = {
        {Edition::E2018, "a#b", "IPI"},
        {Edition::E2021, "a#b", "prefix `a` is unknown"},
        {Edition::E2015, "foo\"x\" f'x'", "ILIL"},
        {Edition::E2021, "foo\"x\"", "prefix `foo` is unknown"},
        {Edition::E2018, "c\"x\" cr\"y\"", "ILIL"},
        {Edition::E2021, "c\"x\" cr\"y\"", "LL"},
        {Edition::E2018, "b\"x\" br\"y\" r#x r\"z\"", "LLIL"},
        {Edition::E2018, "'r#a", "PIPI"},
        {Edition::E2021, "'r#a", "PI"},
        {Edition::E2018, "'a#", "PIP"},
        {Edition::E2021, "'a#", "prefix `'a` is unknown"},
        {Edition::E2021, "## #\"x\"", "PPPL"},
        {Edition::E2024, "# #", "PP"},
        {Edition::E2024, "##", "reserved multi-hash token is reserved"},
        {Edition::E2024, "x #\"y\"#", "invalid string literal: unprefixed guarded strings are reserved"},
        {Edition::E2024, "r#\"y\"# #[a]", "LP[I]"},
    };
    for (const EditionCase& c : cases) {
        SCOPED_TRACE(std::string(edition_text(c.edition)) + ": " + c.source);
        SpanTable spans;
        // Calls `lex` directly, because `lex_into` has no way to pass an edition.
        Result<TokenStream> tokens = lex(c.source, "test.rs", spans, c.edition);
        EXPECT_EQ(tokens.ok() ? kinds(*tokens) : std::string(tokens.error().first_text()), c.kinds_or_error);
    }
}

}  // namespace
}  // namespace vexil
