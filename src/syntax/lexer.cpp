/*
 * Turns Rust source text into one flat buffer of token entries, in which a delimited group is an
 * entry followed by its contents. `lex` checks the size and runs a `Lexer`, which first validates
 * UTF-8, then drops a byte order mark and a shebang line, then reads tokens from the front until
 * the text ends or an error stops it. The token functions share the read offset, the buffer and
 * the list of open groups, and they record source positions in the caller's span table. Doc
 * comments come out as `doc` attribute tokens. The identifier tests at the end rest on sorted
 * Unicode tables.
 */
#include "syntax/lexer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "syntax/literal.h"

namespace vexil {

namespace {

// Both ends are inclusive, so a single character is written with `first` equal to `last`. A table
// of these has to be sorted and free of overlaps, since `in_ranges` looks at one candidate range.
struct CodeRange {
    char32_t first, last;
};

// The binary search finds the first range that starts after `c`, so the range before it is the one
// that could hold `c`. For 0xD7 in the start table it lands on {0xD8, 0xF6}; the range before ends
// at 0xD6, so the answer is false.
bool in_ranges(const CodeRange* begin, const CodeRange* end, char32_t c) {
    const CodeRange* it = std::upper_bound(begin, end, c, [](char32_t v, const CodeRange& r) { return v < r.first; });
    // When `c` lies below the whole table, `it` is `begin` and there is no earlier range to read.
    return it != begin && c <= (it - 1)->last;
}

// Declared here because `is_ident_start` and `is_ident_continue` call them, while the definitions
// need the tables at the end of the file. Both unnamed namespaces are the same one within a
// translation unit, so the definitions match.
bool in_xid_start(char32_t c);
bool in_xid_continue_only(char32_t c);

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_whitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// These are the whitespace characters outside ASCII. A no-break space (0xA0) is not among them, so
// `next_token` reports it as an unknown start of token.
bool is_unicode_whitespace(char32_t c) { return c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029; }

// The single quote is left out on purpose: a lifetime's quote is pushed by `push_lifetime`, and
// punctuation in front of a lifetime must come out as `Alone`. The slash is listed, but
// `next_token` looks for comments before it treats one as punctuation.
bool is_punct_char(char c) {
    switch (c) {
        case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*': case '/':
        case '%': case '^': case '&': case '|': case '@': case '.': case ',': case ';': case ':':
        case '#': case '$': case '?':
            return true;
        default:
            return false;
    }
}

// A character for a message: printable ASCII as it is, anything else escaped.
std::string shown_char(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return std::string(1, char(c));
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = "\\u{";
    int shift = 20;
    while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out.push_back(digits[(c >> shift) & 0xF]);
    out.push_back('}');
    return out;
}

// Opening and closing characters map to the same value, which is how `close_group` compares them.
// Callers pass just the six delimiter characters, so the default case means a brace.
Delimiter delimiter_of(char c) {
    switch (c) {
        case '(': case ')': return Delimiter::Parenthesis;
        case '[': case ']': return Delimiter::Bracket;
        default: return Delimiter::Brace;
    }
}

// Lines and columns of byte offsets. Offsets are asked for in increasing order while
// lexing, so the walk is linear; an earlier offset (an error) restarts it.
class PositionTracker {
public:
    PositionTracker(std::string_view source, size_t origin) : source_(source), origin_(origin), pos_(origin) {}

    void locate(size_t offset, uint32_t& line, uint32_t& column) {
        // The walk cannot go backwards, so an earlier offset starts again from the origin. The
        // answer stays right, but the cost grows with the offset; frequent backward requests would
        // make lexing quadratic.
        if (offset < pos_) {
            pos_ = origin_;
            line_ = 1;
            column_ = 1;
        }
        for (; pos_ < offset; ++pos_) {
            char c = source_[pos_];
            if (c == '\n') {
                ++line_;
                column_ = 1;
            } else if ((uint8_t(c) & 0xC0) != 0x80) {
                // UTF-8 continuation bytes (10xxxxxx) are passed over, so columns count code
                // points, not bytes. A tab or a carriage return counts as one column.
                ++column_;
            }
        }
        line = line_;
        column = column_;
    }

private:
    std::string_view source_;
    size_t origin_;
    size_t pos_;
    uint32_t line_ = 1, column_ = 1;
};

// Holds the state of one pass over one source and is meant for a single `run`. Token functions
// start at `i_`, push entries into the buffer and, on success, leave `i_` just past what they
// read; the first error ends the run.
class Lexer {
public:
    Lexer(std::string_view source, uint32_t file, SpanTable& spans)
        : source_(source), file_(file), spans_(spans), where_(source, start_offset(source)), buffer_(new TokenBuffer),
          hold_(buffer_) {
        // Typical Rust has a token per five or six bytes, most of its text in them.
        buffer_->entries.reserve(source.size() / 6);
        // The reserved sizes are estimates, and both containers may still grow and move their
        // contents. Do not keep a reference or pointer to an entry across a push.
        buffer_->text.reserve(source.size() / 2);
    }

    Result<TokenStream> run();

private:
    // Static because the constructor calls it while the members are still being initialized. `run`
    // calls it too, so the position tracker and the read offset begin at the same byte.
    static size_t start_offset(std::string_view source) {
        return source.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // a byte order mark
    }

    // Reading past the end gives a zero byte, which lets the lookahead code test several
    // characters without bounds checks. A real zero byte in the source looks the same, so code
    // that must tell them apart compares the offset with the size.
    char at(size_t i) const { return i < source_.size() ? source_[i] : '\0'; }
    // `identifier_end` returns its own start when no identifier begins there, so any advance means
    // yes. An offset at or past the end gives false.
    bool ident_starts_at(size_t i) const { return identifier_end(source_, i) > i; }

    Span add_span(size_t lo, size_t hi);
    // The error's location goes into the same span table as the tokens' locations, so making an
    // error also adds a span.
    SyntaxError error_at(size_t lo, size_t hi, std::string message) { return SyntaxError(add_span(lo, hi), std::move(message)); }

    Status check_utf8();
    void skip_shebang();
    Status next_token();

    void push_text_token(TokenKind kind, std::string_view text, Span span);
    void push_punct(char ch, Spacing spacing, Span span);
    void push_open(Delimiter delimiter, Span span);
    void push_close(Span whole, Span close);
    void push_punct_at(size_t i);

    Status open_group(size_t i);
    Status close_group(size_t i);

    Status line_comment();
    Status block_comment();
    void doc_comment(bool inner, std::string_view text, Span span);
    Status check_doc_text(std::string_view text, size_t offset);

    Status ident_or_prefixed();
    Status raw_identifier(size_t lo);
    Status number();
    Status lifetime_or_char();
    void push_lifetime(size_t lo, size_t hi);
    Status quoted(size_t lo, size_t prefix, QuotedForm form);
    size_t char_close(size_t body) const;
    Status char_literal(size_t lo, size_t prefix, QuotedForm form);
    Status raw_string(size_t lo, size_t prefix, LiteralForm form);
    Status escapes(size_t body_lo, size_t body_hi, QuotedForm form);
    void finish_literal(size_t lo, size_t hi);


