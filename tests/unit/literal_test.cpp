/*
 * Checks how literals are read and written: string and integer literals to values, a literal's
 * form and suffix, a string value back to literal text, escape errors with their place, and UTF-8
 * decoding. The tests mostly walk a table of inputs and expected results, and SCOPED_TRACE names
 * the row's input in a failure. Results that may be nothing go through test::as_std_optional, so a
 * table can write std::nullopt for text that is refused. The writer is checked against the other
 * parts: value to text, text to a single token, and text back to the same value.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tokens/lexer.h"
#include "tokens/literal.h"
#include "test_util.h"

namespace vexil {
namespace {

using namespace std::string_literals;

// One row for the string reader. `text` is the whole token with prefix, quotes and hashes. An
// empty `value` and no value differ: `""` is a literal whose value has no characters, while empty
// text is no literal.
struct StringCase {
    std::string text;
    std::optional<std::string> value;  // nothing: not a string literal
};

// Expected values that hold a NUL carry the `s` suffix. Without it the std::string would be built
// from a char pointer and stop at the NUL, so `\x41\x7F\x00` would expect two bytes instead of
// three.
TEST(StringLiteralValue, ResolvesEscapesAndRawForms) {
    const StringCase cases[] = {
        {R"("")", ""},
        {R"("abc")", "abc"},
        {R"("a\nb\rc\td")", "a\nb\rc\td"},
        {R"("\\ \0 \' \"")", "\\ \0 ' \""s},
        {R"("\x41\x7F\x00")", "A\x7F\0"s},
        {R"("\u{48}\u{20AC}\u{1F600}\u{10FFFF}")", "H\u20AC\U0001F600\U0010FFFF"},
        {R"("\u{1_F6_00}")", "\U0001F600"},
        {"\"a\\\n    b\"", "ab"},                 // a continuation skips the next line's indent
        {"\"a\\\n\n\t  b\"", "ab"},                // ... and blank lines
        {"\"a\\\r\n  b\"", "ab"},                  // ... after a CR LF line end too
        {"\"one\ntwo\"", "one\ntwo"},              // a line break in the text stays
        {"\"one\r\ntwo\"", "one\ntwo"},            // as LF
        {"\"é東京\"", "é東京"},
        {R"(r"a\nb")", "a\\nb"},
        {R"(r"")", ""},
        {R"(r#"say "hi""#)", "say \"hi\""},
        {R"(r##"x"#y"##)", "x\"#y"},
        {"r\"\r\n\"", "\n"},
        // Not plain or raw strings.
        {R"(b"x")", std::nullopt},
        {R"(br"x")", std::nullopt},
        {R"(c"x")", std::nullopt},
        {R"(cr#"x"#)", std::nullopt},
        {"'x'", std::nullopt},
        {"b'x'", std::nullopt},
        {"1", std::nullopt},
        {"", std::nullopt},
        // Suffixes are not allowed.
        {R"("a"suffix)", std::nullopt},
        {R"(r#"a"#x)", std::nullopt},
        // Malformed text.
        {R"("unterminated)", std::nullopt},
        {R"("a" )", std::nullopt},
        {R"("a""b")", std::nullopt},
        {R"("\q")", std::nullopt},
        {R"("\x80")", std::nullopt},
        {R"("\x4")", std::nullopt},
        {R"("\u{D800}")", std::nullopt},
        {R"("\u{110000}")", std::nullopt},
        {R"("\u{}")", std::nullopt},
        {R"("\u{1234567}")", std::nullopt},
        {R"("\u{41")", std::nullopt},
        {R"("\u41")", std::nullopt},
        {"\"bare\rcr\"", std::nullopt},
        {R"(r#"a")", std::nullopt},
        {R"(r#"a"##)", std::nullopt},
        {"r\"\r\"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test::as_std_optional(string_literal_value(c.text)), c.value);
        // The yes-or-no test must agree with the full reading on each row: it holds exactly where
        // a value comes back, even for text that starts like a string but has a bad escape or a
        // suffix.
        EXPECT_EQ(is_string_literal(c.text), c.value.has_value());
    }
}

// One row for the integer reader. `value` and `suffix` are compared when `problem` is None; in the
// other rows they are fillers, which is why `99999999999999999999999u64` can list an empty suffix.
struct IntegerCase {
    std::string text;
    IntegerProblem problem;
    uint64_t value;
    std::string suffix;
};

// A suffix starts at the first letter that is no digit of the base. In `0x1F_u8` that is `u`,
// which leaves 1 * 16 + 15 = 31 and the suffix `u8` without its underscore. In `0x01_f32` the `f`
// is itself a hex digit, so the value is 0x1f32, or 7986. In `0b1f32` it is not, so `f32` makes
// the text a float and no integer.
TEST(IntegerLiteralValue, ReadsEveryBaseIgnoringSuffixes) {
    // The uint64_t limit is tried from both sides in decimal, hex and binary: sixteen `F` digits
    // or 64 binary ones still fit, while a 1 followed by sixteen hex zeros or 64 binary zeros is
    // 2^64 and overflows. A leading zero does not change the base, so `007` is 7.
    const IntegerCase cases[] = {
        {"0", IntegerProblem::None, 0, ""},
        {"42", IntegerProblem::None, 42, ""},
        {"007", IntegerProblem::None, 7, ""},
        {"1_000_000", IntegerProblem::None, 1000000, ""},
        {"0xff", IntegerProblem::None, 255, ""},
        {"0x1F_u8", IntegerProblem::None, 31, "u8"},
        {"0x01_f32", IntegerProblem::None, 0x1f32, ""},  // hex digits, not a float suffix
        {"0x01_e3", IntegerProblem::None, 0x1e3, ""},
        {"0o777", IntegerProblem::None, 511, ""},
        {"0b1010_1010", IntegerProblem::None, 170, ""},
        {"0b_1", IntegerProblem::None, 1, ""},
        {"7usize", IntegerProblem::None, 7, "usize"},
        {"1i64", IntegerProblem::None, 1, "i64"},
        {"3_u128", IntegerProblem::None, 3, "u128"},
        {"256_u8", IntegerProblem::None, 256, "u8"},  // too big for its type: not ours to judge
        {"18446744073709551615", IntegerProblem::None, UINT64_MAX, ""},
        {"0xFFFF_FFFF_FFFF_FFFF", IntegerProblem::None, UINT64_MAX, ""},
        {"0b" + std::string(64, '1'), IntegerProblem::None, UINT64_MAX, ""},
        {"18446744073709551616", IntegerProblem::Overflow, 0, ""},
        {"0x1_0000_0000_0000_0000", IntegerProblem::Overflow, 0, ""},
        {"99999999999999999999999u64", IntegerProblem::Overflow, 0, ""},
        {"0b1" + std::string(64, '0'), IntegerProblem::Overflow, 0, ""},
        // Floats, other literals and malformed text.
        {"1.0", IntegerProblem::NotInteger, 0, ""},
        {"1.", IntegerProblem::NotInteger, 0, ""},
        {"1e3", IntegerProblem::NotInteger, 0, ""},
        {"1E+3", IntegerProblem::NotInteger, 0, ""},
        {"1f32", IntegerProblem::NotInteger, 0, ""},
        {"1_f64", IntegerProblem::NotInteger, 0, ""},
        {"0b1f32", IntegerProblem::NotInteger, 0, ""},
        {"\"1\"", IntegerProblem::NotInteger, 0, ""},
        {"'1'", IntegerProblem::NotInteger, 0, ""},
        {"0x", IntegerProblem::NotInteger, 0, ""},
        {"0b102", IntegerProblem::NotInteger, 0, ""},
        {"0o8", IntegerProblem::NotInteger, 0, ""},
        {"1e", IntegerProblem::NotInteger, 0, ""},
        {"-1", IntegerProblem::NotInteger, 0, ""},
        {"1 ", IntegerProblem::NotInteger, 0, ""},
        {"1..2", IntegerProblem::NotInteger, 0, ""},
        {"x1", IntegerProblem::NotInteger, 0, ""},
        {"", IntegerProblem::NotInteger, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        IntegerValue v = integer_literal_value(c.text);
        EXPECT_EQ(v.problem, c.problem);
        // A number too large for uint64_t is still an integer literal, so this holds for Overflow
        // as well as None. Code that has passed this test must still look at `problem` before it
        // uses the value.
        EXPECT_EQ(is_integer_literal(c.text), c.problem != IntegerProblem::NotInteger);
        if (c.problem == IntegerProblem::None) {
            EXPECT_EQ(v.value, c.value);
            EXPECT_EQ(v.suffix, c.suffix);
        }
    }
}

// The form is judged on the whole text, and a suffix is no obstacle: `"s"suffix` is a String here
// although string_literal_value refuses it. For numbers the suffix can decide the form, as `5f32`
// is a Float without a point or exponent. Text that would lex as several tokens has no form.
TEST(LiteralForm, TellsEveryFormApart) {
    const std::pair<std::string, std::optional<LiteralForm>> cases[] = {
        {R"("s")", LiteralForm::String},
        {R"("s"suffix)", LiteralForm::String},
        {R"(r"s")", LiteralForm::RawString},
        {R"(r###"s"###)", LiteralForm::RawString},
        {R"(b"s")", LiteralForm::ByteString},
        {R"(br#"s"#)", LiteralForm::RawByteString},
        {R"(c"s")", LiteralForm::CString},
        {R"(cr"s")", LiteralForm::RawCString},
        {"'c'", LiteralForm::Char},
        {R"('\'')", LiteralForm::Char},
        {"b'c'", LiteralForm::Byte},
        {"12", LiteralForm::Integer},
        {"0x1F_u8", LiteralForm::Integer},
        {"1.5", LiteralForm::Float},
        {"1.", LiteralForm::Float},
        {"1e-3f64", LiteralForm::Float},
        {"2.5E+3_f32", LiteralForm::Float},
        {"5f32", LiteralForm::Float},
        {"x", std::nullopt},
        {"'a", std::nullopt},  // a lifetime, not a literal
        {"\"open", std::nullopt},
        {"1.e3", std::nullopt},  // `1` `.` `e3`
        {"0x1.5", std::nullopt},
        {"r#x", std::nullopt},
    };
    for (const auto& [text, form] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(test::as_std_optional(literal_form(text)), form);
    }
    // The suffix is read apart from the form and need not be a known type, as `xyz` shows. The
    // hashes that close a raw string belong to the literal, so `r#"a"#` has an empty suffix.
    EXPECT_EQ(literal_suffix("1u8"), "u8");
    EXPECT_EQ(literal_suffix("\"a\"xyz"), "xyz");
    EXPECT_EQ(literal_suffix("r#\"a\"#"), "");
}

// Every value comes back from the literal made of it, and that literal lexes as one token.
TEST(MakeStringLiteral, RoundTripsTrickyText) {
    // Each value holds something that could end the literal early, change its meaning or be lost.
    // A backslash before a line feed must be written as escapes: left bare, the pair would read
    // back as a continuation, and the line feed and the indent after it would vanish.
    const std::string values[] = {
        "",
        "plain",
        "say \"hi\"",
        "back\\slash",
        "\\",
        "\\\n  not a continuation",
        "\n\r\t",
        "nul\0inside"s,
        "\x01\x1b\x7f",
        "é 東京 Ωμέγα кириллица 😀",
        "\u202Eevil\u2066",  // bidirectional controls
        "\u2028\u2029\uFEFF\u200B",
        "'single'",
        "\"#",
        "}{)(",
        "/* not a comment */ // nor this",
    };
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        std::string text(make_string_literal(value));
        EXPECT_EQ(test::as_std_optional(string_literal_value(text)), value);
        SpanTable spans;
        auto lexed = lex(text, "literal.rs", spans);
        // These two are ASSERTs because the checks below read the lexed stream and its first
        // token, which must exist by then.
        ASSERT_TRUE(lexed.ok()) << lexed.error().first_text();
        ASSERT_EQ(lexed->count(), 1u);
        EXPECT_TRUE((*lexed->begin()).is_literal());
        // The token keeps the text as it was written, escapes included; decoding is left to
        // string_literal_value.
        EXPECT_EQ((*lexed->begin()).text(), text);
    }
}

