/*
 * Checks token templates from their text to the stream they expand to, and the joining of streams
 * with a separator. Most tests are tables: a template is parsed, expanded against named bindings,
 * and the result compared as canonical text, as a list of span ids or as a string of punctuation
 * spacing. The helpers fold a parse or expansion failure into the compared text or into an empty
 * stream, so a bad row reports itself and the remaining rows still run. Parsing comes first and
 * can fail without any bindings; expansion then reports faults in the bindings.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "quote/quote.h"
#include "tokens/literal.h"
#include "test_util.h"

namespace vexil {
namespace {

// A stream of fixed tokens, all with `span`.
TokenStream tokens(std::string_view text, Span span = Span::call_site()) {
    // A template that fails to parse records a test failure and yields an empty stream, so callers
    // can use the result as a plain value and never dereference a failed parse.
    auto t = Template::try_parse(text);
    EXPECT_TRUE(t.ok()) << text;
    return t.ok() ? t->expand(span) : TokenStream();
}

// Returns either the expanded text or the first error behind a prefix naming the stage that
// failed. That lets one table column hold expected output and expected errors alike, as the tests
// of repetitions and of bad bindings do.
std::string expand_text(std::string_view text, Slice<Binding> bindings) {
    auto t = Template::try_parse(text);
    if (!t) return "parse error: " + std::string(t.error().first_text());
    auto out = t->try_expand(Span::call_site(), bindings);
    if (!out) return "expansion error: " + std::string(out.error().first_text());
    return std::string(to_string(*out));
}

// Every span of a stream, in entry order; a group contributes its whole, opening and
// closing spans.
std::vector<uint32_t> spans_of(const TokenStream& s) {
    std::vector<uint32_t> out;
    // An empty stream returns here, before its buffer is dereferenced.
    if (s.empty()) return out;
    const TokenBuffer& buffer = *s.buffer().get();
    // The walk is flat, with no recursion: the contents of a group follow its own entry in the
    // same buffer. For `f ( x )` this visits f, the group, then x, and gives 1 + 3 + 1 = 5 ids.
    for (uint32_t i = s.begin_index(); i < s.end_index(); ++i) {
        const TokenEntry& e = buffer.entries[i];
        out.push_back(e.span.id);
        if (e.kind == TokenKind::Group) {
            out.push_back(e.span_open);
            out.push_back(e.span_close);
        }
    }
    return out;
}

// Punctuation of a stream as characters, each followed by `j` (joint) or `a` (alone).
std::string spacing_of(const TokenStream& s) {
    std::string out;
    const TokenBuffer& buffer = *s.buffer().get();
    for (uint32_t i = s.begin_index(); i < s.end_index(); ++i) {
        const TokenEntry& e = buffer.entries[i];
        // Groups and words are passed over, but punctuation inside a group is still met, since its
        // entries lie in the same range: `x, y;` gives `,a;a`.
        if (e.kind != TokenKind::Punct) continue;
        out.push_back(e.ch);
        out.push_back(e.spacing == Spacing::Joint ? 'j' : 'a');
    }
    return out;
}

// The columns are reused with other meanings: the spacing test puts the result of `spacing_of` in
// `expected`, and the string literal test puts a plain string value, not a template, in `tmpl`.
struct TextCase {
    const char* tmpl;
    const char* expected;
};

// Canonical text puts a space between tokens except after joint punctuation, and prints an empty
// group without inner space, as in `f () {}`. Only `##` differs in content from its source: it
// stands for one literal `#`.
TEST(Template, FixedTokensToCanonicalText) {
    const TextCase cases[] = {
        {"", ""},
        {"fn f() {}", "fn f () {}"},
        {"::vexil::span!(target: x,)", ":: vexil :: span ! ( target : x , )"},
        {"#[allow(unused)] #![doc = \"x\"]", "# [ allow ( unused ) ] #! [ doc = \"x\" ]"},
        {"## x", "# x"},
        {"a => b -> c ..= d <<= e && f", "a => b -> c ..= d <<= e && f"},
        {"move || x", "move || x"},
        {"&'a str", "& 'a str"},
        {"'outer: loop { break 'outer; }", "'outer : loop { break 'outer ; }"},
        {"r#type r#fn _", "r#type r#fn _"},
        {"x.await?;", "x . await ?;"},
        {"[({})]", "[ ( {} ) ]"},
        {"{ ( [ a ] ) }", "{ ( [ a ] ) }"},
        {"1 0x1F_u8 1.5 1e-3f64 7usize x.0", "1 0x1F_u8 1.5 1e-3f64 7usize x . 0"},
        {"0..10", "0 .. 10"},
        {R"("a \"q\" \\" "")", R"("a \"q\" \\" "")"},
        {R"-(r"raw" r##"a "# b"## br#"x"# b"y" c"z" cr"w")-", R"-(r"raw" r##"a "# b"## br#"x"# b"y" c"z" cr"w")-"},
        {R"('a' '\n' '\'' b'x' '\u{1F600}' '€')", R"('a' '\n' '\'' b'x' '\u{1F600}' '€')"},
        {"\"#not_a_placeholder\"", "\"#not_a_placeholder\""},
        {"x\n\t\r\ny", "x y"},
        // Not a shebang line: the template is never the start of a file.
        {"#!x", "#! x"},
        {"r#\"a\"# 'r#b \xC3\xA9t\xC3\xA9", "r#\"a\"# 'r#b \xC3\xA9t\xC3\xA9"},
    };
    // No bindings are given, so a `#` inside a string literal taken for a placeholder would show
    // up as an expansion error in place of the expected text.
    for (const TextCase& c : cases) EXPECT_EQ(expand_text(c.tmpl, {}), c.expected) << c.tmpl;
}

// Spacing is judged on the tokens produced, not on the template's characters. In `###!` the first
// two `#` make one literal `#`, which is joint because another `#` follows; that one is joint to
// `!`, and `!` ends the text alone, giving `#j#j!a`. Punctuation before a placeholder is alone, as
// in `x,#n`, whatever value comes next.
TEST(Template, SpacingFollowsRustc) {
    // Joint exactly when another punctuation character follows without a space; a
    // lifetime is one token to rustc, so punctuation before its `'` stays alone.
    const TextCase cases[] = {
        {"::a", ":j:a"},
        {": :", ":a:a"},
        {"#![x]", "#j!a"},
        {"#[x]", "#a"},
        {"##[x]", "#a"},
        {"###!", "#j#j!a"},
        {"a+=b", "+j=a"},
        {"x!(y)", "!a"},
        {"&'a T", "&a'j"},
        {"&&x", "&j&a"},
        {"x, y;", ",a;a"},
        {"x,;", ",j;a"},
        {"-#n", "-a"},
        {"#n-", "-a"},
        {"x,#n", ",a"},
        {"&##x", "&j#a"},
        {"&##!", "&j#j!a"},
    };
    for (const TextCase& c : cases) {
        auto t = Template::try_parse(c.tmpl);
        ASSERT_TRUE(t.ok()) << c.tmpl;
        std::vector<Binding> bindings;
        // `n` is bound only when the template names a placeholder, because a binding the template
        // does not use is an expansion error. Its value 1 becomes a literal and so adds no
        // punctuation to the result.
        if (!t->names().empty()) bindings.push_back({"n", 1});
        auto out = t->try_expand(Span::call_site(), bindings);
        ASSERT_TRUE(out.ok()) << c.tmpl;
        EXPECT_EQ(spacing_of(*out), c.expected) << c.tmpl;
    }
}

// One value to interpolate, with the text and token kind it must give. `first_kind` is empty when
// the value contributes no tokens at all.
struct ValueCase {
    const char* name;
    Value value;
    const char* expected;
    std::optional<TokenKind> first_kind;  // of the first interpolated token
};

TEST(Template, InterpolatesEveryKindOfValue) {
    using enum TokenKind;
    TokenStream stream = tokens("a + b");
    const ValueCase cases[] = {
        {"stream", stream, "( a + b )", Ident},
        {"empty stream", TokenStream(), "()", std::nullopt},
        {"group tree", TokenTree::group(Delimiter::Bracket, stream, Span{}), "( [ a + b ] )", Group},
        {"ident tree", ident("x"), "( x )", Ident},
        {"punct tree", TokenTree::punct('?', Spacing::Alone, Span{}), "( ? )", Punct},
        {"literal tree", integer_literal(18446744073709551615u), "( 18446744073709551615 )", Literal},
        {"ident from text", Value::ident("__vexil_attr_span"), "( __vexil_attr_span )", Ident},
        {"raw ident from text", Value::ident("r#type"), "( r#type )", Ident},
        {"string", "f", "( \"f\" )", Literal},
        {"std::string", std::string("a b"), "( \"a b\" )", Literal},
        {"int", 42, "( 42 )", Literal},
        {"negative int", -7, "( -7 )", Literal},
        {"unsigned 64", uint64_t(1) << 63, "( 9223372036854775808 )", Literal},
        // Rust's `true` and `false` are identifiers to a procedural macro, not literals.
        {"true", true, "( true )", Ident},
        {"false", false, "( false )", Ident},
    };
    // The parentheses around `#v` ensure that the output has a first token even for an empty
    // value, so the loop can open that group and look at what was interpolated.
    static const Template t = Template::parse("(#v)");
    for (const ValueCase& c : cases) {
        auto out = t.try_expand(Span::call_site(), {{"v", c.value}});
        ASSERT_TRUE(out.ok()) << c.name;
        EXPECT_EQ(to_string(*out), c.expected) << c.name;
        TokenStream inside = (*out->begin()).contents();
        // Emptiness must agree with the case before `begin()` is read below; the assertion stops
        // the test rather than let it dereference the start of an empty stream.
        ASSERT_EQ(inside.empty(), !c.first_kind) << c.name;
        if (c.first_kind) {
            // The kind tells apart results that print alike. -7 must be a single literal holding
            // its sign, not a `-` punctuation followed by 7, and `true` must be an identifier.
            EXPECT_EQ((*inside.begin()).kind(), *c.first_kind) << c.name;
        }
    }
}

TEST(Template, StringValuesBecomeEscapedStringLiterals) {
    // Interpolated text reads back as the same value, and what Rust needs escaped is.
    const TextCase cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"C:\\dir", R"("C:\\dir")"},
        {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
        {"#x {y} 'z'", "\"#x {y} 'z'\""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
    };
    static const Template t = Template::parse("#s");
    for (const TextCase& c : cases) {
        TokenStream out = t.expand({{"s", c.tmpl}});
        TokenTree literal = *out.begin();
        EXPECT_EQ(literal.text(), c.expected) << c.tmpl;
        // Decoding the literal must give back the input, which checks the escapes by meaning as
        // well as by spelling.
        EXPECT_EQ(test::as_std_optional(string_literal_value(literal.text())), std::optional<std::string>(c.tmpl)) << c.tmpl;
        // Building the literal directly must give the same text as interpolating the string.
        EXPECT_EQ(string_literal(c.tmpl).text(), c.expected) << c.tmpl;
    }
    // Control characters, and a NUL inside the value, survive the round trip.
    std::string controls("bell\x07 nul\0 del\x7F", 15);
    // The value is built with an explicit length of 15; without it the constructor would stop at
    // the NUL and keep only the first 9 characters.
    TokenStream out = t.expand({{"s", controls}});
    EXPECT_EQ(test::as_std_optional(string_literal_value((*out.begin()).text())), std::optional<std::string>(controls));
}

TEST(Template, TemplateTokensTakeTheGivenSpanAndInterpolationsKeepTheirOwn) {
    static const Template t = Template::parse("f(#a, [#b]) { #s #i; }");
    TokenStream a = tokens("x.y", Span{7});
    TokenTree b = ident("z", Span{8});
    // Values `a` and `b` are tokens that already carry spans 7 and 8. The string and the
    // identifier made from text have no span of their own here, so they take the template's span
    // 3.
    TokenStream out = t.expand(Span{3}, {{"a", a}, {"b", b}, {"s", "text"}, {"i", Value::ident("v")}});
    ASSERT_EQ(to_string(out), "f ( x . y , [ z ] ) { \"text\" v ; }");
    // f, ( whole/open/close, x . y, `,`, [ whole/open/close, z, { whole/open/close, "text", v, ;
    std::vector<uint32_t> expected = {3, 3, 3, 3, 7, 7, 7, 3, 3, 3, 3, 8, 3, 3, 3, 3, 3, 3};
    EXPECT_EQ(spans_of(out), expected);

    // Without a span every template token is at the call site.
    std::vector<uint32_t> call_site(spans_of(t.expand({{"a", a}, {"b", b}, {"s", "t"}, {"i", 1}})));
    EXPECT_EQ(call_site[0], 0u);
    // Index 4 is the `x` of `#a`: index 0 is `f`, and 1 to 3 are the whole, opening and closing
    // spans of the parentheses.
    EXPECT_EQ(call_site[4], 7u);
}

// Also used for bad bindings, where `expected` holds the error text that `expand_text` returns.
struct RepetitionCase {
    const char* name;
    const char* tmpl;
    std::vector<Binding> bindings;
    const char* expected;
};

TEST(Template, Repetitions) {
    std::vector<TokenStream> none;
    std::vector<TokenStream> one = {tokens("x")};
    // The third element has several tokens, which shows that a separator goes between elements and
    // not between tokens.
    std::vector<TokenStream> three = {tokens("x"), tokens("y"), tokens("::a::b")};
    std::vector<std::string> keys = {"k1", "k2", "k3"};
    // The outer repetition walks the rows and the inner one the elements of the current row. The
    // empty middle row still gives its round of the outer repetition, so `< >` and its separator
    // appear while nothing stands between the angle brackets.
    std::vector<std::vector<TokenStream>> rows = {{tokens("a"), tokens("b")}, {}, {tokens("c")}};
    const RepetitionCase cases[] = {
        {"each then a comma", "#(#f ,)*", {{"f", three}}, "x , y , :: a :: b ,"},
        {"separator", "#(#f),*", {{"f", three}}, "x , y , :: a :: b"},
        {"separator after a space", "#(#f) ,*", {{"f", three}}, "x , y , :: a :: b"},
        {"multi-character separator", "#(#f)=>*", {{"f", three}}, "x => y => :: a :: b"},
        {"separator then text", "#(#f),*;", {{"f", three}}, "x , y , :: a :: b ;"},
        {"one element, no separator", "#(#f),*", {{"f", one}}, "x"},
        {"empty list", "a #(#f),* b", {{"f", none}}, "a b"},
        {"empty list, whole template", "#(#f)*", {{"f", none}}, ""},
        {"inside a group", "call(#(#f),*)", {{"f", three}}, "call ( x , y , :: a :: b )"},
        {"empty inside a group", "call(#(#f),*)", {{"f", none}}, "call ()"},
        {"lists in lockstep", "#(#k = #f),*", {{"k", keys}, {"f", three}}, "\"k1\" = x , \"k2\" = y , \"k3\" = :: a :: b"},
        {"a scalar repeats with the list", "#(#f: #t);*", {{"f", three}, {"t", tokens("u8")}}, "x : u8 ; y : u8 ; :: a :: b : u8"},
        {"groups inside the repetition", "#([#f] {}),*", {{"f", one}}, "[ x ] {}"},
        {"nested repetitions", "#(<#(#r),*>);*", {{"r", rows}}, "< a , b > ; < > ; < c >"},
        {"optional present", "x, #(parent: #p,)* y", {{"p", std::optional<TokenStream>(tokens("None"))}}, "x , parent : None , y"},
        {"optional absent", "x, #(parent: #p,)* y", {{"p", std::optional<TokenStream>()}}, "x , y"},
        {"list of values", "#(#v)*", {{"v", Value::list({1, "s", true, Value::ident("i")})}}, "1 \"s\" true i"},
        {"list and its own scalar", "#(#f)* #g", {{"f", one}, {"g", "t"}}, "x \"t\""},
    };
    // A list drives the number of rounds and a scalar is repeated in each, so three fields with
    // one type give three `: u8`. An optional value acts as a list of one or no elements, which
    // makes `#( ... )*` serve as a condition.
    for (const RepetitionCase& c : cases) EXPECT_EQ(expand_text(c.tmpl, c.bindings), c.expected) << c.name;
}

TEST(Template, RepetitionSeparatorsTakeTheGivenSpan) {
    static const Template t = Template::parse("#(#f)::*");
    std::vector<TokenStream> parts = {tokens("a", Span{5}), tokens("b", Span{6})};
    TokenStream out = t.expand(Span{2}, {{"f", parts}});
    EXPECT_EQ(to_string(out), "a :: b");
    // The separator `::` is two punctuation tokens, hence span 2 twice between the elements' own 5
    // and 6.
    EXPECT_EQ(spans_of(out), (std::vector<uint32_t>{5, 2, 2, 6}));
    // The two colons stay joint to each other, and the second is alone before `b`, just as if `::`
    // had been written between the elements.
    EXPECT_EQ(spacing_of(out), ":j:a");
}

struct ErrorCase {
    const char* tmpl;
    const char* message;
};

// Positions are line and column, both from 1, and columns count characters rather than bytes. In
// the row starting with a two-byte letter the backtick is at byte 4 but reported at 1:3; a tab
// counts as one column, so the row with a tab gives 2:4. A fault in a repetition is reported at
// its `#`, not where the `*` was expected.
TEST(Template, MalformedTemplatesFailAtPreparation) {
    const ErrorCase cases[] = {
        {"#1", "template 1:1: expected a placeholder name, `(`, `[`, `!` or `#` after `#`"},
        {"#'a", "template 1:1: expected a placeholder name, `(`, `[`, `!` or `#` after `#`"},
        {"a #", "template 1:3: expected a placeholder name, `(`, `[`, `!` or `#` after `#`"},
        {"x\n  #{}", "template 2:3: expected a placeholder name, `(`, `[`, `!` or `#` after `#`"},
        {"#(#a)", "template 1:1: expected `*` after the repetition `#( ... )`"},
        {"#(#a),", "template 1:1: expected `*` after the repetition `#( ... )`"},
        {"#(a)*", "template 1:1: repetition without a placeholder to repeat over"},
        // The lexer's own errors, at their place in the template.
        {"(a", "template 1:1: unclosed delimiter: `(`"},
        {"f { #(#a)* ", "template 1:3: unclosed delimiter: `{`"},
        {"a)", "template 1:2: unexpected closing delimiter: `)`"},
        {"(a]", "template 1:3: mismatched closing delimiter: `]`"},
        {"\"abc", "template 1:1: unterminated double quote string"},
        {"r#\"abc\"", "template 1:1: unterminated raw string"},
        {"'\\n", "template 1:1: unterminated character literal"},
        {"\xC3\xA9 `x`", "template 1:3: unknown start of token: `"},
        {"a\n\tb `x`", "template 2:4: unknown start of token: `"},
        // The lexer drops comments and makes doc comments attributes: both are refused.
        {"a // note", "template 1:3: comments are not allowed in a template"},
        {"a /* note */ b", "template 1:3: comments are not allowed in a template"},
        {"x\n/// doc\ny", "template 2:1: comments are not allowed in a template"},
        {"x /** doc */", "template 1:3: comments are not allowed in a template"},
    };
    for (const ErrorCase& c : cases) {
        auto t = Template::try_parse(c.tmpl);
        ASSERT_FALSE(t.ok()) << c.tmpl;
        EXPECT_EQ(t.error().first_text(), c.message) << c.tmpl;
    }
}