    // A view of the caller's text, which must stay alive during the run. Token text is copied into
    // the buffer, so the entries do not point back here.
    std::string_view source_;
    uint32_t file_;
    // Owned by the caller and shared with the result: tokens carry span ids, and their locations
    // are looked up in this table.
    SpanTable& spans_;
    PositionTracker where_;
    // Byte offset of the next unread character. `run` moves it past a byte order mark and a
    // shebang before the first token.
    size_t i_ = 0;
    // The stream is written straight into its buffer: a group's entry is completed
    // (extent, closing and whole spans) when its closing delimiter comes.
    TokenBuffer* buffer_;
    // Built from `buffer_`, so it has to stay declared after it: members are initialized in
    // declaration order. `run` builds the returned stream from this reference.
    BufferRef hold_;
    // Innermost group last. Indices are kept rather than pointers because `entries` can move when
    // it grows.
    std::vector<uint32_t> open_;  // entries of the groups not yet closed
};

// Records the half-open byte range from `lo` to `hi` together with its line and column at both
// ends. The narrowing to 32 bits loses nothing because `lex` refuses sources of UINT32_MAX bytes
// or more.
Span Lexer::add_span(size_t lo, size_t hi) {
    SourceLocation location;
    location.file = file_;
    location.lo = uint32_t(lo);
    location.hi = uint32_t(hi);
    // The start is located before the end so that the tracker moves forward; the other order would
    // make it restart for each span of nonzero length.
    where_.locate(lo, location.line, location.column);
    where_.locate(hi, location.end_line, location.end_column);
    return spans_.add(location);
}

// Runs over the whole source before any token is read. Later code can then decode at a character
// boundary inside the text and count on a nonzero length.
Status Lexer::check_utf8() {
    for (size_t i = 0; i < source_.size();) {
        if (uint8_t(source_[i]) < 0x80) {
            ++i;
            continue;
        }
        CodePoint cp = decode_utf8(source_, i);
        // A length of zero marks a malformed sequence. The error covers one byte, the one where
        // decoding failed.
        if (cp.length == 0) return error_at(i, i + 1, "source is not valid UTF-8");
        i += cp.length;
    }
    return success();
}

// `#!` on the first line is a shebang unless an attribute's `[` follows it
// (whitespace and plain comments between them allowed).
void Lexer::skip_shebang() {
    // Works on a separate offset `j` and moves `i_` only once the line is known to be a shebang.
    // `#!/bin/sh` has a slash after `#!` that opens no comment, so the line is skipped; `#!
    // [allow(x)]` reaches the bracket and is left for the token loop.
    if (source_.substr(i_, 2) != "#!") return;
    size_t j = i_ + 2;
    for (;;) {
        while (j < source_.size() && is_ascii_whitespace(source_[j])) ++j;
        std::string_view rest = source_.substr(j);
        auto starts = [&](std::string_view s) { return rest.substr(0, s.size()) == s; };
        bool line_doc = (starts("///") && !starts("////")) || starts("//!");
        bool block_doc = (starts("/**") && !starts("/***") && !starts("/**/")) || starts("/*!");
        if (starts("//") && !line_doc) {
            size_t eol = source_.find('\n', j);
            j = eol == std::string_view::npos ? source_.size() : eol;
        } else if (starts("/*") && !block_doc) {
            size_t end = source_.find("*/", j + 2);  // nesting does not matter for this look
            // An unclosed comment leaves `j` on its slash, so the test for `[` fails and the first
            // line is skipped as a shebang.
            if (end == std::string_view::npos) break;
            j = end + 2;
        } else {
            break;
        }
    }
    if (at(j) == '[') return;
    size_t eol = source_.find('\n', i_);
    // The newline itself stays and is read as whitespace. Line numbers are not disturbed, since
    // the position tracker walks the source text and not the tokens.
    i_ = eol == std::string_view::npos ? source_.size() : eol;
}

// The steps depend on their order: decoding relies on the UTF-8 check, and a shebang counts only
// at the very start, after a byte order mark. A failure in any step ends the run without a stream.
Result<TokenStream> Lexer::run() {
    VX_CHECK(check_utf8());
    i_ = start_offset(source_);
    skip_shebang();
    while (i_ < source_.size()) VX_CHECK(next_token());
    if (!open_.empty()) {
        // With several groups open, the innermost one is reported: `( [` complains about the
        // bracket. Field `a` of a group entry holds the span id of its opening delimiter, which is
        // where the error points.
        const TokenEntry& open = buffer_->entries[open_.back()];
        char ch = open.delimiter == Delimiter::Parenthesis ? '(' : open.delimiter == Delimiter::Bracket ? '[' : '{';
        return SyntaxError(Span{open.a}, std::string("unclosed delimiter: `") + ch + "`");
    }
    // The stream covers all entries from 0 to the end, with nested groups inside that range.
    return TokenStream(hold_, 0, uint32_t(buffer_->entries.size()));
}

// Consumes one piece of input: a whitespace character, a comment, or a token. It may push nothing
// (a plain comment) or several entries (a doc comment or a lifetime), so a call does not equal a
// token.
Status Lexer::next_token() {
    char c = source_[i_];
    if (is_ascii_whitespace(c)) {
        ++i_;
        return success();
    }
    switch (c) {
        case '/':
            // Comments are tested before the slash is taken as punctuation; otherwise `//` would
            // become two punctuation tokens.
            if (at(i_ + 1) == '/') return line_comment();
            if (at(i_ + 1) == '*') return block_comment();
            push_punct_at(i_++);
            return success();
        case '(': case '[': case '{': return open_group(i_);
        case ')': case ']': case '}': return close_group(i_);
        case '"': return quoted(i_, 0, QuotedForm::String);
        case '\'': return lifetime_or_char();
        default: break;
    }
    if (is_ascii_digit(c)) return number();
    // ASCII letters go straight to the identifier code, which also handles prefixed literals such
    // as `b"x"` and `r#"x"#`. Digits were taken above, since an identifier cannot begin with one.
    if (is_ascii_alpha(c) || c == '_') return ident_or_prefixed();
    if (is_punct_char(c)) {
        push_punct_at(i_++);
        return success();
    }
    // What arrives here is either a non-ASCII character or an ASCII one that starts no token, such
    // as a backslash. The `length > 1` tests send the ASCII ones directly to the error.
    CodePoint cp = decode_utf8(source_, i_);
    if (cp.length > 1 && is_unicode_whitespace(cp.value)) {
        i_ += cp.length;
        return success();
    }
    if (cp.length > 1 && is_ident_start(cp.value)) return ident_or_prefixed();
    size_t length = cp.length ? cp.length : 1;
    return error_at(i_, i_ + length, "unknown start of token: " + shown_char(cp.value));
}

// Appends a token whose text lives in the shared text buffer. For these entries fields `a` and `b`
// are the offset and length of that text, so the offset must be taken before the append.
void Lexer::push_text_token(TokenKind kind, std::string_view text, Span span) {
    uint32_t offset = uint32_t(buffer_->text.size());
    buffer_->text.append(text);
    buffer_->entries.push_back({kind, Delimiter::None, Spacing::Alone, 0, 0, offset, uint32_t(text.size()), span});
}

// The character is stored in the entry itself, so the text fields stay zero.
void Lexer::push_punct(char ch, Spacing spacing, Span span) {
    buffer_->entries.push_back({TokenKind::Punct, Delimiter::None, spacing, ch, 0, 0, 0, span});
}

// Begins a group whose end is not yet known. For groups, `a` and `b` are the span ids of the
// opening and closing delimiters; `b` and the entry's own span hold the opening span until
// `push_close` replaces them.
void Lexer::push_open(Delimiter delimiter, Span span) {
    // The size before the push is the index the group's entry is about to get, so this line must
    // come first.
    open_.push_back(uint32_t(buffer_->entries.size()));
    buffer_->entries.push_back({TokenKind::Group, delimiter, Spacing::Alone, 0, 0, span.id, span.id, span});
}

// Completes the innermost open group, and needs one to exist: `close_group` checks for it, and
// `doc_comment` has just opened its own.
void Lexer::push_close(Span whole, Span close) {
    uint32_t index = open_.back();
    open_.pop_back();
    TokenEntry& open = buffer_->entries[index];
    // The extent counts the entries after the group's own, nested ones included; a closing
    // delimiter gets no entry. For `(a(b))` the entries are `(`, `a`, `(`, `b`: the inner group
    // gets 4 - 2 - 1 = 1 and the outer one 4 - 0 - 1 = 3.
    open.extent = uint32_t(buffer_->entries.size()) - index - 1;
    open.b = close.id;
    open.span = whole;
}

// A punctuation character is joint when punctuation follows it at once; a following
// comment, delimiter, literal or lifetime leaves it alone.
void Lexer::push_punct_at(size_t i) {
    char next = at(i + 1);
    // A slash is itself punctuation, so without this test the `=` in `=// note` would be marked
    // joint with a comment that yields no punctuation. In `+=` the plus is joint; in `&'a` the
    // ampersand is alone.
    bool comment = next == '/' && (at(i + 2) == '/' || at(i + 2) == '*');
    Spacing spacing = is_punct_char(next) && !comment ? Spacing::Joint : Spacing::Alone;
    push_punct(source_[i], spacing, add_span(i, i + 1));
}

Status Lexer::open_group(size_t i) {
    push_open(delimiter_of(source_[i]), add_span(i, i + 1));
    ++i_;
    return success();
}

// Matches a closing delimiter against the innermost open group only. On a mismatch such as `(]` it
// reports the closing character and makes no attempt to resume.
Status Lexer::close_group(size_t i) {
    char ch = source_[i];
    if (open_.empty()) return error_at(i, i + 1, std::string("unexpected closing delimiter: `") + ch + "`");
    const TokenEntry& open = buffer_->entries[open_.back()];
    if (open.delimiter != delimiter_of(ch)) return error_at(i, i + 1, std::string("mismatched closing delimiter: `") + ch + "`");
    Span close = add_span(i, i + 1);
    // A copy, since it is about to be stretched: it keeps the opening delimiter's start and takes
    // the closing one's end. For `(a)` at offset 0 the delimiters span 0 to 1 and 2 to 3, and the
    // whole group spans 0 to 3.
    SourceLocation whole = *spans_.location(Span{open.a});
    // A reference into the span table, so its fields are copied out before the next `add` can
    // change the table.
    const SourceLocation& last = *spans_.location(close);
    whole.hi = last.hi;
    whole.end_line = last.end_line;
    whole.end_column = last.end_column;
    push_close(spans_.add(whole), close);
    ++i_;
    return success();
}

// ---- comments -------------------------------------------------------------------

Status Lexer::check_doc_text(std::string_view text, size_t offset) {
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' && (k + 1 >= text.size() || text[k + 1] != '\n'))
            return error_at(offset + k, offset + k + 1, "bare CR not allowed in doc-comment");
    }
    return success();
}

// `#[doc = "text"]`, or `#![doc = "text"]`, every token with the comment's span.
void Lexer::doc_comment(bool inner, std::string_view text, Span span) {
    std::string value;
    value.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k)
        if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) value.push_back(text[k]);
    push_punct('#', Spacing::Alone, span);
    if (inner) push_punct('!', Spacing::Alone, span);
    // The group is opened and closed within this function, so the list of open groups ends as it
    // began, even when the comment stands inside other groups.
    push_open(Delimiter::Bracket, span);
    push_text_token(TokenKind::Ident, "doc", span);
    push_punct('=', Spacing::Alone, span);
    // rustc escapes `'` in doc strings too; matching it keeps the text identical.
    std::string literal;
    for (char c : make_string_literal(value)) {
        if (c == '\'') literal.push_back('\\');
        literal.push_back(c);
    }
    push_text_token(TokenKind::Literal, literal, span);
    push_close(span, span);
}

