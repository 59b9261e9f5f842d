/*
 * Splits the text of one Rust literal into form, body and suffix, works out string and integer
 * values, and writes strings back out as literals. The scanners (scan_number, scan_raw_string,
 * closing_quote) only find where a literal ends, and literal_parts picks one by the leading
 * characters and insists that the text is a single literal with at most a suffix. The functions
 * that query a literal all start from literal_parts, so malformed text stops there. Escapes are a
 * separate pass: unescape_quoted runs an Unescaper over a quoted body, checking it and optionally
 * collecting the value. Nothing is kept between calls; the only shared state is the read position
 * inside one Unescaper.
 */
#include "tokens/literal.h"


#include "tokens/lexer.h"
#include "tokens/pod_optional.h"

namespace vexil {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The -1 for a non-digit lets callers test `< 0`, and it also stays below every base in
// check_digits_fit_base.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lets the scanners look ahead without a bounds check: NUL past the end matches none of the
// characters they test for, nor does it count as a digit.
char at_or_nul(StringView text, size_t i) { return i < text.size() ? text[i] : '\0'; }

// identifier_end returns its own start when no identifier begins there, so a larger result means
// one does.
bool starts_ident(StringView text, size_t i) { return i < text.size() && identifier_end(text, i) > i; }

// Skips digits of `base` (hexadecimal) or any decimal digit (the lexer takes `0b12`
// whole and complains about the `2`) and underscores; says whether a digit was seen.
bool eat_digits(StringView text, size_t& i, uint8_t base) {
    // Underscores move `i` but do not set `seen`, so `0x_` is consumed whole and still reported as
    // having no digits. `i` stays advanced on failure too, and callers use it as the end of the
    // bad token.
    bool seen = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '_') continue;
        bool digit = base == 16 ? hex_value(c) >= 0 : is_digit(c);
        if (!digit) break;
        seen = true;
    }
    return seen;
}

// After `e`/`E`: an optional sign, then digits.
bool eat_exponent(StringView text, size_t& i) {
    // The sign is consumed even when no digit follows, so the faulty `1e+` ends after the `+`.
    if (at_or_nul(text, i) == '+' || at_or_nul(text, i) == '-') ++i;
    return eat_digits(text, i, 10);
}

StringView float_base_problem(uint8_t base) {
    switch (base) {
        case 2: return "binary float literal is not supported";
        case 8: return "octal float literal is not supported";
        default: return "hexadecimal float literal is not supported";
    }
}

// Runs once scan.end is known and reports only the first digit that is too large. For `0b12` it
// starts at index 2, accepts `1`, and stops at index 3 because 2 >= 2.
void check_digits_fit_base(StringView text, size_t begin, NumberScan& scan) {
    for (size_t i = begin; i < scan.end; ++i) {
        char c = text[i];
        if (c != '_' && hex_value(c) >= scan.base) {
            scan.problem = scan.base == 2 ? "invalid digit for a base 2 literal" : "invalid digit for a base 8 literal";
            scan.problem_at = i;
            return;
        }
    }
}

bool suffix_is_float_type(StringView suffix) { return suffix == "f32" || suffix == "f64"; }

// The pieces of a whole literal's text.
struct LiteralParts {
    // All positions are byte offsets into the whole literal text, so the suffix is everything from
    // suffix_begin on and is empty when that equals the text's size.
    LiteralForm form;
    size_t body_begin, body_end;  // between the quotes, or the digits with prefix
    size_t suffix_begin;
    // Only the number branch of literal_parts sets another base; the other forms leave the 10
    // unused.
    uint8_t base = 10;
};

// `open` is the index of the opening quote, after any `b` or `c` prefix. For `b"ab"` it is 1: the
// body is 2 to 4, and the suffix would start at 5.
PodOptional<LiteralParts> quoted_parts(StringView text, LiteralForm form, size_t open) {
    char quote = text[open];
    size_t close = closing_quote(text, open + 1, quote);
    if (close == StringView::npos) return {};
    return LiteralParts{form, open + 1, close, close + 1};
}