TEST(MakeStringLiteral, EscapesOnlyWhatNeedsIt) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\"b\\c", R"("a\"b\\c")"},
        {"\n\r\t\0"s, R"("\n\r\t\0")"},
        {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
        {"\xC2\x85", R"("\u{85}")"},  // a C1 control
        {"\u202E", R"("\u{202e}")"},
        {"'é😀", "\"'é😀\""},
        {"\xff", "\"\uFFFD\""},      // not UTF-8
        {"a\xC3", "\"a\uFFFD\""},    // a sequence cut short
        {"\xED\xA0\x80", "\"\uFFFD\uFFFD\uFFFD\""},  // an encoded surrogate
    };
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(make_string_literal(value), text);
    }
}

// One row for the escape checker. `body` is what stands between the quotes, so `form` has to say
// which rules apply: `\x80` is out of range in a String and valid in a ByteString. `offset` counts
// from the start of `body` and is not compared for valid rows.
struct EscapeErrorCase {
    std::string body;
    QuotedForm form;
    std::string message;  // empty: valid
    size_t offset;
};

TEST(UnescapeQuoted, ReportsEachProblemWhereItIs) {
    const EscapeErrorCase cases[] = {
        {"ab\\qc", QuotedForm::String, "unknown character escape: `q`", 2},
        {"\\x4", QuotedForm::String, "numeric character escape is too short", 0},
        {"\\x4g", QuotedForm::String, "invalid character in numeric character escape: `g`", 3},
        {"\\x80", QuotedForm::String, "out of range hex escape", 0},
        {"\\x80", QuotedForm::ByteString, "", 0},
        {"\\xff", QuotedForm::Byte, "", 0},
        {"\\u{41", QuotedForm::String, "unterminated unicode escape", 0},
        {"\\u41", QuotedForm::String, "incorrect unicode escape sequence", 0},
        {"\\u{}", QuotedForm::String, "empty unicode escape", 0},
        {"\\u{_1}", QuotedForm::String, "invalid start of unicode escape: `_`", 3},
        {"\\u{1234567}", QuotedForm::String, "overlong unicode escape", 0},
        {"\\u{DFFF}", QuotedForm::String, "invalid unicode character escape", 0},
        {"\\u{4g}", QuotedForm::String, "invalid character in unicode escape: `g`", 4},
        {"\\u{41}", QuotedForm::ByteString, "unicode escape in byte string", 0},
        {"xé", QuotedForm::ByteString, "non-ASCII character in byte string literal", 1},
        {"é", QuotedForm::Byte, "non-ASCII character in byte literal", 0},
        {"a\\0", QuotedForm::CString, "null characters in C string literals are not supported", 1},
        {"\\x00", QuotedForm::CString, "null characters in C string literals are not supported", 0},
        {"\\u{0}", QuotedForm::CString, "null characters in C string literals are not supported", 0},
        {"é\\u{E9}\\xFF", QuotedForm::CString, "", 0},
        {"a\rb", QuotedForm::String, "bare CR not allowed in string, use `\\r` instead", 1},
        {"ab", QuotedForm::Char, "character literal may only contain one codepoint", 0},
        {"", QuotedForm::Char, "empty character literal", 0},
        {"\n", QuotedForm::Char, "character constant must be escaped: `\\n`", 0},
        {"'", QuotedForm::Char, "character constant must be escaped: `'`", 0},
        {"\\\n", QuotedForm::Char, "unknown character escape: `\\n`", 0},
        {"😀", QuotedForm::Char, "", 0},
        {"\\u{1F600}", QuotedForm::Char, "", 0},
        {"\"", QuotedForm::Char, "", 0},
        {"ab", QuotedForm::Byte, "byte literal may only contain one byte", 0},
        {"\\", QuotedForm::String, "invalid trailing slash in literal", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // With a null output the body is checked and no decoded text is stored.
        auto error = unescape_quoted(c.body, c.form, nullptr);
        if (c.message.empty()) {
            // gtest evaluates the streamed part when the check fails, so `error` is dereferenced
            // just when it holds something.
            EXPECT_FALSE(error.has_value()) << error->message;
            continue;
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->message, c.message);
        EXPECT_EQ(error->offset, c.offset);
    }
}

TEST(UnescapeQuoted, GivesTheBytesOfByteAndCStrings) {
    String bytes;
    // The result is the problem found, so an empty optional, which tests as false, means success.
    // `\xFF` must give the single byte FF here, not the two-byte UTF-8 form of U+00FF.
    EXPECT_FALSE(unescape_quoted("a\\xFF\\n", QuotedForm::ByteString, &bytes));
    EXPECT_EQ(bytes, "a\xFF\n");
    String c_string;
    EXPECT_FALSE(unescape_quoted("\\u{E9}\\xC3\\xA9", QuotedForm::CString, &c_string));
    EXPECT_EQ(c_string, "\xC3\xA9\xC3\xA9");  // `é` twice, once from UTF-8 bytes
}

TEST(DecodeUtf8, RejectsWhatIsNotUtf8) {
    // A length of 0 means refusal, and the value is then not compared. Some refused rows would
    // give a number if the bits were merely joined: ED A0 80 comes to 0xD800, a surrogate, and F4
    // 90 80 80 to 0x110000, one past the last code point.
    const std::pair<std::string, CodePoint> cases[] = {
        {"A", {U'A', 1}},
        {"é", {0xE9, 2}},
        {"東", {0x6771, 3}},
        {"😀", {0x1F600, 4}},
        {"\xC0\x80", {0, 0}},          // overlong NUL
        {"\xE0\x80\x80", {0, 0}},      // overlong
        {"\xED\xA0\x80", {0, 0}},      // surrogate
        {"\xF4\x90\x80\x80", {0, 0}},  // past U+10FFFF
        {"\x80", {0, 0}},              // a lone continuation byte
        {"\xE6\x9D", {0, 0}},          // cut short
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        CodePoint cp = decode_utf8(text, 0);
        EXPECT_EQ(cp.length, expected.length);
        // Encoding the decoded value must give the same bytes back. That can hold because overlong
        // forms are refused, which leaves a single spelling for each code point.
        if (expected.length) {
            EXPECT_EQ(cp.value, expected.value);
            String encoded;
            append_utf8(encoded, cp.value);
            EXPECT_EQ(encoded, text);
        }
    }
}

}  // namespace
}  // namespace vexil