// These templates all parse; the faults lie in the bindings. Whether a value may stand outside a
// repetition depends on its type, so even an optional that holds a value is refused there. One `#(
// ... )*` unwraps one level only, so a list nested in a list gives the same error.
TEST(Template, BadBindingsFailAtExpansion) {
    std::vector<TokenStream> two = {tokens("a"), tokens("b")};
    std::vector<TokenStream> three = {tokens("a"), tokens("b"), tokens("c")};
    const RepetitionCase cases[] = {
        {"missing", "#a #b", {{"a", 1}}, "expansion error: no value bound to `#b`"},
        {"unused", "#a", {{"a", 1}, {"c", 2}}, "expansion error: `#c` is not used by the template"},
        {"twice", "#a", {{"a", 1}, {"a", 2}}, "expansion error: `#a` is bound twice"},
        {"list outside a repetition", "#a", {{"a", two}}, "expansion error: `#a` is a list or optional value: use it inside `#( ... )*`"},
        {"optional outside a repetition", "#a", {{"a", std::optional<int>(1)}}, "expansion error: `#a` is a list or optional value: use it inside `#( ... )*`"},
        {"different lengths", "#(#a #b)*", {{"a", two}, {"b", three}}, "expansion error: lists of different lengths in one repetition: `#b` has 3 elements, another 2"},
        {"nothing to repeat over", "#(#a)*", {{"a", 1}}, "expansion error: repetition over no list or optional value"},
        {"a list element that is a list", "#(#a)*", {{"a", Value::list({Value::list({})})}}, "expansion error: `#a` is a list or optional value: use it inside `#( ... )*`"},
    };
    for (const RepetitionCase& c : cases) EXPECT_EQ(expand_text(c.tmpl, c.bindings), c.expected) << c.name;
}