PodOptional<LiteralParts> raw_parts(StringView text, LiteralForm form, size_t at) {
    RawScan raw = scan_raw_string(text, at);
    if (raw.problem != RawProblem::None) return {};
    return LiteralParts{form, raw.body_begin, raw.body_end, raw.end};
}

// An `r` begins a raw literal only before a quote or `#`. A `#` alone is not proof;
// scan_raw_string still has to find the quote after the hashes.
bool raw_start(StringView text, size_t at) {
    return at_or_nul(text, at) == '"' || at_or_nul(text, at) == '#';
}

// Splits a literal's text into its parts, or nothing when it is no single valid
// literal token. Escapes are not checked here.
PodOptional<LiteralParts> literal_parts(StringView text) {
    if (text.empty()) return {};
    PodOptional<LiteralParts> parts;
    char c0 = text[0];
    char c1 = at_or_nul(text, 1);
    if (c0 == '"') {
        parts = quoted_parts(text, LiteralForm::String, 0);
    } else if (c0 == '\'') {
        parts = quoted_parts(text, LiteralForm::Char, 0);
    } else if (c0 == 'r' && raw_start(text, 1)) {
        parts = raw_parts(text, LiteralForm::RawString, 1);
    } else if (c0 == 'b' && c1 == '"') {
        parts = quoted_parts(text, LiteralForm::ByteString, 1);
    } else if (c0 == 'b' && c1 == '\'') {
        parts = quoted_parts(text, LiteralForm::Byte, 1);
    } else if (c0 == 'b' && c1 == 'r' && raw_start(text, 2)) {
        parts = raw_parts(text, LiteralForm::RawByteString, 2);
    } else if (c0 == 'c' && c1 == '"') {
        parts = quoted_parts(text, LiteralForm::CString, 1);
    } else if (c0 == 'c' && c1 == 'r' && raw_start(text, 2)) {
        parts = raw_parts(text, LiteralForm::RawCString, 2);
    } else if (is_digit(c0)) {
        // A number with any scan problem is no literal at all here, so later code can rely on
        // every digit fitting the base.
        NumberScan number = scan_number(text, 0);
        if (!number.problem.empty()) return {};
        parts = LiteralParts{number.form, 0, number.end, number.end, number.base};
    }
    if (!parts) return {};
    // Whatever follows the literal proper must be one identifier: its suffix.
    if (parts->suffix_begin < text.size() && identifier_end(text, parts->suffix_begin) != text.size())
        return {};
    // The scanner sees only digits, so `1f32` arrives as the integer `1` with suffix `f32` and
    // becomes a float here. `0x1f32` stays an integer, since its `f32` was read as hexadecimal
    // digits and the suffix is empty.
    if (parts->form == LiteralForm::Integer && suffix_is_float_type(text.substr(parts->suffix_begin)))
        parts->form = LiteralForm::Float;
    return parts;
}

// A raw body's value: its text with CR LF read as LF; a lone CR is not allowed.
ObjectOptional<String> raw_value(StringView body) {
    String out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\r') {
            if (at_or_nul(body, i + 1) != '\n') return {};
            // Drops only the CR; the LF is copied by the next round.
            continue;
        }
        out.push_back(body[i]);
    }
    return out;
}