// Reads up to the newline, which is left for the whitespace case. `///` begins an outer doc
// comment and `//!` an inner one, while four or more slashes make a plain comment that yields no
// tokens.
Status Lexer::line_comment() {
    size_t lo = i_;
    size_t eol = source_.find('\n', lo);
    size_t hi = eol == std::string_view::npos ? source_.size() : eol;
    i_ = hi;
    // At the end of the source `at` gives a zero byte, so a final `///` with nothing after it is
    // an outer doc comment with empty text.
    bool outer = at(lo + 2) == '/' && at(lo + 3) != '/';
    bool inner = at(lo + 2) == '!';
    if (!outer && !inner) return success();
    size_t text_hi = hi > lo + 3 && source_[hi - 1] == '\r' ? hi - 1 : hi;  // CR LF ends the line
    std::string_view text = source_.substr(lo + 3, text_hi - (lo + 3));
    VX_CHECK(check_doc_text(text, lo + 3));
    doc_comment(inner, text, add_span(lo, text_hi));
    return success();
}

Status Lexer::block_comment() {
    size_t lo = i_;
    size_t depth = 1;
    size_t j = lo + 2;
    while (depth > 0) {
        // The argument is a set of characters, not a sequence: the search stops at either a star
        // or a slash, and the pair is tested afterwards. One found on the last byte cannot form a
        // pair, so it too means the comment is unterminated.
        size_t k = source_.find_first_of("*/", j);
        if (k == std::string_view::npos || k + 1 >= source_.size()) {
            bool doc = (at(lo + 2) == '*' && at(lo + 3) != '*' && at(lo + 3) != '/') || at(lo + 2) == '!';
            return error_at(lo, lo + 2, doc ? "unterminated block doc-comment" : "unterminated block comment");
        }
        if (source_[k] == '/' && source_[k + 1] == '*') {
            ++depth;
            j = k + 2;
        } else if (source_[k] == '*' && source_[k + 1] == '/') {
            --depth;
            j = k + 2;
        } else {
            j = k + 1;
        }
    }
    i_ = j;
    // `/**/` and `/***` are plain comments; `/** x */` and `/*! x */` are doc comments.
    bool outer = at(lo + 2) == '*' && at(lo + 3) != '*' && at(lo + 3) != '/';
    bool inner = at(lo + 2) == '!';
    if (!outer && !inner) return success();
    std::string_view text = source_.substr(lo + 3, j - 2 - (lo + 3));
    VX_CHECK(check_doc_text(text, lo + 3));
    doc_comment(inner, text, add_span(lo, j));
    return success();
}

// ---- identifiers and literals ---------------------------------------------------

bool is_reserved_raw(std::string_view name) {
    // These names keep their special meaning in Rust even after `r#`. The same list serves raw
    // identifiers and raw lifetimes.
    return name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self";
}

// Sorts out the tokens that begin like an identifier. Prefixed literals are tried first, because
// `b"x"` read as an identifier would end at the quote and be refused as an unknown prefix.
Status Lexer::ident_or_prefixed() {
    size_t lo = i_;
    char c0 = source_[lo];
    char c1 = at(lo + 1);
    char c2 = at(lo + 2);
    // This has to precede the raw string test, as both begin with `r#`. What comes after the hash
    // decides: `r#fn` is a raw identifier, and `r#"x"#` is not, since a quote starts no
    // identifier.
    if (c0 == 'r' && c1 == '#' && ident_starts_at(lo + 2)) return raw_identifier(lo);
    if (c0 == 'r' && (c1 == '#' || c1 == '"')) return raw_string(lo, 1, LiteralForm::RawString);
    if (c0 == 'b' || c0 == 'c') {
        bool byte = c0 == 'b';
        if (c1 == '"') return quoted(lo, 1, byte ? QuotedForm::ByteString : QuotedForm::CString);
        // Only `b` has a character form. `c'x'` matches nothing in this block and ends in the
        // unknown prefix error below.
        if (byte && c1 == '\'') return char_literal(lo, 1, QuotedForm::Byte);
        if (c1 == 'r' && (c2 == '"' || c2 == '#'))
            return raw_string(lo, 2, byte ? LiteralForm::RawByteString : LiteralForm::RawCString);
    }
    size_t hi = identifier_end(source_, lo);
    char next = at(hi);
    // A hash or quote that touches an identifier is reserved, as in Rust 2021, so `foo"x"` is an
    // error while `foo "x"` is two tokens.
    if (next == '#' || next == '"' || next == '\'')
        return error_at(lo, hi, "prefix `" + std::string(source_.substr(lo, hi - lo)) + "` is unknown");
    push_text_token(TokenKind::Ident, source_.substr(lo, hi - lo), add_span(lo, hi));
    i_ = hi;
    return success();
}

// The caller has seen an identifier start after `r#`, so the name is not empty. The token's text
// keeps the `r#`; the check against reserved names is made without it.
Status Lexer::raw_identifier(size_t lo) {
    size_t hi = identifier_end(source_, lo + 2);
    std::string_view name = source_.substr(lo + 2, hi - (lo + 2));
    if (is_reserved_raw(name)) return error_at(lo, hi, "`" + std::string(name) + "` cannot be a raw identifier");
    push_text_token(TokenKind::Ident, source_.substr(lo, hi - lo), add_span(lo, hi));
    i_ = hi;
    return success();
}

// A literal's optional suffix, then the token.
void Lexer::finish_literal(size_t lo, size_t hi) {
    hi = identifier_end(source_, hi);
    std::string_view text = source_.substr(lo, hi - lo);
    Span span = add_span(lo, hi);
    if (text.find('\r') == std::string_view::npos) {
        push_text_token(TokenKind::Literal, text, span);
    } else {
        // Inside literals a CR LF pair reads as LF, as rustc normalizes line ends.
        std::string normalized;
        normalized.reserve(text.size());
        for (size_t k = 0; k < text.size(); ++k)
            if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) normalized.push_back(text[k]);
        // The stored text can be shorter than the source range, because pairs lost a character.
        // The span still covers the original bytes, so do not derive one from the other.
        push_text_token(TokenKind::Literal, normalized, span);
    }
    i_ = hi;
}

// `scan_number` finds the end and any problem; an empty problem text means success. No token is
// pushed for a number with a problem.
Status Lexer::number() {
    size_t lo = i_;
    NumberScan scan = scan_number(source_, lo);
    if (!scan.problem.empty()) {
        // A problem placed at the start of the literal concerns all of it, so the error covers the
        // whole number; otherwise it covers the single byte at fault.
        bool whole = scan.problem_at == lo;
        return error_at(scan.problem_at, whole ? scan.end : scan.problem_at + 1, std::string(scan.problem));
    }
    finish_literal(lo, scan.end);
    return success();
}

// Checks a literal's body without keeping a decoded value: the token stores the source text,
// escapes and all. It must run before `finish_literal`, so that a bad literal leaves no token.
Status Lexer::escapes(size_t body_lo, size_t body_hi, QuotedForm form) {
    auto problem = unescape_quoted(source_.substr(body_lo, body_hi - body_lo), form, nullptr);
    if (!problem) return success();
    // The problem's offset counts from the start of the body. With a body at 5 and a problem at 2
    // of length 0, the error spans 7 to 8; the minimum of one byte keeps the span from being
    // empty.
    size_t lo = body_lo + problem->offset;
    return error_at(lo, lo + std::max<size_t>(problem->length, 1), std::move(problem->message));
}

// `prefix` is the number of letters before the quote: 0 for a plain string, 1 for `b"` and `c"`.
// `lo` stays at the prefix so that the token and its span include it.
Status Lexer::quoted(size_t lo, size_t prefix, QuotedForm form) {
    size_t open = lo + prefix;
    char quote = source_[open];
    size_t close = closing_quote(source_, open + 1, quote);
    if (close == std::string_view::npos) {
        const char* message = form == QuotedForm::ByteString ? "unterminated double quote byte string"
                              : form == QuotedForm::CString  ? "unterminated C string"
                                                             : "unterminated double quote string";
        // Only the prefix and opening quote are marked, since the missing quote would otherwise
        // make the error cover the rest of the file.
        return error_at(lo, open + 1, message);
    }
    VX_CHECK(escapes(open + 1, close, form));
    finish_literal(lo, close + 1);
    return success();
}