TEST(Template, FaultsBecomeCompileErrorsAndLeaveTheBuilderBalanced) {
    // A malformed template still expands, to a compile error that names the fault.
    Template broken = Template::parse("f(");
    // Unlike `try_parse`, `parse` hands back a template even on failure; the fault is kept inside,
    // and `ok()` tells whether there is one.
    EXPECT_FALSE(broken.ok());
    EXPECT_EQ(to_string(broken.expand(Span{4})),
              ":: core :: compile_error ! { \"internal error: malformed template: template 1:2: unclosed delimiter: `(`\" }");
    // The error does not simply take the span passed in: its tokens carry that span resolved at
    // the call site.
    EXPECT_EQ(spans_of(broken.expand(Span{4}))[0], Span{4}.resolved_at_call_site().id);

    // A fault inside open groups: the error stands there and the groups are closed.
    static const Template t = Template::parse("outer { inner(#(#a),*) }");
    TokenStreamBuilder out;
    // This group belongs to the caller and is open before the expansion starts; the count checked
    // below shows that it is left alone.
    out.open_group(Delimiter::Bracket, Span{});
    // 5 is a scalar, so the repetition has nothing to run over. The fault comes when the template
    // has already opened `{` and `(`, two groups on top of the caller's bracket.
    Status status = t.expand_into(out, Span::call_site(), std::vector<Binding>{{"a", 5}});
    EXPECT_FALSE(status.ok());
    // Only the caller's bracket remains open: the expansion closed its own two groups despite the
    // failure, so the caller can close its own and finish the stream as usual.
    EXPECT_EQ(out.open_groups(), 1u);
    out.close_group();
    EXPECT_EQ(to_string(out.finish()),
              "[ outer { inner ( :: core :: compile_error ! { \"internal error: repetition over no list or "
              "optional value\" } ) } ]");
}