// Characters a string literal cannot show as they are: controls, and the invisible
// format characters that reorder or hide text (rustc rejects bidirectional controls
// in literals).
bool needs_unicode_escape(char32_t c) {
    // The ASCII tests come first so that printable ASCII leaves early. The ranges after them cover
    // the C1 controls, zero-width and direction marks, line and paragraph separators, and the byte
    // order mark.
    if (c < 0x20 || c == 0x7F) return true;
    if (c < 0x80) return false;
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

void append_unicode_escape(String& out, char32_t c) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\u{";
    int shift = 20;
    while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out.push_back(digits[(c >> shift) & 0xF]);
    out.push_back('}');
}

// ---- escapes --------------------------------------------------------------------

class Unescaper {
public:
    // `value` may be null, in which case the body is checked and nothing is stored. An instance
    // serves one run, because the position is not reset.
    Unescaper(StringView body, QuotedForm form, String* value) : body_(body), form_(form), value_(value) {}

    ObjectOptional<EscapeError> run() {
        size_t characters = 0;
        while (i_ < body_.size()) {
            size_t start = i_;
            // The first error ends the run, so an invalid escape is reported before a wrong
            // character count. Each successful step counts as one character, whether it read `A`
            // or `\x41`.
            if (auto error = step()) return error;
            if (i_ > start) ++characters;
        }
        if (form_ == QuotedForm::Char || form_ == QuotedForm::Byte) return check_single(characters);
        return {};
    }

private:
    bool is_byte_form() const { return form_ == QuotedForm::Byte || form_ == QuotedForm::ByteString; }
    bool is_single() const { return form_ == QuotedForm::Char || form_ == QuotedForm::Byte; }
    // In these two forms `\x` stands for a character and must stay at or below 7F. In byte and C
    // strings it is a raw byte and may go up to FF.
    bool ascii_only_escapes() const { return form_ == QuotedForm::String || form_ == QuotedForm::Char; }

    // The error as the optional the steps return, made here rather than converted at each
    // of their many returns.
    ObjectOptional<EscapeError> error(size_t at, size_t length, String message) const {
        // Positions are relative to the body, not to the literal or the source, so a caller that
        // wants a source position must add where the body starts.
        return EscapeError{at, length, std::move(message)};
    }
    // For a literal message, whose string is then made here rather than at each caller.
    ObjectOptional<EscapeError> error(size_t at, size_t length, const char* message) const {
        return EscapeError{at, length, message};
    }

    void push_byte(char c) { if (value_) value_->push_back(c); }
    void push_char(char32_t c) { if (value_) append_utf8(*value_, c); }

    // The error covers the whole body, since no single character is at fault; for an empty body
    // its length is 0.
    ObjectOptional<EscapeError> check_single(size_t characters) const {
        const char* kind = form_ == QuotedForm::Char ? "character" : "byte";
        if (characters == 0) return error(0, body_.size(), concat("empty ", kind, " literal"));
        if (characters > 1)
            return error(0, body_.size(), form_ == QuotedForm::Char ? "character literal may only contain one codepoint"
                                                                   : "byte literal may only contain one byte");
        return {};
    }

    // One character or escape.
    ObjectOptional<EscapeError> step() {
        char c = body_[i_];
        if (c == '\\') return escape();
        if (c == '\r') {
            // A CR LF pair is accepted only in string forms, where the value gets a single LF.
            // Character and byte literals refuse a CR even when LF follows.
            if (at_or_nul(body_, i_ + 1) != '\n' || is_single())
                return error(i_, 1, is_single() ? concat(form_ == QuotedForm::Char ? "character" : "byte",
                                                         " constant must be escaped: `\\r`")
                                                : "bare CR not allowed in string, use `\\r` instead");
            ++i_;  // the LF that follows stands for the pair
            c = '\n';
        }
        if (is_single() && (c == '\n' || c == '\t' || c == '\'')) {
            StringView shown = c == '\n' ? "\\n" : c == '\t' ? "\\t" : "'";
            return error(i_, 1, concat(form_ == QuotedForm::Char ? "character" : "byte", " constant must be escaped: `",
                                       shown, "`"));
        }
        // Byte forms are decoded as UTF-8 as well, so that the error for a non-ASCII character
        // spans all of its bytes.
        CodePoint cp = decode_utf8(body_, i_);
        if (cp.length == 0) return error(i_, 1, "invalid UTF-8 in literal");
        if (cp.value >= 0x80 && is_byte_form())
            return error(i_, cp.length, form_ == QuotedForm::Byte ? "non-ASCII character in byte literal"
                                                                  : "non-ASCII character in byte string literal");
        if (cp.value == 0 && form_ == QuotedForm::CString)
            return error(i_, 1, "null characters in C string literals are not supported");
        if (value_) value_->append(body_.substr(i_, cp.length));
        i_ += cp.length;
        return {};
    }

    ObjectOptional<EscapeError> escape() {
        size_t start = i_;
        if (i_ + 1 >= body_.size()) return error(start, 1, "invalid trailing slash in literal");
        char c = body_[i_ + 1];
        // From here `i_` is past the backslash and the character after it, which is where the
        // helpers below begin reading. `start` keeps the backslash's position for errors.
        i_ += 2;
        switch (c) {
            case 'n': push_byte('\n'); return {};
            case 'r': push_byte('\r'); return {};
            case 't': push_byte('\t'); return {};
            case '\\': push_byte('\\'); return {};
            case '\'': push_byte('\''); return {};
            case '"': push_byte('"'); return {};
            case '0':
                if (form_ == QuotedForm::CString)
                    return error(start, 2, "null characters in C string literals are not supported");
                push_byte('\0');
                return {};
            case 'x': return hex_escape(start);
            case 'u': return unicode_escape(start);
            case '\n': return continuation(start);
            case '\r':
                // `i_` already points at the LF of a CR LF pair, and continuation skips it as
                // whitespace. A CR on its own falls through to the unknown-escape error.
                if (at_or_nul(body_, i_) == '\n') return continuation(start);
                break;
            default: break;
        }
        // `c` may be just the first byte of a longer character, so the whole character is decoded
        // again for the message and the error length.
        CodePoint cp = decode_utf8(body_, start + 1);
        String shown = cp.length ? String(body_.substr(start + 1, cp.length)) : "?";
        if (c == '\n' || c == '\r') shown = c == '\n' ? "\\n" : "\\r";
        return error(start, 1 + (cp.length ? cp.length : 1), concat("unknown character escape: `", shown, "`"));
    }

    ObjectOptional<EscapeError> hex_escape(size_t start) {
        // Reading the digits before the length test is harmless because at_or_nul gives NUL past
        // the end. The length test still has to precede the digit test, or `\x4` at the end of a
        // body would be called an invalid character instead of too short.
        int hi = hex_value(at_or_nul(body_, i_));
        int lo = hex_value(at_or_nul(body_, i_ + 1));
        if (i_ + 2 > body_.size()) return error(start, body_.size() - start, "numeric character escape is too short");
        if (hi < 0 || lo < 0) {
            size_t bad = hi < 0 ? i_ : i_ + 1;
            CodePoint cp = decode_utf8(body_, bad);
            String shown = cp.length ? String(body_.substr(bad, cp.length)) : "?";
            return error(bad, cp.length ? cp.length : 1,
                         concat("invalid character in numeric character escape: `", shown, "`"));
        }
        i_ += 2;
        int byte = hi * 16 + lo;
        if (byte > 0x7F && ascii_only_escapes())
            return error(start, 4, "out of range hex escape");
        if (byte == 0 && form_ == QuotedForm::CString)
            return error(start, 4, "null characters in C string literals are not supported");
        // Stored as one raw byte, not encoded as UTF-8, so the value of a byte or C string need
        // not be valid UTF-8.
        push_byte(char(byte));
        return {};
    }

    ObjectOptional<EscapeError> unicode_escape(size_t start) {
        if (at_or_nul(body_, i_) != '{') return error(start, 2, "incorrect unicode escape sequence");
        ++i_;
        if (at_or_nul(body_, i_) == '}') return error(start, i_ + 1 - start, "empty unicode escape");
        // An underscore is refused only right after the brace; between or after digits it is
        // skipped and does not count towards the limit of six.
        if (at_or_nul(body_, i_) == '_') return error(i_, 1, "invalid start of unicode escape: `_`");
        uint32_t code = 0;
        int digits = 0;
        for (;; ++i_) {
            if (i_ >= body_.size()) return error(start, i_ - start, "unterminated unicode escape");
            char c = body_[i_];
            if (c == '}') break;
            if (c == '_') continue;
            int v = hex_value(c);
            if (v < 0) {
                CodePoint cp = decode_utf8(body_, i_);
                String shown = cp.length ? String(body_.substr(i_, cp.length)) : "?";
                return error(i_, cp.length ? cp.length : 1, concat("invalid character in unicode escape: `", shown, "`"));
            }
            // The limit also keeps `code` within 24 bits, so the multiplication below cannot
            // overflow.
            if (++digits > 6) return error(start, i_ + 1 - start, "overlong unicode escape");
            code = code * 16 + uint32_t(v);
        }
        ++i_;  // `}`
        // Tested only after the closing brace, so the error covers the complete escape and a
        // malformed one gets its more specific message first.
        if (is_byte_form()) return error(start, i_ - start, "unicode escape in byte string");
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return error(start, i_ - start, "invalid unicode character escape");
        if (code == 0 && form_ == QuotedForm::CString)
            return error(start, i_ - start, "null characters in C string literals are not supported");
        push_char(char32_t(code));
        return {};
    }

    // `\` at the end of a line: the line break and the whitespace after it vanish.
    ObjectOptional<EscapeError> continuation(size_t start) {
        // Only string forms can continue a line; a character or byte literal must hold exactly one
        // character.
        if (is_single()) return error(start, 2, "unknown character escape: `\\n`");
        // Swallows any number of line breaks, blank lines included, and adds nothing to the value.
        while (i_ < body_.size()) {
            char c = body_[i_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++i_;
        }
        return {};
    }

    StringView body_;
    QuotedForm form_;
    String* value_;
    size_t i_ = 0;
};

}  // namespace

// ---- UTF-8 ----------------------------------------------------------------------

CodePoint decode_utf8(StringView text, size_t at) {
    // A result of length 0 means failure, and callers must test it before advancing, or their
    // loops would never move on.
    if (at >= text.size()) return {};
    auto byte = [&](size_t k) { return uint8_t(text[at + k]); };
    uint8_t b0 = byte(0);
    if (b0 < 0x80) return {b0, 1};
    // Lead bytes 80 to BF are continuations, and C0 and C1 could only begin overlong forms, so all
    // of these get length 0.
    size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
    if (length == 0 || b0 > 0xF4 || at + length > text.size()) return {};
    // The mask keeps the lead byte's payload: 5 bits for two bytes, 4 for three, 3 for four. For
    // C3 A9 that gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t value = b0 & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) return {};
        value = (value << 6) | (byte(k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return {value, uint8_t(length)};
}

// Gives the offset where the first bad sequence starts, not the byte inside it that broke it, or
// npos when the whole text is valid.
size_t invalid_utf8_at(StringView text) {
    for (size_t i = 0; i < text.size();) {
        if (uint8_t(text[i]) < 0x80) {
            ++i;
            continue;
        }
        CodePoint cp = decode_utf8(text, i);
        if (cp.length == 0) return i;
        i += cp.length;
    }
    return StringView::npos;
}

// Encodes whatever it is given, so callers must rule out surrogates and values past 10FFFF first,
// as unicode_escape does.
void append_utf8(String& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// ---- scanning -------------------------------------------------------------------

NumberScan scan_number(StringView text, size_t at) {
    // text[at] must exist and be a decimal digit; it is consumed unchecked, so a plain decimal
    // number has at least one digit. `end` is set even when there is a problem, telling the caller
    // how far the bad token reaches.
    NumberScan scan;
    size_t i = at + 1;
    if (text[at] == '0') {
        char c = at_or_nul(text, i);
        uint8_t base = c == 'b' ? 2 : c == 'o' ? 8 : c == 'x' ? 16 : 10;
        if (base != 10) {
            scan.base = base;
            ++i;
            if (!eat_digits(text, i, base)) {
                scan.end = i;
                scan.problem = "no valid digits found for number";
                scan.problem_at = at;
                return scan;
            }
        } else if (is_digit(c) || c == '_') {
            eat_digits(text, i, 10);
        } else if (c != '.' && c != 'e' && c != 'E') {
            // Whatever follows is left for the caller to treat as a suffix or the next token:
            // `0u8` ends at 1. A `.` or `e` goes on to the float tests below instead.
            scan.end = i;  // just `0`
            return scan;
        }
    } else {
        eat_digits(text, i, 10);
    }

    char c = at_or_nul(text, i);
    char next = at_or_nul(text, i + 1);
    // `1..2` and `1.max(2)` keep the integer; `1.` and `1.5` are floats.
    bool fraction = c == '.' && next != '.' && !starts_ident(text, i + 1);
    // In hexadecimal `e` is a digit, so `0x1e5` is an integer. `0b1e3` does count as a float here
    // and is then refused for its base.
    bool exponent_here = (c == 'e' || c == 'E') && scan.base != 16;
    if (fraction) {
        scan.form = LiteralForm::Float;
        ++i;
        // An exponent is looked for only after a fraction digit. In `1.5e3` the fraction ends at
        // 3, the `e` is there, and the scan ends at 5. `1.e5` never gets here, because `e5` starts
        // an identifier and the number remains `1`.
        if (is_digit(at_or_nul(text, i))) {
            eat_digits(text, i, 10);
            char e = at_or_nul(text, i);
            if (e == 'e' || e == 'E') {
                size_t e_at = i++;
                if (!eat_exponent(text, i)) {
                    scan.problem = "expected at least one digit in exponent";
                    scan.problem_at = e_at;
                }
            }
        }
    } else if (exponent_here) {
        scan.form = LiteralForm::Float;
        size_t e_at = i++;
        if (!eat_exponent(text, i)) {
            scan.problem = "expected at least one digit in exponent";
            scan.problem_at = e_at;
        }
    }
    scan.end = i;
    // A missing exponent digit takes precedence over the base problems below.
    if (!scan.problem.empty()) return scan;
    if (scan.form == LiteralForm::Float && scan.base != 10) {
        scan.problem = float_base_problem(scan.base);
        scan.problem_at = at;
    } else if (scan.base == 2 || scan.base == 8) {
        check_digits_fit_base(text, at + 2, scan);
    }
    return scan;
}

// `at` is the first `#`, or the quote when there are none, so the prefix `r`, `br` or `cr` is
// already skipped. On failure `end` marks where scanning stopped, and the body range is not
// complete.
RawScan scan_raw_string(StringView text, size_t at) {
    RawScan scan;
    size_t i = at;
    while (i < text.size() && text[i] == '#') ++i;
    scan.hashes = i - at;
    if (scan.hashes > max_raw_hashes) {
        scan.problem = RawProblem::TooManyHashes;
        scan.end = i;
        return scan;
    }
    if (at_or_nul(text, i) != '"') {
        scan.problem = RawProblem::NoQuote;
        scan.end = i;
        return scan;
    }
    scan.body_begin = ++i;
    for (; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        // A quote closes the string only when as many hashes follow as opened it. In `##"a"#b"##`
        // the quote at 4 has one hash and belongs to the body; the one at 7 has two, so the body
        // is 3 to 7 and the end is 10. Further hashes are not consumed.
        size_t k = 0;
        while (k < scan.hashes && i + 1 + k < text.size() && text[i + 1 + k] == '#') ++k;
        if (k == scan.hashes) {
            scan.body_end = i;
            scan.end = i + 1 + k;
            return scan;
        }
    }
    scan.problem = RawProblem::Unterminated;
    scan.end = text.size();
    return scan;
}

// `at` must be just after the opening quote. Comparing single bytes is enough, because no byte of
// a multi-byte UTF-8 character equals a quote or a backslash.
size_t closing_quote(StringView text, size_t at, char quote) {
    for (size_t i = at; i < text.size(); ++i) {
        if (text[i] == quote) return i;
        // Skips the escaped byte so that `\"` does not close the literal. A backslash at the very
        // end runs past the text and gives npos.
        if (text[i] == '\\') ++i;
    }
    return StringView::npos;
}

ObjectOptional<EscapeError> unescape_quoted(StringView body, QuotedForm form, String* value) {
    return Unescaper(body, form, value).run();
}

// ---- literal values -------------------------------------------------------------

PodOptional<LiteralForm> literal_form(StringView text) {
    auto parts = literal_parts(text);
    if (!parts) return {};
    return parts->form;
}

StringView literal_suffix(StringView text) {
    auto parts = literal_parts(text);
    if (!parts) return {};
    return text.substr(parts->suffix_begin);
}

// Gives a value only for plain and raw strings without a suffix; byte strings, C strings and every
// other form give nothing.
ObjectOptional<String> string_literal_value(StringView text) {
    auto parts = literal_parts(text);
    if (!parts || parts->suffix_begin != text.size()) return {};
    StringView body = text.substr(parts->body_begin, parts->body_end - parts->body_begin);
    if (parts->form == LiteralForm::RawString) return raw_value(body);
    if (parts->form != LiteralForm::String) return {};
    String value;
    value.reserve(body.size());
    // A result here is an error, so the partly filled value is discarded.
    if (unescape_quoted(body, QuotedForm::String, &value)) return {};
    return value;
}

IntegerValue integer_literal_value(StringView text) {
    IntegerValue result;
    auto parts = literal_parts(text);
    if (!parts || parts->form != LiteralForm::Integer) return result;
    result.suffix = text.substr(parts->suffix_begin);
    // Skips the two-character prefix `0b`, `0o` or `0x`. The loop stops at body_end, so suffix
    // characters are never read as digits.
    size_t digits_begin = parts->base == 10 ? 0 : 2;
    uint64_t value = 0;
    constexpr uint64_t max = UINT64_MAX;
    for (size_t i = digits_begin; i < parts->body_end; ++i) {
        if (text[i] == '_') continue;
        uint64_t digit = uint64_t(hex_value(text[i]));
        // Tests before multiplying, since the product itself could wrap. With value
        // 1844674407370955161 in base 10, a digit 5 gives exactly that limit and fits, while 6
        // gives a limit one lower and overflows. The suffix is already set when overflow is
        // returned.
        if (value > (max - digit) / parts->base) {
            result.problem = IntegerProblem::Overflow;
            return result;
        }
        value = value * parts->base + digit;
    }
    result.problem = IntegerProblem::None;
    result.value = value;
    return result;
}

// For valid UTF-8 input, string_literal_value turns the result back into the same text.
String make_string_literal(StringView value) {
    String out;
    // Room for the quotes and unescaped text; escapes make the string grow beyond it.
    out.reserve(value.size() + 2);
    out.push_back('"');
    for (size_t i = 0; i < value.size();) {
        CodePoint cp = decode_utf8(value, i);
        // An undecodable byte becomes U+FFFD and the loop moves on by one byte, so a broken
        // sequence may yield several replacements but the output stays valid UTF-8.
        char32_t c = cp.length ? cp.value : replacement_character;
        size_t length = cp.length ? cp.length : 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (needs_unicode_escape(c)) append_unicode_escape(out, c);
                else if (cp.length) out.append(value.substr(i, length));
                else append_utf8(out, c);
                break;
        }
        i += length;
    }
    out.push_back('"');
    return out;
}

}  // namespace vexil