// `prefix` counts the letters before the hashes: 1 for `r`, 2 for `br` and `cr`. Problems with the
// delimiters are reported first, then the body is checked byte by byte, as a raw string has no
// escapes to interpret.
Status Lexer::raw_string(size_t lo, size_t prefix, LiteralForm form) {
    RawScan raw = scan_raw_string(source_, lo + prefix);
    switch (raw.problem) {
        case RawProblem::TooManyHashes:
            return error_at(lo, raw.end, "too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, but found " +
                                             std::to_string(raw.hashes));
        case RawProblem::NoQuote:
            // Two cases share this problem: some other character stands where the quote should be,
            // or the source ends after the hashes. Only the first has a character to show.
            if (raw.end < source_.size()) {
                CodePoint cp = decode_utf8(source_, raw.end);
                return error_at(raw.end, raw.end + std::max<size_t>(cp.length, 1),
                                "found invalid character; only `#` is allowed in raw string delimitation: " + shown_char(cp.value));
            }
            return error_at(lo, raw.end, "unterminated raw string");
        case RawProblem::Unterminated:
            // The span covers the opening delimiter: for `r##"` that is 1 letter, 2 hashes and 1
            // quote, so 4 bytes.
            return error_at(lo, lo + prefix + raw.hashes + 1, "unterminated raw string");
        case RawProblem::None:
            break;
    }
    for (size_t k = raw.body_begin; k < raw.body_end; ++k) {
        uint8_t b = uint8_t(source_[k]);
        // A carriage return as the last byte of the body counts as bare too, since `at(k + 1)`
        // then reads the closing quote.
        if (b == '\r' && at(k + 1) != '\n') return error_at(k, k + 1, "bare CR not allowed in raw string");
        if (b >= 0x80 && form == LiteralForm::RawByteString) {
            // The loop stops at the first byte above ASCII, which is the first byte of its
            // character. The source passed the UTF-8 check, so the length is not zero and the
            // error covers the whole character.
            CodePoint cp = decode_utf8(source_, k);
            return error_at(k, k + cp.length, "non-ASCII character in raw byte string literal");
        }
        if (b == 0 && form == LiteralForm::RawCString)
            return error_at(k, k + 1, "null characters in C string literals are not supported");
    }
    finish_literal(lo, raw.end);
    return success();
}

// The closing quote of a character or byte literal whose body starts at `body`, found
// as rustc finds it: a quote right after one character closes it; otherwise the scan
// stops at a `/` or a line end, so that a stray quote does not swallow the lines after.
size_t Lexer::char_close(size_t body) const {
    CodePoint first = decode_utf8(source_, body);
    // Advances at least one byte even if nothing can be decoded, as when the body starts at the
    // end of the source.
    size_t after_first = body + std::max<size_t>(first.length, 1);
    // The backslash test matters for `'\''`: the quote right after the backslash is escaped and
    // does not close the literal. The size test keeps an offset past the end from counting as a
    // character.
    if (at(after_first) == '\'' && at(body) != '\\' && body < source_.size()) return after_first;
    for (size_t k = body; k < source_.size();) {
        char c = source_[k];
        if (c == '\'') return k;
        // A newline directly followed by a quote does not stop the scan, so that quote is still
        // found as the closing one.
        if (c == '/' || (c == '\n' && at(k + 1) != '\'')) break;
        // A backslash takes the next byte with it, which hides an escaped quote. Stepping by bytes
        // is enough for the rest, because no byte of a multi-byte UTF-8 character equals an ASCII
        // one. The step may pass the end, which the loop condition handles.
        k += c == '\\' ? 2 : 1;
    }
    return std::string_view::npos;
}

// For `b'a'` at offset 0 with a prefix of 1, the body starts at 2, the closing quote is at 3 and
// the token ends at 4. `char_close` does not count characters, so an empty or overlong body is
// passed on to `escapes` for judgement.
Status Lexer::char_literal(size_t lo, size_t prefix, QuotedForm form) {
    size_t body = lo + prefix + 1;
    size_t close = char_close(body);
    if (close == std::string_view::npos)
        return error_at(lo, body, form == QuotedForm::Byte ? "unterminated byte constant" : "unterminated character literal");
    VX_CHECK(escapes(body, close, form));
    finish_literal(lo, close + 1);
    return success();
}

// `'a` (a lifetime or label), `'r#a` (a raw one), or a character literal; read as
// rustc reads them, which decides by what follows the first character.
Status Lexer::lifetime_or_char() {
    size_t lo = i_;
    CodePoint first = decode_utf8(source_, lo + 1);
    size_t after_first = lo + 1 + std::max<size_t>(first.length, 1);
    // A quote right after the first character settles it: `'a'` is a character, `'a` may be a
    // lifetime. Something that cannot start a name, as in `'+'` or `'\n'`, goes to the character
    // code. Digits are let through so that `'1x` gets its own message.
    bool may_be_lifetime = at(after_first) != '\'' && (ident_starts_at(lo + 1) || is_ascii_digit(at(lo + 1)));
    if (!may_be_lifetime) return char_literal(lo, 0, QuotedForm::Char);
    // Tested before the general case, which would stop at the hash and report `'r` as an unknown
    // prefix. That is still what happens to `'r#` with no name after it.
    if (at(lo + 1) == 'r' && at(lo + 2) == '#' && ident_starts_at(lo + 3)) {
        size_t hi = identifier_end(source_, lo + 3);
        std::string_view name = source_.substr(lo + 3, hi - (lo + 3));
        if (is_reserved_raw(name)) return error_at(lo, hi, "`" + std::string(name) + "` cannot be a raw lifetime");
        push_lifetime(lo, hi);
        return success();
    }
    bool starts_with_number = is_ascii_digit(at(lo + 1));
    // `identifier_end` accepts no leading digit, so the digit is stepped over by hand. For `'1ab`,
    // `hi` starts at `lo + 2` and then moves to `lo + 4`.
    size_t hi = starts_with_number ? lo + 2 : lo + 1;
    hi = std::max(hi, identifier_end(source_, hi));
    if (at(hi) == '\'') {
        // `'ab'`: a character literal with more than one character.
        VX_CHECK(escapes(lo + 1, hi, QuotedForm::Char));
        // The literal runs from the opening quote through the one at `hi`. It is reached only if
        // `escapes` accepted the body.
        finish_literal(lo, hi + 1);
        return success();
    }
    if (starts_with_number) return error_at(lo, hi, "lifetimes cannot start with a number");
    if (at(hi) == '#') return error_at(lo, hi, "prefix `" + std::string(source_.substr(lo, hi - lo)) + "` is unknown");
    push_lifetime(lo, hi);
    return success();
}

// As rustc hands a lifetime to a macro: both tokens span the whole lifetime.
void Lexer::push_lifetime(size_t lo, size_t hi) {
    Span span = add_span(lo, hi);
    push_punct('\'', Spacing::Joint, span);
    push_text_token(TokenKind::Ident, source_.substr(lo + 1, hi - (lo + 1)), span);
    i_ = hi;
}

}  // namespace

// The limit keeps byte offsets within the 32 bits that spans and entries use. The error uses the
// call site span, as no position in the source has been recorded yet.
Result<TokenStream> lex(std::string_view source, uint32_t file, SpanTable& spans) {
    if (source.size() >= UINT32_MAX) return SyntaxError(Span::call_site(), "source file is too large");
    return Lexer(source, file, spans).run();
}

// Registers the name first and passes the new file id on, so the file stays in the span table even
// if lexing fails.
Result<TokenStream> lex(std::string_view source, std::string_view file_name, SpanTable& spans) {
    return lex(source, spans.add_file(std::string(file_name)), spans);
}

// The underscore is accepted here by hand because Unicode does not count it as an identifier
// start. ASCII has to be answered before the lookup: the tables begin above it.
bool is_ident_start(char32_t c) {
    if (c < 0x80) return c == '_' || is_ascii_alpha(char(c));
    return in_xid_start(c);
}

// The second table leaves out what the first one holds, so both must be asked. ASCII digits are in
// neither and are allowed here.
bool is_ident_continue(char32_t c) {
    if (c < 0x80) return c == '_' || is_ascii_alpha(char(c)) || is_ascii_digit(char(c));
    return in_xid_start(c) || in_xid_continue_only(c);
}

// Returns the offset just past the identifier that begins at `at`, or `at` itself if none does;
// callers use that to detect an identifier or an optional suffix. `ab1 ` from 0 gives 3, and `1ab`
// gives 0. Keywords and a lone underscore are not told apart from other names.
size_t identifier_end(std::string_view text, size_t at) {
    size_t i = at;
    bool first = true;
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        if (b < 0x80) {
            // ASCII bytes are judged without decoding, which is the usual case in source code.
            // Only the first character is held to the stricter rule.
            char c = char(b);
            bool ok = first ? (c == '_' || is_ascii_alpha(c)) : (c == '_' || is_ascii_alpha(c) || is_ascii_digit(c));
            if (!ok) break;
            ++i;
        } else {
            CodePoint cp = decode_utf8(text, i);
            // A malformed sequence ends the identifier instead of failing, so the function can be
            // called on text that has not been checked.
            if (cp.length == 0 || !(first ? is_ident_start(cp.value) : is_ident_continue(cp.value))) break;
            i += cp.length;
        }
        first = false;
    }
    return i;
}