TEST(Template, IsPreparedOnceAndOwnsItsText) {
    std::string text = "let #name: #ty = #(#v)+*;";
    Template t = Template::parse(text);
    text.assign(text.size(), '?');  // the template keeps no reference to its source
    // Names are listed in the order they stand in the template, including those inside a
    // repetition.
    EXPECT_EQ(std::vector<std::string>(t.names().begin(), t.names().end()), (std::vector<std::string>{"name", "ty", "v"}));
    Template copy = t;
    std::vector<int> v = {1, 2};
    // Bindings are matched by name, so their order here differs from the template's on purpose. In
    // `#(#v)+*` the `+` is the separator and the `*` ends the repetition.
    EXPECT_EQ(to_string(copy.expand({{"ty", tokens("u8")}, {"v", v}, {"name", Value::ident("x")}})),
              "let x : u8 = 1 + 2 ;");
}

TEST(Template, ExpandsIntoAnExistingBuilder) {
    static const Template field = Template::parse("#k = #v,");
    TokenStreamBuilder out;
    // Direct calls on the builder and expansions mix freely: the expansions below land inside the
    // group opened here, which stays open across them until the caller closes it.
    out.ident("span", Span{});
    out.open_group(Delimiter::Parenthesis, Span{});
    for (int i = 0; i < 3; ++i) {
        std::string key = "f" + std::to_string(i);
        // `key` and `bindings` last for one round only, while the stream is printed after the
        // loop, so the tokens in the builder must not depend on them.
        Binding bindings[] = {{"k", Value::ident(key)}, {"v", i}};
        ASSERT_TRUE(field.expand_into(out, Span{}, bindings).ok());
    }
    out.close_group();
    EXPECT_EQ(to_string(out.finish()), "span ( f0 = 0 , f1 = 1 , f2 = 2 , )");
}

