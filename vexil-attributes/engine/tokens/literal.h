// Literal tokens: their forms, their values, and string literals made from values.
//
// A literal token holds its text as written (`"a\n"`, `r#"x"#`, `0x1F_u8`). These
// functions read that text; none of them allocates unless it returns a string.
#pragma once

#include <cstdint>

#include "tokens/object_optional.h"
#include "tokens/pod_optional.h"
#include "tokens/text.h"

namespace vexil {

// The forms of a literal token, told apart by prefix and shape.
enum class LiteralForm : uint8_t {
    String,         // "..."
    RawString,      // r"...", r#"..."#
    ByteString,     // b"..."
    RawByteString,  // br"...", br#"..."#
    CString,        // c"..."
    RawCString,     // cr"...", cr#"..."#
    Char,           // 'x'
    Byte,           // b'x'
    Integer,        // 1, 0x1F_u8, 7usize
    Float,          // 1.0, 1e3, 1., 2.5f32, 1f64
};

// The form of a literal's text, or nothing when the text is no literal at all.
// Checks the shape (quotes, hashes, digits), not the escapes.
PodOptional<LiteralForm> literal_form(StringView text);

// The suffix of a literal (`u8` of `1u8`, `x` of `"a"x`), empty when there is none.
StringView literal_suffix(StringView text);

// Plain and raw string literals without a suffix: the only literals with a string value.
bool is_string_literal(StringView text);
// The value of a plain or raw string literal, every escape resolved; nothing for any
// other literal (byte and C strings, characters, numbers), a suffixed one or bad text.
ObjectOptional<String> string_literal_value(StringView text);

enum class IntegerProblem : uint8_t { None, NotInteger, Overflow };

struct IntegerValue {
    IntegerProblem problem = IntegerProblem::NotInteger;
    uint64_t value = 0;
    StringView suffix;  // part of the literal's text

    bool ok() const { return problem == IntegerProblem::None; }
};

// Decimal, hexadecimal, octal and binary integers with `_` separators. Any suffix is
// ignored except `f32` and `f64`, which make the literal a float (`1f32`).
bool is_integer_literal(StringView text);
IntegerValue integer_literal_value(StringView text);

// The text of a string literal whose value is `value`: quotes, backslashes and control
// characters escaped, other printable characters kept. Bytes that are not UTF-8 cannot
// be held by a Rust string and become U+FFFD, as a lossy UTF-8 decoding would make them.
String make_string_literal(StringView value);

// ---- Shared with the lexer ------------------------------------------------------

// One decoded UTF-8 character. `length` is 0 where the bytes are not UTF-8.
struct CodePoint {
    char32_t value = 0;
    uint8_t length = 0;
};
CodePoint decode_utf8(StringView text, size_t at);
void append_utf8(String& out, char32_t c);
// Where the first byte that does not start a well-formed character is; npos when the
// whole text is UTF-8.
size_t invalid_utf8_at(StringView text);

// A number as the lexer reads it from `at` (a decimal digit): digits, then a fraction
// or an exponent where they belong; not the suffix. `problem` is empty or says why
// the number is not a valid literal (`0b102`, `0x`, `1e`, `0x1.5`).
struct NumberScan {
    size_t end = 0;
    LiteralForm form = LiteralForm::Integer;
    uint8_t base = 10;
    StringView problem;
    size_t problem_at = 0;
};
NumberScan scan_number(StringView text, size_t at);

// A raw string's delimiters from `at`, the first `#` or the opening quote after the
// prefix (`r`, `br`, `cr`).
enum class RawProblem : uint8_t { None, TooManyHashes, NoQuote, Unterminated };
struct RawScan {
    RawProblem problem = RawProblem::None;
    size_t hashes = 0;
    size_t body_begin = 0, body_end = 0;
    size_t end = 0;  // just past the closing hashes; for NoQuote, the offending character
};
inline constexpr size_t max_raw_hashes = 255;
RawScan scan_raw_string(StringView text, size_t at);

// The closing `quote` of a quoted body that starts at `at` (past the opening quote),
// backslash escapes skipped; npos when there is none.
size_t closing_quote(StringView text, size_t at, char quote);

// Quoted literal bodies, which share one escape language with small differences.
enum class QuotedForm : uint8_t { String, ByteString, CString, Char, Byte };

struct EscapeError {
    size_t offset = 0;  // in the body
    size_t length = 0;
    String message;
};

// Checks the body of a quoted literal (the text between its quotes) and, when `value`
// is given, appends the value: UTF-8 text, or the bytes of a byte or C string.
// A CR LF pair reads as LF; a lone CR is an error.
ObjectOptional<EscapeError> unescape_quoted(StringView body, QuotedForm form, String* value);

}  // namespace vexil