namespace {

// Identifier characters beyond ASCII: XID_Start, and XID_Continue less XID_Start,
// from the Unicode 14 character database.
constexpr CodeRange xid_start_ranges[] = {
    {0xAA, 0xAA}, {0xB5, 0xB5}, {0xBA, 0xBA}, {0xC0, 0xD6}, {0xD8, 0xF6}, {0xF8, 0x2C1},
    {0x2C6, 0x2D1}, {0x2E0, 0x2E4}, {0x2EC, 0x2EC}, {0x2EE, 0x2EE}, {0x370, 0x374}, {0x376, 0x377},
    {0x37B, 0x37D}, {0x37F, 0x37F}, {0x386, 0x386}, {0x388, 0x38A}, {0x38C, 0x38C}, {0x38E, 0x3A1},
    {0x3A3, 0x3F5}, {0x3F7, 0x481}, {0x48A, 0x52F}, {0x531, 0x556}, {0x559, 0x559}, {0x560, 0x588},
    {0x5D0, 0x5EA}, {0x5EF, 0x5F2}, {0x620, 0x64A}, {0x66E, 0x66F}, {0x671, 0x6D3}, {0x6D5, 0x6D5},
    {0x6E5, 0x6E6}, {0x6EE, 0x6EF}, {0x6FA, 0x6FC}, {0x6FF, 0x6FF}, {0x710, 0x710}, {0x712, 0x72F},
    {0x74D, 0x7A5}, {0x7B1, 0x7B1}, {0x7CA, 0x7EA}, {0x7F4, 0x7F5}, {0x7FA, 0x7FA}, {0x800, 0x815},
    {0x81A, 0x81A}, {0x824, 0x824}, {0x828, 0x828}, {0x840, 0x858}, {0x860, 0x86A}, {0x870, 0x887},
    {0x889, 0x88E}, {0x8A0, 0x8C9}, {0x904, 0x939}, {0x93D, 0x93D}, {0x950, 0x950}, {0x958, 0x961},
    {0x971, 0x980}, {0x985, 0x98C}, {0x98F, 0x990}, {0x993, 0x9A8}, {0x9AA, 0x9B0}, {0x9B2, 0x9B2},
    {0x9B6, 0x9B9}, {0x9BD, 0x9BD}, {0x9CE, 0x9CE}, {0x9DC, 0x9DD}, {0x9DF, 0x9E1}, {0x9F0, 0x9F1},
    {0x9FC, 0x9FC}, {0xA05, 0xA0A}, {0xA0F, 0xA10}, {0xA13, 0xA28}, {0xA2A, 0xA30}, {0xA32, 0xA33},
    {0xA35, 0xA36}, {0xA38, 0xA39}, {0xA59, 0xA5C}, {0xA5E, 0xA5E}, {0xA72, 0xA74}, {0xA85, 0xA8D},
    {0xA8F, 0xA91}, {0xA93, 0xAA8}, {0xAAA, 0xAB0}, {0xAB2, 0xAB3}, {0xAB5, 0xAB9}, {0xABD, 0xABD},
    {0xAD0, 0xAD0}, {0xAE0, 0xAE1}, {0xAF9, 0xAF9}, {0xB05, 0xB0C}, {0xB0F, 0xB10}, {0xB13, 0xB28},
    {0xB2A, 0xB30}, {0xB32, 0xB33}, {0xB35, 0xB39}, {0xB3D, 0xB3D}, {0xB5C, 0xB5D}, {0xB5F, 0xB61},
    {0xB71, 0xB71}, {0xB83, 0xB83}, {0xB85, 0xB8A}, {0xB8E, 0xB90}, {0xB92, 0xB95}, {0xB99, 0xB9A},
    {0xB9C, 0xB9C}, {0xB9E, 0xB9F}, {0xBA3, 0xBA4}, {0xBA8, 0xBAA}, {0xBAE, 0xBB9}, {0xBD0, 0xBD0},
    {0xC05, 0xC0C}, {0xC0E, 0xC10}, {0xC12, 0xC28}, {0xC2A, 0xC39}, {0xC3D, 0xC3D}, {0xC58, 0xC5A},
    {0xC5D, 0xC5D}, {0xC60, 0xC61}, {0xC80, 0xC80}, {0xC85, 0xC8C}, {0xC8E, 0xC90}, {0xC92, 0xCA8},
    {0xCAA, 0xCB3}, {0xCB5, 0xCB9}, {0xCBD, 0xCBD}, {0xCDD, 0xCDE}, {0xCE0, 0xCE1}, {0xCF1, 0xCF2},
    {0xD04, 0xD0C}, {0xD0E, 0xD10}, {0xD12, 0xD3A}, {0xD3D, 0xD3D}, {0xD4E, 0xD4E}, {0xD54, 0xD56},
    {0xD5F, 0xD61}, {0xD7A, 0xD7F}, {0xD85, 0xD96}, {0xD9A, 0xDB1}, {0xDB3, 0xDBB}, {0xDBD, 0xDBD},
    {0xDC0, 0xDC6}, {0xE01, 0xE30}, {0xE32, 0xE32}, {0xE40, 0xE46}, {0xE81, 0xE82}, {0xE84, 0xE84},
    {0xE86, 0xE8A}, {0xE8C, 0xEA3}, {0xEA5, 0xEA5}, {0xEA7, 0xEB0}, {0xEB2, 0xEB2}, {0xEBD, 0xEBD},
    {0xEC0, 0xEC4}, {0xEC6, 0xEC6}, {0xEDC, 0xEDF}, {0xF00, 0xF00}, {0xF40, 0xF47}, {0xF49, 0xF6C},
    {0xF88, 0xF8C}, {0x1000, 0x102A}, {0x103F, 0x103F}, {0x1050, 0x1055}, {0x105A, 0x105D},
    {0x1061, 0x1061}, {0x1065, 0x1066}, {0x106E, 0x1070}, {0x1075, 0x1081}, {0x108E, 0x108E},
    {0x10A0, 0x10C5}, {0x10C7, 0x10C7}, {0x10CD, 0x10CD}, {0x10D0, 0x10FA}, {0x10FC, 0x1248},
    {0x124A, 0x124D}, {0x1250, 0x1256}, {0x1258, 0x1258}, {0x125A, 0x125D}, {0x1260, 0x1288},
    {0x128A, 0x128D}, {0x1290, 0x12B0}, {0x12B2, 0x12B5}, {0x12B8, 0x12BE}, {0x12C0, 0x12C0},
    {0x12C2, 0x12C5}, {0x12C8, 0x12D6}, {0x12D8, 0x1310}, {0x1312, 0x1315}, {0x1318, 0x135A},
    {0x1380, 0x138F}, {0x13A0, 0x13F5}, {0x13F8, 0x13FD}, {0x1401, 0x166C}, {0x166F, 0x167F},
    {0x1681, 0x169A}, {0x16A0, 0x16EA}, {0x16EE, 0x16F8}, {0x1700, 0x1711}, {0x171F, 0x1731},
    {0x1740, 0x1751}, {0x1760, 0x176C}, {0x176E, 0x1770}, {0x1780, 0x17B3}, {0x17D7, 0x17D7},
    {0x17DC, 0x17DC}, {0x1820, 0x1878}, {0x1880, 0x18A8}, {0x18AA, 0x18AA}, {0x18B0, 0x18F5},
    {0x1900, 0x191E}, {0x1950, 0x196D}, {0x1970, 0x1974}, {0x1980, 0x19AB}, {0x19B0, 0x19C9},
    {0x1A00, 0x1A16}, {0x1A20, 0x1A54}, {0x1AA7, 0x1AA7}, {0x1B05, 0x1B33}, {0x1B45, 0x1B4C},
    {0x1B83, 0x1BA0}, {0x1BAE, 0x1BAF}, {0x1BBA, 0x1BE5}, {0x1C00, 0x1C23}, {0x1C4D, 0x1C4F},
    {0x1C5A, 0x1C7D}, {0x1C80, 0x1C88}, {0x1C90, 0x1CBA}, {0x1CBD, 0x1CBF}, {0x1CE9, 0x1CEC},
    {0x1CEE, 0x1CF3}, {0x1CF5, 0x1CF6}, {0x1CFA, 0x1CFA}, {0x1D00, 0x1DBF}, {0x1E00, 0x1F15},
    {0x1F18, 0x1F1D}, {0x1F20, 0x1F45}, {0x1F48, 0x1F4D}, {0x1F50, 0x1F57}, {0x1F59, 0x1F59},
    {0x1F5B, 0x1F5B}, {0x1F5D, 0x1F5D}, {0x1F5F, 0x1F7D}, {0x1F80, 0x1FB4}, {0x1FB6, 0x1FBC},
    {0x1FBE, 0x1FBE}, {0x1FC2, 0x1FC4}, {0x1FC6, 0x1FCC}, {0x1FD0, 0x1FD3}, {0x1FD6, 0x1FDB},
    {0x1FE0, 0x1FEC}, {0x1FF2, 0x1FF4}, {0x1FF6, 0x1FFC}, {0x2071, 0x2071}, {0x207F, 0x207F},
    {0x2090, 0x209C}, {0x2102, 0x2102}, {0x2107, 0x2107}, {0x210A, 0x2113}, {0x2115, 0x2115},
    {0x2118, 0x211D}, {0x2124, 0x2124}, {0x2126, 0x2126}, {0x2128, 0x2128}, {0x212A, 0x2139},
    {0x213C, 0x213F}, {0x2145, 0x2149}, {0x214E, 0x214E}, {0x2160, 0x2188}, {0x2C00, 0x2CE4},
    {0x2CEB, 0x2CEE}, {0x2CF2, 0x2CF3}, {0x2D00, 0x2D25}, {0x2D27, 0x2D27}, {0x2D2D, 0x2D2D},
    {0x2D30, 0x2D67}, {0x2D6F, 0x2D6F}, {0x2D80, 0x2D96}, {0x2DA0, 0x2DA6}, {0x2DA8, 0x2DAE},
    {0x2DB0, 0x2DB6}, {0x2DB8, 0x2DBE}, {0x2DC0, 0x2DC6}, {0x2DC8, 0x2DCE}, {0x2DD0, 0x2DD6},
    {0x2DD8, 0x2DDE}, {0x3005, 0x3007}, {0x3021, 0x3029}, {0x3031, 0x3035}, {0x3038, 0x303C},
    {0x3041, 0x3096}, {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF}, {0x3105, 0x312F},
    {0x3131, 0x318E}, {0x31A0, 0x31BF}, {0x31F0, 0x31FF}, {0x3400, 0x4DBF}, {0x4E00, 0xA48C},
    {0xA4D0, 0xA4FD}, {0xA500, 0xA60C}, {0xA610, 0xA61F}, {0xA62A, 0xA62B}, {0xA640, 0xA66E},
    {0xA67F, 0xA69D}, {0xA6A0, 0xA6EF}, {0xA717, 0xA71F}, {0xA722, 0xA788}, {0xA78B, 0xA7CA},
    {0xA7D0, 0xA7D1}, {0xA7D3, 0xA7D3}, {0xA7D5, 0xA7D9}, {0xA7F2, 0xA801}, {0xA803, 0xA805},
    {0xA807, 0xA80A}, {0xA80C, 0xA822}, {0xA840, 0xA873}, {0xA882, 0xA8B3}, {0xA8F2, 0xA8F7},
    {0xA8FB, 0xA8FB}, {0xA8FD, 0xA8FE}, {0xA90A, 0xA925}, {0xA930, 0xA946}, {0xA960, 0xA97C},
    {0xA984, 0xA9B2}, {0xA9CF, 0xA9CF}, {0xA9E0, 0xA9E4}, {0xA9E6, 0xA9EF}, {0xA9FA, 0xA9FE},
    {0xAA00, 0xAA28}, {0xAA40, 0xAA42}, {0xAA44, 0xAA4B}, {0xAA60, 0xAA76}, {0xAA7A, 0xAA7A},
    {0xAA7E, 0xAAAF}, {0xAAB1, 0xAAB1}, {0xAAB5, 0xAAB6}, {0xAAB9, 0xAABD}, {0xAAC0, 0xAAC0},
    {0xAAC2, 0xAAC2}, {0xAADB, 0xAADD}, {0xAAE0, 0xAAEA}, {0xAAF2, 0xAAF4}, {0xAB01, 0xAB06},
    {0xAB09, 0xAB0E}, {0xAB11, 0xAB16}, {0xAB20, 0xAB26}, {0xAB28, 0xAB2E}, {0xAB30, 0xAB5A},
    {0xAB5C, 0xAB69}, {0xAB70, 0xABE2}, {0xAC00, 0xD7A3}, {0xD7B0, 0xD7C6}, {0xD7CB, 0xD7FB},
    {0xF900, 0xFA6D}, {0xFA70, 0xFAD9}, {0xFB00, 0xFB06}, {0xFB13, 0xFB17}, {0xFB1D, 0xFB1D},
    {0xFB1F, 0xFB28}, {0xFB2A, 0xFB36}, {0xFB38, 0xFB3C}, {0xFB3E, 0xFB3E}, {0xFB40, 0xFB41},
    {0xFB43, 0xFB44}, {0xFB46, 0xFBB1}, {0xFBD3, 0xFC5D}, {0xFC64, 0xFD3D}, {0xFD50, 0xFD8F},
    {0xFD92, 0xFDC7}, {0xFDF0, 0xFDF9}, {0xFE71, 0xFE71}, {0xFE73, 0xFE73}, {0xFE77, 0xFE77},
    {0xFE79, 0xFE79}, {0xFE7B, 0xFE7B}, {0xFE7D, 0xFE7D}, {0xFE7F, 0xFEFC}, {0xFF21, 0xFF3A},
    {0xFF41, 0xFF5A}, {0xFF66, 0xFF9D}, {0xFFA0, 0xFFBE}, {0xFFC2, 0xFFC7}, {0xFFCA, 0xFFCF},
    {0xFFD2, 0xFFD7}, {0xFFDA, 0xFFDC}, {0x10000, 0x1000B}, {0x1000D, 0x10026}, {0x10028, 0x1003A},
    {0x1003C, 0x1003D}, {0x1003F, 0x1004D}, {0x10050, 0x1005D}, {0x10080, 0x100FA},
    {0x10140, 0x10174}, {0x10280, 0x1029C}, {0x102A0, 0x102D0}, {0x10300, 0x1031F},
    {0x1032D, 0x1034A}, {0x10350, 0x10375}, {0x10380, 0x1039D}, {0x103A0, 0x103C3},
    {0x103C8, 0x103CF}, {0x103D1, 0x103D5}, {0x10400, 0x1049D}, {0x104B0, 0x104D3},
    {0x104D8, 0x104FB}, {0x10500, 0x10527}, {0x10530, 0x10563}, {0x10570, 0x1057A},
    {0x1057C, 0x1058A}, {0x1058C, 0x10592}, {0x10594, 0x10595}, {0x10597, 0x105A1},
    {0x105A3, 0x105B1}, {0x105B3, 0x105B9}, {0x105BB, 0x105BC}, {0x10600, 0x10736},
    {0x10740, 0x10755}, {0x10760, 0x10767}, {0x10780, 0x10785}, {0x10787, 0x107B0},
    {0x107B2, 0x107BA}, {0x10800, 0x10805}, {0x10808, 0x10808}, {0x1080A, 0x10835},
    {0x10837, 0x10838}, {0x1083C, 0x1083C}, {0x1083F, 0x10855}, {0x10860, 0x10876},
    {0x10880, 0x1089E}, {0x108E0, 0x108F2}, {0x108F4, 0x108F5}, {0x10900, 0x10915},
    {0x10920, 0x10939}, {0x10980, 0x109B7}, {0x109BE, 0x109BF}, {0x10A00, 0x10A00},
    {0x10A10, 0x10A13}, {0x10A15, 0x10A17}, {0x10A19, 0x10A35}, {0x10A60, 0x10A7C},
    {0x10A80, 0x10A9C}, {0x10AC0, 0x10AC7}, {0x10AC9, 0x10AE4}, {0x10B00, 0x10B35},
    {0x10B40, 0x10B55}, {0x10B60, 0x10B72}, {0x10B80, 0x10B91}, {0x10C00, 0x10C48},
    {0x10C80, 0x10CB2}, {0x10CC0, 0x10CF2}, {0x10D00, 0x10D23}, {0x10E80, 0x10EA9},
    {0x10EB0, 0x10EB1}, {0x10F00, 0x10F1C}, {0x10F27, 0x10F27}, {0x10F30, 0x10F45},
    {0x10F70, 0x10F81}, {0x10FB0, 0x10FC4}, {0x10FE0, 0x10FF6}, {0x11003, 0x11037},
    {0x11071, 0x11072}, {0x11075, 0x11075}, {0x11083, 0x110AF}, {0x110D0, 0x110E8},
    {0x11103, 0x11126}, {0x11144, 0x11144}, {0x11147, 0x11147}, {0x11150, 0x11172},
    {0x11176, 0x11176}, {0x11183, 0x111B2}, {0x111C1, 0x111C4}, {0x111DA, 0x111DA},
    {0x111DC, 0x111DC}, {0x11200, 0x11211}, {0x11213, 0x1122B}, {0x11280, 0x11286},
    {0x11288, 0x11288}, {0x1128A, 0x1128D}, {0x1128F, 0x1129D}, {0x1129F, 0x112A8},
    {0x112B0, 0x112DE}, {0x11305, 0x1130C}, {0x1130F, 0x11310}, {0x11313, 0x11328},
    {0x1132A, 0x11330}, {0x11332, 0x11333}, {0x11335, 0x11339}, {0x1133D, 0x1133D},
    {0x11350, 0x11350}, {0x1135D, 0x11361}, {0x11400, 0x11434}, {0x11447, 0x1144A},
    {0x1145F, 0x11461}, {0x11480, 0x114AF}, {0x114C4, 0x114C5}, {0x114C7, 0x114C7},
    {0x11580, 0x115AE}, {0x115D8, 0x115DB}, {0x11600, 0x1162F}, {0x11644, 0x11644},
    {0x11680, 0x116AA}, {0x116B8, 0x116B8}, {0x11700, 0x1171A}, {0x11740, 0x11746},
    {0x11800, 0x1182B}, {0x118A0, 0x118DF}, {0x118FF, 0x11906}, {0x11909, 0x11909},
    {0x1190C, 0x11913}, {0x11915, 0x11916}, {0x11918, 0x1192F}, {0x1193F, 0x1193F},
    {0x11941, 0x11941}, {0x119A0, 0x119A7}, {0x119AA, 0x119D0}, {0x119E1, 0x119E1},
    {0x119E3, 0x119E3}, {0x11A00, 0x11A00}, {0x11A0B, 0x11A32}, {0x11A3A, 0x11A3A},
    {0x11A50, 0x11A50}, {0x11A5C, 0x11A89}, {0x11A9D, 0x11A9D}, {0x11AB0, 0x11AF8},
    {0x11C00, 0x11C08}, {0x11C0A, 0x11C2E}, {0x11C40, 0x11C40}, {0x11C72, 0x11C8F},
    {0x11D00, 0x11D06}, {0x11D08, 0x11D09}, {0x11D0B, 0x11D30}, {0x11D46, 0x11D46},
    {0x11D60, 0x11D65}, {0x11D67, 0x11D68}, {0x11D6A, 0x11D89}, {0x11D98, 0x11D98},
    {0x11EE0, 0x11EF2}, {0x11FB0, 0x11FB0}, {0x12000, 0x12399}, {0x12400, 0x1246E},
    {0x12480, 0x12543}, {0x12F90, 0x12FF0}, {0x13000, 0x1342E}, {0x14400, 0x14646},
    {0x16800, 0x16A38}, {0x16A40, 0x16A5E}, {0x16A70, 0x16ABE}, {0x16AD0, 0x16AED},
    {0x16B00, 0x16B2F}, {0x16B40, 0x16B43}, {0x16B63, 0x16B77}, {0x16B7D, 0x16B8F},
    {0x16E40, 0x16E7F}, {0x16F00, 0x16F4A}, {0x16F50, 0x16F50}, {0x16F93, 0x16F9F},
    {0x16FE0, 0x16FE1}, {0x16FE3, 0x16FE3}, {0x17000, 0x187F7}, {0x18800, 0x18CD5},
    {0x18D00, 0x18D08}, {0x1AFF0, 0x1AFF3}, {0x1AFF5, 0x1AFFB}, {0x1AFFD, 0x1AFFE},
    {0x1B000, 0x1B122}, {0x1B150, 0x1B152}, {0x1B164, 0x1B167}, {0x1B170, 0x1B2FB},
    {0x1BC00, 0x1BC6A}, {0x1BC70, 0x1BC7C}, {0x1BC80, 0x1BC88}, {0x1BC90, 0x1BC99},
    {0x1D400, 0x1D454}, {0x1D456, 0x1D49C}, {0x1D49E, 0x1D49F}, {0x1D4A2, 0x1D4A2},
    {0x1D4A5, 0x1D4A6}, {0x1D4A9, 0x1D4AC}, {0x1D4AE, 0x1D4B9}, {0x1D4BB, 0x1D4BB},
    {0x1D4BD, 0x1D4C3}, {0x1D4C5, 0x1D505}, {0x1D507, 0x1D50A}, {0x1D50D, 0x1D514},
    {0x1D516, 0x1D51C}, {0x1D51E, 0x1D539}, {0x1D53B, 0x1D53E}, {0x1D540, 0x1D544},
    {0x1D546, 0x1D546}, {0x1D54A, 0x1D550}, {0x1D552, 0x1D6A5}, {0x1D6A8, 0x1D6C0},
    {0x1D6C2, 0x1D6DA}, {0x1D6DC, 0x1D6FA}, {0x1D6FC, 0x1D714}, {0x1D716, 0x1D734},
    {0x1D736, 0x1D74E}, {0x1D750, 0x1D76E}, {0x1D770, 0x1D788}, {0x1D78A, 0x1D7A8},
    {0x1D7AA, 0x1D7C2}, {0x1D7C4, 0x1D7CB}, {0x1DF00, 0x1DF1E}, {0x1E100, 0x1E12C},
    {0x1E137, 0x1E13D}, {0x1E14E, 0x1E14E}, {0x1E290, 0x1E2AD}, {0x1E2C0, 0x1E2EB},
    {0x1E7E0, 0x1E7E6}, {0x1E7E8, 0x1E7EB}, {0x1E7ED, 0x1E7EE}, {0x1E7F0, 0x1E7FE},
    {0x1E800, 0x1E8C4}, {0x1E900, 0x1E943}, {0x1E94B, 0x1E94B}, {0x1EE00, 0x1EE03},
    {0x1EE05, 0x1EE1F}, {0x1EE21, 0x1EE22}, {0x1EE24, 0x1EE24}, {0x1EE27, 0x1EE27},
    {0x1EE29, 0x1EE32}, {0x1EE34, 0x1EE37}, {0x1EE39, 0x1EE39}, {0x1EE3B, 0x1EE3B},
    {0x1EE42, 0x1EE42}, {0x1EE47, 0x1EE47}, {0x1EE49, 0x1EE49}, {0x1EE4B, 0x1EE4B},
    {0x1EE4D, 0x1EE4F}, {0x1EE51, 0x1EE52}, {0x1EE54, 0x1EE54}, {0x1EE57, 0x1EE57},
    {0x1EE59, 0x1EE59}, {0x1EE5B, 0x1EE5B}, {0x1EE5D, 0x1EE5D}, {0x1EE5F, 0x1EE5F},
    {0x1EE61, 0x1EE62}, {0x1EE64, 0x1EE64}, {0x1EE67, 0x1EE6A}, {0x1EE6C, 0x1EE72},
    {0x1EE74, 0x1EE77}, {0x1EE79, 0x1EE7C}, {0x1EE7E, 0x1EE7E}, {0x1EE80, 0x1EE89},
    {0x1EE8B, 0x1EE9B}, {0x1EEA1, 0x1EEA3}, {0x1EEA5, 0x1EEA9}, {0x1EEAB, 0x1EEBB},
    {0x20000, 0x2A6DF}, {0x2A700, 0x2B738}, {0x2B740, 0x2B81D}, {0x2B820, 0x2CEA1},
    {0x2CEB0, 0x2EBE0}, {0x2F800, 0x2FA1D}, {0x30000, 0x3134A},
};
// Characters that may follow but not begin an identifier. The middle dot (0xB7) is one: `a·b` is a
// single identifier, while a leading `·` is an unknown start of token. Keep the ranges sorted and
// apart, and add nothing already in the start table; `is_ident_continue` consults both.
constexpr CodeRange xid_continue_only_ranges[] = {
    {0xB7, 0xB7}, {0x300, 0x36F}, {0x387, 0x387}, {0x483, 0x487}, {0x591, 0x5BD}, {0x5BF, 0x5BF},
    {0x5C1, 0x5C2}, {0x5C4, 0x5C5}, {0x5C7, 0x5C7}, {0x610, 0x61A}, {0x64B, 0x669}, {0x670, 0x670},
    {0x6D6, 0x6DC}, {0x6DF, 0x6E4}, {0x6E7, 0x6E8}, {0x6EA, 0x6ED}, {0x6F0, 0x6F9}, {0x711, 0x711},
    {0x730, 0x74A}, {0x7A6, 0x7B0}, {0x7C0, 0x7C9}, {0x7EB, 0x7F3}, {0x7FD, 0x7FD}, {0x816, 0x819},
    {0x81B, 0x823}, {0x825, 0x827}, {0x829, 0x82D}, {0x859, 0x85B}, {0x898, 0x89F}, {0x8CA, 0x8E1},
    {0x8E3, 0x903}, {0x93A, 0x93C}, {0x93E, 0x94F}, {0x951, 0x957}, {0x962, 0x963}, {0x966, 0x96F},
    {0x981, 0x983}, {0x9BC, 0x9BC}, {0x9BE, 0x9C4}, {0x9C7, 0x9C8}, {0x9CB, 0x9CD}, {0x9D7, 0x9D7},
    {0x9E2, 0x9E3}, {0x9E6, 0x9EF}, {0x9FE, 0x9FE}, {0xA01, 0xA03}, {0xA3C, 0xA3C}, {0xA3E, 0xA42},
    {0xA47, 0xA48}, {0xA4B, 0xA4D}, {0xA51, 0xA51}, {0xA66, 0xA71}, {0xA75, 0xA75}, {0xA81, 0xA83},
    {0xABC, 0xABC}, {0xABE, 0xAC5}, {0xAC7, 0xAC9}, {0xACB, 0xACD}, {0xAE2, 0xAE3}, {0xAE6, 0xAEF},
    {0xAFA, 0xAFF}, {0xB01, 0xB03}, {0xB3C, 0xB3C}, {0xB3E, 0xB44}, {0xB47, 0xB48}, {0xB4B, 0xB4D},
    {0xB55, 0xB57}, {0xB62, 0xB63}, {0xB66, 0xB6F}, {0xB82, 0xB82}, {0xBBE, 0xBC2}, {0xBC6, 0xBC8},
    {0xBCA, 0xBCD}, {0xBD7, 0xBD7}, {0xBE6, 0xBEF}, {0xC00, 0xC04}, {0xC3C, 0xC3C}, {0xC3E, 0xC44},
    {0xC46, 0xC48}, {0xC4A, 0xC4D}, {0xC55, 0xC56}, {0xC62, 0xC63}, {0xC66, 0xC6F}, {0xC81, 0xC83},
    {0xCBC, 0xCBC}, {0xCBE, 0xCC4}, {0xCC6, 0xCC8}, {0xCCA, 0xCCD}, {0xCD5, 0xCD6}, {0xCE2, 0xCE3},
    {0xCE6, 0xCEF}, {0xD00, 0xD03}, {0xD3B, 0xD3C}, {0xD3E, 0xD44}, {0xD46, 0xD48}, {0xD4A, 0xD4D},
    {0xD57, 0xD57}, {0xD62, 0xD63}, {0xD66, 0xD6F}, {0xD81, 0xD83}, {0xDCA, 0xDCA}, {0xDCF, 0xDD4},
    {0xDD6, 0xDD6}, {0xDD8, 0xDDF}, {0xDE6, 0xDEF}, {0xDF2, 0xDF3}, {0xE31, 0xE31}, {0xE33, 0xE3A},
    {0xE47, 0xE4E}, {0xE50, 0xE59}, {0xEB1, 0xEB1}, {0xEB3, 0xEBC}, {0xEC8, 0xECD}, {0xED0, 0xED9},
    {0xF18, 0xF19}, {0xF20, 0xF29}, {0xF35, 0xF35}, {0xF37, 0xF37}, {0xF39, 0xF39}, {0xF3E, 0xF3F},
    {0xF71, 0xF84}, {0xF86, 0xF87}, {0xF8D, 0xF97}, {0xF99, 0xFBC}, {0xFC6, 0xFC6},
    {0x102B, 0x103E}, {0x1040, 0x1049}, {0x1056, 0x1059}, {0x105E, 0x1060}, {0x1062, 0x1064},
    {0x1067, 0x106D}, {0x1071, 0x1074}, {0x1082, 0x108D}, {0x108F, 0x109D}, {0x135D, 0x135F},
    {0x1369, 0x1371}, {0x1712, 0x1715}, {0x1732, 0x1734}, {0x1752, 0x1753}, {0x1772, 0x1773},
    {0x17B4, 0x17D3}, {0x17DD, 0x17DD}, {0x17E0, 0x17E9}, {0x180B, 0x180D}, {0x180F, 0x1819},
    {0x18A9, 0x18A9}, {0x1920, 0x192B}, {0x1930, 0x193B}, {0x1946, 0x194F}, {0x19D0, 0x19DA},
    {0x1A17, 0x1A1B}, {0x1A55, 0x1A5E}, {0x1A60, 0x1A7C}, {0x1A7F, 0x1A89}, {0x1A90, 0x1A99},
    {0x1AB0, 0x1ABD}, {0x1ABF, 0x1ACE}, {0x1B00, 0x1B04}, {0x1B34, 0x1B44}, {0x1B50, 0x1B59},
    {0x1B6B, 0x1B73}, {0x1B80, 0x1B82}, {0x1BA1, 0x1BAD}, {0x1BB0, 0x1BB9}, {0x1BE6, 0x1BF3},
    {0x1C24, 0x1C37}, {0x1C40, 0x1C49}, {0x1C50, 0x1C59}, {0x1CD0, 0x1CD2}, {0x1CD4, 0x1CE8},
    {0x1CED, 0x1CED}, {0x1CF4, 0x1CF4}, {0x1CF7, 0x1CF9}, {0x1DC0, 0x1DFF}, {0x203F, 0x2040},
    {0x2054, 0x2054}, {0x20D0, 0x20DC}, {0x20E1, 0x20E1}, {0x20E5, 0x20F0}, {0x2CEF, 0x2CF1},
    {0x2D7F, 0x2D7F}, {0x2DE0, 0x2DFF}, {0x302A, 0x302F}, {0x3099, 0x309A}, {0xA620, 0xA629},
    {0xA66F, 0xA66F}, {0xA674, 0xA67D}, {0xA69E, 0xA69F}, {0xA6F0, 0xA6F1}, {0xA802, 0xA802},
    {0xA806, 0xA806}, {0xA80B, 0xA80B}, {0xA823, 0xA827}, {0xA82C, 0xA82C}, {0xA880, 0xA881},
    {0xA8B4, 0xA8C5}, {0xA8D0, 0xA8D9}, {0xA8E0, 0xA8F1}, {0xA8FF, 0xA909}, {0xA926, 0xA92D},
    {0xA947, 0xA953}, {0xA980, 0xA983}, {0xA9B3, 0xA9C0}, {0xA9D0, 0xA9D9}, {0xA9E5, 0xA9E5},
    {0xA9F0, 0xA9F9}, {0xAA29, 0xAA36}, {0xAA43, 0xAA43}, {0xAA4C, 0xAA4D}, {0xAA50, 0xAA59},
    {0xAA7B, 0xAA7D}, {0xAAB0, 0xAAB0}, {0xAAB2, 0xAAB4}, {0xAAB7, 0xAAB8}, {0xAABE, 0xAABF},
    {0xAAC1, 0xAAC1}, {0xAAEB, 0xAAEF}, {0xAAF5, 0xAAF6}, {0xABE3, 0xABEA}, {0xABEC, 0xABED},
    {0xABF0, 0xABF9}, {0xFB1E, 0xFB1E}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFE33, 0xFE34},
    {0xFE4D, 0xFE4F}, {0xFF10, 0xFF19}, {0xFF3F, 0xFF3F}, {0xFF9E, 0xFF9F}, {0x101FD, 0x101FD},
    {0x102E0, 0x102E0}, {0x10376, 0x1037A}, {0x104A0, 0x104A9}, {0x10A01, 0x10A03},
    {0x10A05, 0x10A06}, {0x10A0C, 0x10A0F}, {0x10A38, 0x10A3A}, {0x10A3F, 0x10A3F},
    {0x10AE5, 0x10AE6}, {0x10D24, 0x10D27}, {0x10D30, 0x10D39}, {0x10EAB, 0x10EAC},
    {0x10F46, 0x10F50}, {0x10F82, 0x10F85}, {0x11000, 0x11002}, {0x11038, 0x11046},
    {0x11066, 0x11070}, {0x11073, 0x11074}, {0x1107F, 0x11082}, {0x110B0, 0x110BA},
    {0x110C2, 0x110C2}, {0x110F0, 0x110F9}, {0x11100, 0x11102}, {0x11127, 0x11134},
    {0x11136, 0x1113F}, {0x11145, 0x11146}, {0x11173, 0x11173}, {0x11180, 0x11182},
    {0x111B3, 0x111C0}, {0x111C9, 0x111CC}, {0x111CE, 0x111D9}, {0x1122C, 0x11237},
    {0x1123E, 0x1123E}, {0x112DF, 0x112EA}, {0x112F0, 0x112F9}, {0x11300, 0x11303},
    {0x1133B, 0x1133C}, {0x1133E, 0x11344}, {0x11347, 0x11348}, {0x1134B, 0x1134D},
    {0x11357, 0x11357}, {0x11362, 0x11363}, {0x11366, 0x1136C}, {0x11370, 0x11374},
    {0x11435, 0x11446}, {0x11450, 0x11459}, {0x1145E, 0x1145E}, {0x114B0, 0x114C3},
    {0x114D0, 0x114D9}, {0x115AF, 0x115B5}, {0x115B8, 0x115C0}, {0x115DC, 0x115DD},
    {0x11630, 0x11640}, {0x11650, 0x11659}, {0x116AB, 0x116B7}, {0x116C0, 0x116C9},
    {0x1171D, 0x1172B}, {0x11730, 0x11739}, {0x1182C, 0x1183A}, {0x118E0, 0x118E9},
    {0x11930, 0x11935}, {0x11937, 0x11938}, {0x1193B, 0x1193E}, {0x11940, 0x11940},
    {0x11942, 0x11943}, {0x11950, 0x11959}, {0x119D1, 0x119D7}, {0x119DA, 0x119E0},
    {0x119E4, 0x119E4}, {0x11A01, 0x11A0A}, {0x11A33, 0x11A39}, {0x11A3B, 0x11A3E},
    {0x11A47, 0x11A47}, {0x11A51, 0x11A5B}, {0x11A8A, 0x11A99}, {0x11C2F, 0x11C36},
    {0x11C38, 0x11C3F}, {0x11C50, 0x11C59}, {0x11C92, 0x11CA7}, {0x11CA9, 0x11CB6},
    {0x11D31, 0x11D36}, {0x11D3A, 0x11D3A}, {0x11D3C, 0x11D3D}, {0x11D3F, 0x11D45},
    {0x11D47, 0x11D47}, {0x11D50, 0x11D59}, {0x11D8A, 0x11D8E}, {0x11D90, 0x11D91},
    {0x11D93, 0x11D97}, {0x11DA0, 0x11DA9}, {0x11EF3, 0x11EF6}, {0x16A60, 0x16A69},
    {0x16AC0, 0x16AC9}, {0x16AF0, 0x16AF4}, {0x16B30, 0x16B36}, {0x16B50, 0x16B59},
    {0x16F4F, 0x16F4F}, {0x16F51, 0x16F87}, {0x16F8F, 0x16F92}, {0x16FE4, 0x16FE4},
    {0x16FF0, 0x16FF1}, {0x1BC9D, 0x1BC9E}, {0x1CF00, 0x1CF2D}, {0x1CF30, 0x1CF46},
    {0x1D165, 0x1D169}, {0x1D16D, 0x1D172}, {0x1D17B, 0x1D182}, {0x1D185, 0x1D18B},
    {0x1D1AA, 0x1D1AD}, {0x1D242, 0x1D244}, {0x1D7CE, 0x1D7FF}, {0x1DA00, 0x1DA36},
    {0x1DA3B, 0x1DA6C}, {0x1DA75, 0x1DA75}, {0x1DA84, 0x1DA84}, {0x1DA9B, 0x1DA9F},
    {0x1DAA1, 0x1DAAF}, {0x1E000, 0x1E006}, {0x1E008, 0x1E018}, {0x1E01B, 0x1E021},
    {0x1E023, 0x1E024}, {0x1E026, 0x1E02A}, {0x1E130, 0x1E136}, {0x1E140, 0x1E149},
    {0x1E2AE, 0x1E2AE}, {0x1E2EC, 0x1E2F9}, {0x1E8D0, 0x1E8D6}, {0x1E944, 0x1E94A},
    {0x1E950, 0x1E959}, {0x1FBF0, 0x1FBF9}, {0xE0100, 0xE01EF},
};

// Has to be defined below its table, since `std::end` needs the array's full size. The order of
// the ranges is what the search relies on, so a misplaced entry would give wrong answers without
// any error.
bool in_xid_start(char32_t c) { return in_ranges(std::begin(xid_start_ranges), std::end(xid_start_ranges), c); }
bool in_xid_continue_only(char32_t c) {
    return in_ranges(std::begin(xid_continue_only_ranges), std::end(xid_continue_only_ranges), c);
}

}  // namespace

}  // namespace vexil