TEST(Join, SeparatesStreamsWithPunctuation) {
    // The third part is empty on purpose: it still counts as an element and keeps its separators,
    // so joining all four gives two commas in a row before `d`.
    std::vector<TokenStream> parts = {tokens("a", Span{5}), tokens("b c", Span{6}), TokenStream(), tokens("d", Span{7})};
    struct Case {
        size_t count;
        const char* separator;
        const char* expected;
    };
    const Case cases[] = {
        {0, ",", ""},
        {1, ",", "a"},
        {2, ",", "a , b c"},
        {2, "::", "a :: b c"},
        {4, ",", "a , b c , , d"},
    };
    // Each case joins the first `count` parts. With 0 or 1 parts no separator is written.
    for (const Case& c : cases)
        EXPECT_EQ(to_string(join(Slice<TokenStream>(parts.data(), c.count), c.separator)), c.expected) << c.count << c.separator;
    TokenStream joined = join(Slice<TokenStream>(parts.data(), 2), "::", Span{9});
    // Both colons of the separator take span 9, while `a` keeps 5 and the two tokens of `b c` keep
    // 6.
    EXPECT_EQ(spans_of(joined), (std::vector<uint32_t>{5, 9, 9, 6, 6}));
}

}  // namespace
}  // namespace vexil
