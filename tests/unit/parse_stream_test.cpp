/*
 * Checks the parse stream that the syntax parsers read tokens through: its peeks, forks, group
 * streams, nesting limit, and the wording and position of its errors. Many tests are tables in
 * which a row's text is lexed into a Source, a fresh ParseStream is laid over its tokens, and the
 * outcome is compared with a string such as "message @ line:col". The whole and read_in_group
 * helpers drive complete parses, where tokens left unread in a group become an error once that
 * group's stream is given up, so the lifetime of a local stream matters there. The last test
 * covers SyntaxError by itself.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "syntax/expressions.h"
#include "syntax/parse.h"
#include "syntax_test_util.h"

namespace vexil {
namespace {

using syntax_test::Source;

// Renders only the first message of an error and the start of its span, so messages combined in
// later do not show in the comparison. The position comes from the source that was lexed, which
// must be the one the error arose in. A span that is the call site prints as "call-site" instead
// of a line and column.
std::string located(const Source& src, const SyntaxError& e) { return std::string(e.first_text()) + " @ " + src.where(e.first_span()); }

// ---- Lookahead ------------------------------------------------------------------

struct LookaheadCase {
    const char* source;
    // Runs the peeks in the order their descriptions should be listed. Their results are ignored,
    // since the case is about what the lookahead remembers of the ones that failed.
    std::function<void(Lookahead&)> tries;
    const char* expected;  // "message @ line:col"
};

// The form depends on how many alternatives failed: one gives "expected A", two give "expected A
// or B", three or more give "expected one of: A, B, C". With none tried the message is a bare
// "unexpected token".
TEST(ParseStream, LookaheadComposesItsThreeMessageForms) {
    const LookaheadCase cases[] = {
        {"x", [](Lookahead& la) { la.peek_keyword("name"); }, "expected `name` @ 1:1"},
        {"x", [](Lookahead& la) { la.peek_keyword("name"); la.peek_punct(","); }, "expected `name` or `,` @ 1:1"},
        {"x",
         [](Lookahead& la) {
             // The identifier `x` matches none of these three words, so all three are remembered,
             // and three is the smallest count that switches from "or" to the list form.
             la.peek_keyword("a");
             la.peek_keyword("b");
             la.peek_keyword("c");
         },
         "expected one of: `a`, `b`, `c` @ 1:1"},
        // The platform's descriptions, in the order tried.
        {"=",
         [](Lookahead& la) {
             // A lone `=` satisfies none of the five peeks. Keyword and punctuation alternatives
             // are quoted in backticks, while kinds of token are described in plain words, and the
             // two can be mixed in one list.
             la.peek_string_literal();
             la.peek_integer_literal();
             la.peek_ident();
             la.peek_punct(",");
             la.peek_lifetime();
         },
         "expected one of: string literal, integer literal, identifier, `,`, lifetime @ 1:1"},
        // A matching alternative is not listed.
        {"x",
         [](Lookahead& la) {
             // This peek succeeds on `x` and adds nothing, so only the two failures after it are
             // left and the message takes the "or" form although three peeks were made.
             la.peek_ident();
             la.peek_keyword("a");
             la.peek_punct("::");
         },
         "expected `a` or `::` @ 1:1"},
        {"x", [](Lookahead& la) { la.test(false, "a thing"); }, "expected a thing @ 1:1"},
        {"x", [](Lookahead&) {}, "unexpected token @ 1:1"},
        // A reserved word is no identifier for the lookahead.
        {"self", [](Lookahead& la) { la.peek_ident(); }, "expected identifier @ 1:1"},
        // With nothing left, the end-of-input form at the scope (the call site here).
        {"", [](Lookahead& la) { la.peek_ident(); }, "unexpected end of input, expected identifier @ call-site"},
        {"", [](Lookahead& la) { la.peek_ident(); la.peek_punct(","); }, "unexpected end of input, expected identifier or `,` @ call-site"},
        // A group ahead: at its opening delimiter.
        {"  (a)", [](Lookahead& la) { la.peek_punct("="); }, "expected `=` @ 1:3"},
    };
    for (const LookaheadCase& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ParseStream input(src.tokens);
        // The lookahead collects its failed alternatives as it goes, so each case needs a new one;
        // a shared one would carry descriptions over from earlier rows.
        Lookahead la(input);
        c.tries(la);
        EXPECT_EQ(located(src, la.error()), c.expected);
    }
}

// The end of a group is reported at its closing delimiter, not at the call site. The closing
// parenthesis is put on a second line after three spaces, which makes its position 2:4 and keeps
// it apart from every other token.
TEST(ParseStream, LookaheadInsideAGroupEndsAtTheClosingDelimiter) {
    Source src("f(a,\n   )");
    ParseStream input(src.tokens);
    input.bump();
    Result<ParsedGroup> group = input.parse_group(Delimiter::Parenthesis);
    ASSERT_TRUE(group.ok());
    // A reference, because the contents stream lives inside the parsed group; the reads below must
    // move that very stream. Two bumps take `a` and the comma, after which only the closing
    // parenthesis is ahead.
    ParseStream& inner = group->contents;
    inner.bump();
    inner.bump();
    Lookahead la(inner);
    la.peek_ident();
    la.peek_string_literal();
    EXPECT_EQ(located(src, la.error()), "unexpected end of input, expected identifier or string literal @ 2:4");
    // The stream's own error, made without a lookahead, must agree with it on both the
    // end-of-input prefix and the position.
    EXPECT_EQ(located(src, inner.error("expected `=`")), "unexpected end of input, expected `=` @ 2:4");
}

// ---- Errors at the current position ----------------------------------------------

TEST(ParseStream, ErrorsAttachToTheNextTokenOrTheScope) {
    // The columns to expect are 1 for `a`, 3 for the opening bracket and 7 for the opening brace.
    // The closing brace stands alone at 2:1, so an error at the end of the brace group cannot be
    // mistaken for one at its start.
    Source src("a [b] {\n}");
    ParseStream input(src.tokens);
    EXPECT_EQ(located(src, input.error("expected `,`")), "expected `,` @ 1:1");
    input.bump();
    EXPECT_EQ(located(src, input.error("expected `,`")), "expected `,` @ 1:3");
    // A group is a single token tree, so one bump passes the whole of `[b]` and the position moves
    // from column 3 to column 7.
    input.bump();
    // A brace group ahead: its opening brace.
    EXPECT_EQ(located(src, input.error("expected `,`")), "expected `,` @ 1:7");
    // Entering the braces also takes them from the outer stream. From here both streams are at
    // their end, yet they report different places: the contents at the closing brace, the outer
    // one at the call site.
    Result<ParsedGroup> braces = input.parse_group(Delimiter::Brace);
    ASSERT_TRUE(braces.ok());
    EXPECT_EQ(located(src, braces->contents.error("expected `,`")), "unexpected end of input, expected `,` @ 2:1");
    EXPECT_EQ(braces->contents.scope(), braces->tree.span_close());
    EXPECT_EQ(located(src, input.error("expected `,`")), "unexpected end of input, expected `,` @ call-site");

    // A top-level stream with a scope of its own ends there.
    Source other("x");
    // Any real span other than the call site will do as a scope. The stream under test is empty,
    // so its error has no token to attach to and must fall back on this span.
    Span scope = (*other.tokens.begin()).span();
    ParseStream scoped(TokenStream(), scope);
    EXPECT_EQ(scoped.error("expected `=`").first_span(), scope);
}

// A refusal names the delimiter that was asked for, not the one that was found: `[x]` read as
// parentheses gives "expected parentheses" at the bracket.
TEST(ParseStream, GroupsAreEnteredByDelimiter) {
    struct {
        const char* source;
        Delimiter delimiter;
        const char* expected;  // failure, or "" when entered
    } cases[] = {
        {"(x)", Delimiter::Parenthesis, ""},
        {"{x}", Delimiter::Brace, ""},
        {"[x]", Delimiter::Bracket, ""},
        {"[x]", Delimiter::Parenthesis, "expected parentheses @ 1:1"},
        {"x", Delimiter::Brace, "expected curly braces @ 1:1"},
        {"(x)", Delimiter::Bracket, "expected square brackets @ 1:1"},
        {"", Delimiter::Parenthesis, "unexpected end of input, expected parentheses @ call-site"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ParseStream input(src.tokens);
        Result<ParsedGroup> g = input.parse_group(c.delimiter);
        if (!g.ok()) {
            EXPECT_EQ(located(src, g.error()), c.expected);
            continue;
        }
        // Reached only when the group was entered, so a row that expected a failure message is
        // caught here instead of passing silently.
        EXPECT_STREQ("", c.expected);
        EXPECT_TRUE(g->contents.peek_keyword("x"));
        EXPECT_EQ(g->contents.delimiter(), c.delimiter);
        // Reading `x` affects the contents alone. That the outer stream is empty afterwards shows
        // that parse_group had already moved it past the group.
        g->contents.bump();
        EXPECT_TRUE(input.is_empty());
    }
}

// ---- Whole-stream parses and leftovers --------------------------------------------

// Runs `body` over the whole of `text`; "ok" or "message @ line:col".
std::string whole(const char* text, const std::function<Status(ParseStream&)>& body) {
    // The body yields only a status, so a Unit stands in for the parsed value. An error from the
    // body leaves the lambda at once; if the body succeeds, parse_whole still turns tokens left
    // over into an error, which is how a row can fail without its body failing.
    Source src(text);
    Result<Unit> r = parse_whole<Unit>(src.tokens, Span::call_site(), [&](ParseStream& s) -> Result<Unit> {
        VX_CHECK(body(s));
        return Unit{};
    });
    return r.ok() ? "ok" : located(src, r.error());
}

// Enters the group that is next and reads `n` trees of it.
Status read_in_group(ParseStream& s, size_t n) {
    TokenTree g = s.bump();
    // This stream ends with the function, and whatever it has not read by then counts as left over
    // in the group. For `(a b)` and n = 1, that is `b` at column 4. The stream it came from is
    // already past the group.
    ParseStream inner = s.nested(g);
    // The check for emptiness lets n exceed the number of trees, so reading stops at the closing
    // delimiter.
    for (size_t i = 0; i < n && !inner.is_empty(); ++i) inner.bump();
    return success();
}

// Leftovers are looked at only after the body has succeeded, and one inside a group is reported
// ahead of one at the top level, even though the top-level stream is the last to be checked.
TEST(ParseStream, WholeParsesReportLeftoversInGroupsFirst) {
    struct {
        const char* source;
        std::function<Status(ParseStream&)> body;
        const char* expected;
    } cases[] = {
        {"(a b)", [](ParseStream& s) { return read_in_group(s, 1); }, "unexpected token, expected `)` @ 1:4"},
        {"{a b}", [](ParseStream& s) { return read_in_group(s, 1); }, "unexpected token, expected `}` @ 1:4"},
        {"[a b]", [](ParseStream& s) { return read_in_group(s, 1); }, "unexpected token, expected `]` @ 1:4"},
        {"(a b)", [](ParseStream& s) { return read_in_group(s, 2); }, "ok"},
        // The group's leftover comes before the top level's.
        {"(a b) c", [](ParseStream& s) { return read_in_group(s, 1); }, "unexpected token, expected `)` @ 1:4"},
        {"(a b) c", [](ParseStream& s) { return read_in_group(s, 2); }, "unexpected token @ 1:7"},
        // The first group given up with tokens left is the one reported.
        {"(a b) [c d]",
         [](ParseStream& s) -> Status {
             // This leaves `b` at column 4 and the second call leaves `d` at column 10. Only the
             // earlier of the two is expected in the error.
             VX_CHECK(read_in_group(s, 1));
             return read_in_group(s, 1);
         },
         "unexpected token, expected `)` @ 1:4"},
        // Nested groups: the inner stream is given up first.
        {"(a [b c] d)",
         [](ParseStream& s) -> Status {
             // The outer stream has to be a local here, so that it outlives the inner one made by
             // read_in_group. The inner stream gives up `c` at column 7 first; the outer one gives
             // up `d` at column 10 only when the lambda returns.
             TokenTree g = s.bump();
             ParseStream outer = s.nested(g);
             outer.bump();
             return read_in_group(outer, 1);
         },
         "unexpected token, expected `]` @ 1:7"},
        // A fork never records: it may be abandoned.
        {"(a b)",
         [](ParseStream& s) -> Status {
             // The fork leaves `b` unread in the group, but the original then takes the whole
             // group as one tree and has nothing left, so the parse succeeds.
             ParseStream f = s.fork();
             VX_CHECK(read_in_group(f, 1));
             s.bump();
             return success();
         },
         "ok"},
        {"(a b)",
         [](ParseStream& s) -> Status {
             ParseStream f = s.fork();
             VX_CHECK(read_in_group(f, 1));
             // Adopting the fork's position puts the original past the group. It does not bring
             // along the leftover that was met while reading through the fork, so the result is
             // still "ok".
             s.advance_to(f);
             return success();
         },
         "ok"},
        // The error of the parse itself wins over leftovers.
        {"(a b) c",
         [](ParseStream& s) -> Status {
             // By itself this would lead to an error about `b` at column 4. The explicit error
             // that follows, at `c` in column 7, replaces it.
             VX_CHECK(read_in_group(s, 1));
             return s.error("expected `=`");
         },
         "expected `=` @ 1:7"},
        {"", [](ParseStream&) { return success(); }, "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(whole(c.source, c.body), c.expected);
    }
}

// With no visible closing delimiter the message drops its "expected" part, but the position is
// still that of the unread token within the group.
TEST(ParseStream, InvisibleGroupLeftoversHaveNoDelimiterToName) {
    Source inner("a b");
    TokenStreamBuilder b;
    // The group is assembled by hand around tokens that were lexed separately. Those tokens keep
    // their own spans, which is what allows the last check to compare with the second token of
    // `inner`.
    b.group(Delimiter::None, inner.tokens, Span::call_site());
    TokenStream tokens = b.finish();
    Result<Unit> r = parse_whole<Unit>(tokens, Span::call_site(), [](ParseStream& s) -> Result<Unit> {
        VX_CHECK(read_in_group(s, 1));
        return Unit{};
    });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().first_text(), "unexpected token");
    EXPECT_EQ(r.error().first_span(), (*(++inner.tokens.begin())).span());
}

TEST(ParseStream, ExpectEndNamesTheGroupsDelimiter) {
    struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"(a b)", "unexpected token, expected `)` @ 1:4"},
        {"{a b}", "unexpected token, expected `}` @ 1:4"},
        {"[a (b)]", "unexpected token, expected `]` @ 1:4"},
        {"(a)", "ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ParseStream input(src.tokens);
        // Since C++17 the object expression is evaluated before the arguments, so the fork is
        // taken before the bump moves `input`. The nested stream then belongs to the fork, over
        // the group that the bump returned.
        ParseStream inner = input.fork().nested(input.bump());
        inner.bump();
        Status s = expect_end(inner);
        EXPECT_EQ(s.ok() ? "ok" : located(src, s.error()), c.expected);
    }
    // Outside a group there is no closing delimiter to name, so the same check gives the bare
    // message, here at `b`.
    Source top("a b");
    ParseStream input(top.tokens);
    input.bump();
    EXPECT_EQ(located(top, expect_end(input).error()), "unexpected token @ 1:3");
}

// ---- Peeks -----------------------------------------------------------------------

TEST(ParseStream, MultiCharacterPunctuationNeedsJointCharacters) {
    struct {
        const char* source;
        const char* op;
        // Counted in token trees: a group counts as one, so in `(x) ::` the operator is at 1. Each
        // punctuation character is a tree of its own.
        size_t ahead;
        bool matches;
    } cases[] = {
        {"::", "::", 0, true},   {": :", "::", 0, false}, {"::", ":", 0, true},  {"->", "->", 0, true},
        {"- >", "->", 0, false}, {"..=", "..=", 0, true}, {".. =", "..=", 0, false}, {"...", "...", 0, true},
        {"..", "...", 0, false}, {"a ::", "::", 1, true}, {"(x) ::", "::", 1, true}, {"(x) ::", "::", 0, false},
        {"'a", "'", 0, true},    {"a", "a", 0, false},    {"", ",", 0, false},      {"x,", ",", 1, true},
        {"=>", "=", 0, true},    {"=>", "=>", 0, true},   {"= >", "=>", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " / " + c.op);
        Source src(c.source);
        ParseStream input(src.tokens);
        // This is a prefix test: `=` matches at the start of `=>`. Callers that need the whole
        // operator use peek_op, which the next test covers.
        EXPECT_EQ(input.peek_punct(c.op, c.ahead), c.matches);
    }
}

// A run such as `&&=` that is no operator as a whole yields its longest known beginning, `&&`;
// `<::` yields only `<`. A space breaks the run, so `= =` yields a single `=`.
TEST(ParseStream, OperatorIsTheLongestOneTheJointRunStartsWith) {
    struct {
        const char* source;
        size_t ahead;
        const char* op;  // what peek_operator gives; peek_op matches only this
    } cases[] = {
        {"=", 0, "="},      {"==", 0, "=="},     {"=>", 0, "=>"},    {"= =", 0, "="},     {"=-1", 0, "="},
        {"<<=", 0, "<<="},  {"<<", 0, "<<"},     {"<-", 0, "<-"},    {"<::", 0, "<"},     {">>=", 0, ">>="},
        {"...", 0, "..."},  {"..=", 0, "..="},   {"....", 0, "..."}, {"..", 0, ".."},     {".", 0, "."},
        {"::<", 0, "::"},   {":::", 0, "::"},    {": :", 0, ":"},    {"!=", 0, "!="},     {"!", 0, "!"},
        {"||", 0, "||"},    {"|=", 0, "|="},     {"| |", 0, "|"},    {"&&=", 0, "&&"},    {"x #!", 1, "#"},
        {"'a", 0, "'"},     {"a ==", 1, "=="},   {"(x) =", 1, "="},  {"a", 0, ""},        {"", 0, ""},
        {"(=)", 0, ""},     {"x", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " / " + std::to_string(c.ahead));
        Source src(c.source);
        ParseStream input(src.tokens);
        EXPECT_EQ(input.peek_operator(c.ahead), c.op);
        // For the source `=>`, peek_op must refuse `=` although peek_punct accepts it. Where no
        // punctuation is ahead the expected operator is empty, and since no entry in this list is
        // empty, every one of them must be refused.
        for (std::string_view op : {"=", "==", "..", ":", "|", "<", "'"})
            EXPECT_EQ(input.peek_op(op, c.ahead), op == c.op) << op;
    }
}

TEST(ParseStream, KeywordsAreTheExactIdentifier) {
    struct {
        const char* source;
        const char* word;
        bool keyword;
        // The stream's own peek_ident accepts reserved words such as `self` and `_`, unlike the
        // lookahead's method of the same name, which refuses `self`.
        bool ident;
        // A raw identifier counts as non-reserved whatever word follows the prefix, so `r#fn` is
        // accepted here and is not the keyword `fn` either.
        bool non_reserved;
    } cases[] = {
        {"name", "name", true, true, true},
        {"Name", "name", false, true, true},
        {"NAME", "name", false, true, true},
        {"r#name", "name", false, true, true},
        {"names", "name", false, true, true},
        {"self", "self", true, true, false},
        {"r#fn", "fn", false, true, true},
        {"_", "_", true, true, false},
        {"\"name\"", "name", false, false, false},
        {"'name", "name", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ParseStream input(src.tokens);
        EXPECT_EQ(input.peek_keyword(c.word), c.keyword);
        EXPECT_EQ(input.peek_ident(), c.ident);
        EXPECT_EQ(input.peek_non_reserved_ident(), c.non_reserved);
    }
}

TEST(ParseStream, ReservedWords) {
    const char* reserved[] = {
        "_",     "abstract", "as",    "async",  "await",  "become", "box",   "break",  "const", "continue", "crate",
        "do",    "dyn",      "else",  "enum",   "extern", "false",  "final", "fn",     "for",   "if",       "impl",
        "in",    "let",      "loop",  "macro",  "match",  "mod",    "move",  "mut",    "override", "priv",  "pub",
        "ref",   "return",   "Self",  "self",   "static", "struct", "super", "trait",  "true",  "try",      "type",
        "typeof", "unsafe",  "unsized", "use",  "virtual", "where", "while", "yield",
    };
    for (const char* w : reserved) EXPECT_TRUE(is_reserved_word(w)) << w;
    // Near misses: other letter case, reserved words with letters added or missing, the raw form,
    // a doubled underscore and the empty string. Words with a meaning only in certain places, such
    // as `union` and `default`, also remain usable as names.
    const char* not_reserved[] = {"", "SELF", "selfish", "r#self", "abstracts", "unsize", "union", "default",
                                  "macro_rules", "safe", "raw", "auto", "x", "__", "Fn", "fnn", "f"};
    for (const char* w : not_reserved) EXPECT_FALSE(is_reserved_word(w)) << w;
}

TEST(ParseStream, LiteralAndLifetimePeeks) {
    struct {
        const char* source;
        // Plain and raw strings qualify; byte strings and C strings do not, nor does a character
        // literal.
        bool string;
        // Any base, digit separators and an integer suffix are fine. An exponent or a float suffix
        // makes the literal a float even without a point, so `1e3` and `1f32` are refused.
        bool integer;
        bool lifetime;
    } cases[] = {
        {"\"x\"", true, false, false},  {"r\"x\"", true, false, false}, {"r#\"x\"#", true, false, false},
        {"b\"x\"", false, false, false}, {"c\"x\"", false, false, false}, {"'c'", false, false, false},
        {"1", false, true, false},      {"0x1F", false, true, false},  {"1_000u8", false, true, false},
        {"1.0", false, false, false},   {"1e3", false, false, false},  {"1f32", false, false, false},
        {"'a", false, false, true},     {"x", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ASSERT_TRUE(src.ok) << src.lex_error;
        ParseStream input(src.tokens);
        EXPECT_EQ(input.peek_string_literal(), c.string);
        EXPECT_EQ(input.peek_integer_literal(), c.integer);
        EXPECT_EQ(input.peek_lifetime(), c.lifetime);
    }
}

TEST(ParseStream, ALifetimeIsAJointQuoteBeforeAnIdentifier) {
    // A quote that is not joint, or that is followed by no identifier, starts no lifetime.
    TokenStreamBuilder b;
    // Built by hand to control the spacing of each quote. The trees are numbered 0 to 5: a quote
    // standing alone, `a`, a joint quote, `-`, a joint quote, `b`. The quotes to test are
    // therefore at 0, 2 and 4.
    b.punct('\'', Spacing::Alone, Span::call_site());
    b.ident("a", Span::call_site());
    b.punct('\'', Spacing::Joint, Span::call_site());
    b.punct('-', Spacing::Alone, Span::call_site());
    b.punct('\'', Spacing::Joint, Span::call_site());
    b.ident("b", Span::call_site());
    TokenStream tokens = b.finish();
    ParseStream input(tokens);
    EXPECT_FALSE(input.peek_lifetime(0));
    EXPECT_FALSE(input.peek_lifetime(2));
    EXPECT_TRUE(input.peek_lifetime(4));
}

// ---- Small token parsers ---------------------------------------------------------

TEST(ParseStream, TokenParsersSpeakRustcsVoice) {
    struct {
        const char* source;
        // The parsers in the table return results of different types, so each is reduced to its
        // error, or to nothing on success. What was parsed is not compared.
        std::function<std::optional<SyntaxError>(ParseStream&)> parse;
        const char* expected;
    } cases[] = {
#define VX_CASE(src, call, expected)                                             \
    {src,                                                                        \
     [](ParseStream& s) -> std::optional<SyntaxError> {                          \
         auto r = call;                                                          \
         if (!r.ok()) return r.error();                                          \
         return std::nullopt;                                                    \
     },                                                                          \
     expected}
        VX_CASE("self", parse_ident(s), "expected identifier, found keyword `self` @ 1:1"),
        VX_CASE("_", parse_ident(s), "expected identifier, found reserved identifier `_` @ 1:1"),
        VX_CASE("1", parse_ident(s), "expected identifier @ 1:1"),
        VX_CASE("x", parse_ident(s), "ok"),
        VX_CASE("r#self2", parse_ident(s), "ok"),
        VX_CASE("self", parse_any_ident(s), "ok"),
        VX_CASE(",", parse_any_ident(s), "expected identifier @ 1:1"),
        VX_CASE("x", parse_punct(s, '='), "expected `=` @ 1:1"),
        VX_CASE("", parse_punct(s, ','), "unexpected end of input, expected `,` @ call-site"),
        VX_CASE("1", parse_string_literal(s), "expected string literal @ 1:1"),
        VX_CASE("\"1\"", parse_integer_literal(s), "expected integer literal @ 1:1"),
        VX_CASE("x", parse_keyword(s, "fn"), "expected `fn` @ 1:1"),
        VX_CASE("x", expect_punct(s, *make_node(NodeKind::Path), "::"), "expected `::` @ 1:1"),
        VX_CASE(": :", expect_punct(s, *make_node(NodeKind::Path), "::"), "expected `::` @ 1:1"),
#undef VX_CASE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ParseStream input(src.tokens);
        std::optional<SyntaxError> e = c.parse(input);
        EXPECT_EQ(e ? located(src, *e) : "ok", c.expected);
    }
}

// Punctuation is described by its longest operator, so `->` is named whole while `>::` is named
// only as `>`. A group is described by its opening delimiter. At the end of input there is nothing
// found to name, and the usual end-of-input form is used.
TEST(ParseStream, ExpectedFoundDescribesTheToken) {
    struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"=", "expected type, found `=` @ 1:1"},
        {"->", "expected type, found `->` @ 1:1"},
        {">::", "expected type, found `>` @ 1:1"},
        {"fn", "expected type, found keyword `fn` @ 1:1"},
        {"_", "expected type, found reserved identifier `_` @ 1:1"},
        {"x", "expected type, found `x` @ 1:1"},
        {"1u8", "expected type, found `1u8` @ 1:1"},
        {"'a", "expected type, found `'a` @ 1:1"},
        {"{}", "expected type, found `{` @ 1:1"},
        {"", "unexpected end of input, expected type @ call-site"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        Source src(c.source);
        ParseStream input(src.tokens);
        EXPECT_EQ(located(src, expected_found(input, "type")), c.expected);
    }
}

// ---- Forks and nesting -----------------------------------------------------------

TEST(ParseStream, ForksAdvanceTheOriginalOnlyWhenAsked) {
    Source src("a b c");
    ParseStream input(src.tokens);
    ParseStream fork = input.fork();
    fork.bump();
    fork.bump();
    EXPECT_TRUE(input.peek_keyword("a"));
    // Moves the original to where the fork stands, two trees further on, without reading `a` and
    // `b` again.
    input.advance_to(fork);
    EXPECT_TRUE(input.peek_keyword("c"));
    EXPECT_EQ(to_string(input.remaining()), "c");
}

TEST(ParseStream, NestingIsBoundedAndSharedWithNestedStreams) {
    Source src("(x)");
    ParseStream input(src.tokens);
    // These levels are entered without a guard, so nothing gives them back automatically; the
    // single leave_nesting below is what makes room for the later checks.
    for (int i = 0; i < ParseStream::max_nesting; ++i) ASSERT_TRUE(input.enter_nesting().ok()) << i;
    Status past = input.enter_nesting();
    ASSERT_FALSE(past.ok());
    EXPECT_EQ(located(src, past.error()), "this code is nested too deeply to be parsed @ 1:1");
    // The depth is the whole parse's: a stream nested in a group sees it too.
    ParseStream inner = input.fork().nested(input.peek_tree());
    {
        // The limit is already reached through `input`, and the nested stream has to see the same
        // count. If it had a count of its own, this guard would succeed and recursion through
        // groups would have no bound.
        NestingGuard guard(inner);
        EXPECT_TRUE(guard.exceeded());
        EXPECT_EQ(guard.error().first_text(), "this code is nested too deeply to be parsed");
    }
    // Frees exactly one level. The refused attempts above must not have used any up, or the next
    // guard would still find the limit exceeded.
    input.leave_nesting();
    {
        NestingGuard guard(inner);
        EXPECT_FALSE(guard.exceeded());
        // The first guard took the one free level through `inner`, so the attempt through `input`
        // fails: the sharing works in both directions.
        NestingGuard again(input);
        EXPECT_TRUE(again.exceeded());
    }
    // Guards give their level back: one more is allowed again.
    NestingGuard last(input);
    EXPECT_FALSE(last.exceeded());
}

// A parse under a stack budget stops where the budget ends, with the nesting limit's
// error, and says so; the same input parses without the budget, and a budget that
// nothing reached says it was not used up.
TEST(ParseStream, StackBudgetStopsDeepParsesCleanly) {
    // Only the 500 parentheses on each side matter; the expression itself is a single name.
    Source deep(std::string(500, '(') + "x" + std::string(500, ')'));
    Source shallow("((x))");
    {
        // The budget applies while this object is in scope, and whether it ran out must be asked
        // before the block ends.
        StackBudget budget(16 * 1024);
        Result<NodeBox> r = parse_all(deep, parse_expr);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().first_text(), "this code is nested too deeply to be parsed");
        EXPECT_TRUE(budget.exhausted());
    }
    {
        StackBudget budget(16 * 1024);
        EXPECT_TRUE(parse_all(shallow, parse_expr).ok());
        EXPECT_FALSE(budget.exhausted());
    }
    // With no budget in force the same text parses, so 500 levels are within the nesting limit and
    // the failure above came from the budget, although both give the same message.
    EXPECT_TRUE(parse_all(deep, parse_expr).ok());
}

// ---- Syntax errors ----------------------------------------------------------------

// An error always holds a message, so its first message is always there to read.
static_assert(!std::is_default_constructible_v<SyntaxError>, "an error without a message has no first text");

TEST(SyntaxError, CombineKeepsEveryMessageInOrder) {
    SyntaxError error(Span{1}, "expected `,`");
    // Given two spans, an error runs from the first to the second; given one, it starts and ends
    // there. That is why the middle entries expected below are 2 and 3, while the others repeat
    // the same number.
    SyntaxError more(Span{2}, Span{3}, "unexpected token");
    more.combine(SyntaxError(Span{4}, "expected `)`"));
    // The argument already holds two messages, and both are appended in order after the receiver's
    // own, giving one flat list of three. The first text and span remain those of the receiver.
    error.combine(std::move(more));
    std::vector<std::string> texts;
    std::vector<uint32_t> starts, ends;
    for (const ErrorMessage& m : error.messages()) {
        texts.push_back(std::string(m.text));
        starts.push_back(m.start.id);
        ends.push_back(m.end.id);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"expected `,`", "unexpected token", "expected `)`"}));
    EXPECT_EQ(starts, (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_EQ(ends, (std::vector<uint32_t>{1, 3, 4}));
    EXPECT_EQ(error.first_text(), "expected `,`");
    EXPECT_EQ(error.first_span(), Span{1});
}

}  // namespace
}  // namespace vexil
