/*
 * Turns Rust source text into one flat token buffer in a single forward pass, stopping at the
 * first error. The text is checked as UTF-8 and a shebang line is dropped; then one dispatch step
 * at a time looks at the byte under the cursor and hands over to a handler, which appends tokens
 * and moves the cursor past what it read. Groups are entries whose extent is filled in once their
 * closing delimiter is met, and doc comments become `doc` attributes. The edition decides which
 * prefixes and hash forms are errors. The identifier tests at the end serve these handlers too.
 */
#include "tokens/lexer.h"

#include "tokens/literal.h"
#include "tokens/text.h"
#include "tokens/unicode_tables.h"

namespace vexil {

namespace {

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
// The bytes an error or a step covers: at least one, also at the end of the input.
size_t at_least_one(size_t length) { return length ? length : 1; }

bool is_ascii_whitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_unicode_whitespace(char32_t c) { return c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 || c == 0x2029; }

// A character for a message: printable ASCII as it is, anything else escaped.
String shown_char(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return String(1, char(c));
    static constexpr char digits[] = "0123456789abcdef";
    String out = "\\u{";
    int shift = 20;
    while (shift > 0 && ((c >> shift) & 0xF) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) out.push_back(digits[(c >> shift) & 0xF]);
    out.push_back('}');
    return out;
}

// Expects one of the six delimiter characters; whatever is not a parenthesis or a bracket counts
// as a brace.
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
    PositionTracker(StringView source, size_t origin) : source_(source), origin_(origin), pos_(origin) {}

    void locate(size_t offset, uint32_t& line, uint32_t& column) {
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
                ++column_;
            }
        }
        line = line_;
        column = column_;
    }

private:
    StringView source_;
    size_t origin_;
    size_t pos_;
    uint32_t line_ = 1, column_ = 1;
};

// The state of one pass over one source: `run` is called once, and the handlers share the cursor
// `i_`, the buffer and the stack of open groups.
class Lexer {
public:
    // Without a table (`spans` null) every token is at the call site.
    Lexer(StringView source, uint32_t file, SpanTable* spans, Edition edition)
        : source_(source), file_(file), spans_(spans), edition_(edition), where_(source, start_offset(source)), buffer_(new TokenBuffer),
          hold_(buffer_) {
        // Typical Rust has a token per five or six bytes, most of its text in them.
        buffer_->entries.reserve(source.size() / 6);
        buffer_->text.reserve(source.size() / 2);
    }

    Result<TokenStream> run();

private:
    // Used both for the first cursor position and as the tracker's origin, so that byte offsets
    // still count the mark while columns do not: the first character after it has offset 3 and
    // column 1.
    static size_t start_offset(StringView source) {
        return source.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // a byte order mark
    }

    // Gives NUL past the end, so look-ahead needs no bounds checks. A NUL byte in the source looks
    // the same, so code that must tell the two apart compares with the size.
    char at(size_t i) const { return i < source_.size() ? source_[i] : '\0'; }
    bool ident_starts_at(size_t i) const { return identifier_end(source_, i) > i; }

    Span add_span(size_t lo, size_t hi);
    SyntaxError error_at(size_t lo, size_t hi, String message) { return SyntaxError(add_span(lo, hi), std::move(message)); }
    // For a literal message: its string is made inside SyntaxError, not at each caller.
    SyntaxError error_at(size_t lo, size_t hi, const char* message) { return SyntaxError(add_span(lo, hi), message); }

    Status check_utf8();
    void skip_shebang();
    Status next_token();

    void push_text_token(TokenKind kind, StringView text, Span span);
    void push_punct(char ch, Spacing spacing, Span span);
    void push_open(Delimiter delimiter, Span span);
    void push_close(Span whole, Span close);
    void push_punct_at(size_t i);

    Status open_group(size_t i);
    Status close_group(size_t i);

    Status line_comment();
    Status block_comment();
    void doc_comment(bool inner, StringView text, Span span);
    Status check_doc_text(StringView text, size_t offset);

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

    // Reserved prefixes (`foo"x"`, `a#b`, `'a#`), C strings and raw lifetimes exist
    // from 2021 on; guarded strings (`#"x"`) and `##` are reserved from 2024 on.
    bool prefixes_reserved() const { return edition_ >= Edition::E2021; }
    // `Unknown` is the last enumerator, so it passes both comparisons and gets the strictest
    // lexing, unlike in `reserves_2018_keywords`, which excludes it. Reordering `Edition` would
    // change these answers.
    bool hashes_reserved() const { return edition_ >= Edition::E2024; }

    // A view, which must outlive the pass. The tokens do not refer to it: their text is copied
    // into the buffer.
    StringView source_;
    uint32_t file_;
    SpanTable* spans_;
    Edition edition_;
    PositionTracker where_;
    // A handler that succeeds leaves this at least one byte further on, which is what makes the
    // loop in `run` end. After an error its value no longer matters.
    size_t i_ = 0;
    // The stream is written straight into its buffer: a group's entry is completed
    // (extent, closing and whole spans) when its closing delimiter comes.
    TokenBuffer* buffer_;
    // Built from `buffer_`, so it has to be declared after it: members are initialized in the
    // order of their declaration. This is what `run` passes on to the finished stream.
    BufferRef hold_;
    PodVector<uint32_t> open_;  // entries of the groups not yet closed
};

// Adds a new record on each call, even for a range seen before, so two calls give two ids. The
// narrowing to 32 bits loses nothing, because the `lex` functions refuse sources of UINT32_MAX
// bytes or more.
Span Lexer::add_span(size_t lo, size_t hi) {
    if (!spans_) return Span::call_site();
    SourceLocation location;
    location.file = file_;
    location.lo = uint32_t(lo);
    location.hi = uint32_t(hi);
    where_.locate(lo, location.line, location.column);
    where_.locate(hi, location.end_line, location.end_column);
    return spans_->add(location);
}

// Has to run before any token is read: the handlers decode characters and step over them by the
// decoded length, relying on valid input.
Status Lexer::check_utf8() {
    size_t bad = invalid_utf8_at(source_);
    if (bad != StringView::npos) return error_at(bad, bad + 1, "source is not valid UTF-8");
    return success();
}

// `#!` on the first line is a shebang unless an attribute's `[` follows it
// (whitespace and plain comments between them allowed).
void Lexer::skip_shebang() {
    if (source_.substr(i_, 2) != "#!") return;
    size_t j = i_ + 2;
    for (;;) {
        while (j < source_.size() && is_ascii_whitespace(source_[j])) ++j;
        StringView rest = source_.substr(j);
        auto starts = [&](StringView s) { return rest.substr(0, s.size()) == s; };
        // A doc comment is a token, not a gap, so it ends the look; `j` then stands on a `/`, not
        // on a `[`, and the line counts as a shebang.
        bool line_doc = (starts("///") && !starts("////")) || starts("//!");
        bool block_doc = (starts("/**") && !starts("/***") && !starts("/**/")) || starts("/*!");
        if (starts("//") && !line_doc) {
            size_t eol = source_.find('\n', j);
            j = eol == StringView::npos ? source_.size() : eol;
        } else if (starts("/*") && !block_doc) {
            size_t end = source_.find("*/", j + 2);  // nesting does not matter for this look
            if (end == StringView::npos) break;
            j = end + 2;
        } else {
            break;
        }
    }
    if (at(j) == '[') return;
    size_t eol = source_.find('\n', i_);
    // Stops on the line feed rather than after it; the main loop skips it as whitespace, and line
    // numbers still count it.
    i_ = eol == StringView::npos ? source_.size() : eol;
}

Result<TokenStream> Lexer::run() {
    VX_CHECK(check_utf8());
    i_ = start_offset(source_);
    skip_shebang();
    while (i_ < source_.size()) VX_CHECK(next_token());
    if (!open_.empty()) {
        // The innermost open group is the one reported: for `( [` at the end of the input the
        // message names `[`.
        const TokenEntry& open = buffer_->entries[open_.back()];
        char ch = open.delimiter == Delimiter::Parenthesis ? '(' : open.delimiter == Delimiter::Bracket ? '[' : '{';
        return SyntaxError(Span{open.span_open}, concat("unclosed delimiter: `", StringView(&ch, 1), "`"));
    }
    return TokenStream(hold_, 0, uint32_t(buffer_->entries.size()));
}

Status Lexer::next_token() {
    char c = source_[i_];
    if (is_ascii_whitespace(c)) {
        ++i_;
        return success();
    }
    // Delimiters, quotes and `/` are settled here, ahead of the general punctuation test below,
    // because each starts something longer or needs a look at the next byte.
    switch (c) {
        case '/':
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
    if (is_ascii_alpha(c) || c == '_') return ident_or_prefixed();
    // Must come before the punctuation test, which would otherwise push the `#` as a token of its
    // own, as happens in editions where these forms are not reserved.
    if (c == '#' && hashes_reserved() && (at(i_ + 1) == '#' || at(i_ + 1) == '"')) {
        if (at(i_ + 1) == '"') return error_at(i_, i_ + 2, "invalid string literal: unprefixed guarded strings are reserved");
        return error_at(i_, i_ + 2, "reserved multi-hash token is reserved");
    }
    if (is_punct_char(c)) {
        push_punct_at(i_++);
        return success();
    }
    // What is left is non-ASCII, or ASCII that starts no token. The `length > 1` tests keep the
    // latter, such as a control character, out of the Unicode checks and on the way to the error.
    CodePoint cp = decode_utf8(source_, i_);
    if (cp.length > 1 && is_unicode_whitespace(cp.value)) {
        i_ += cp.length;
        return success();
    }
    if (cp.length > 1 && is_ident_start(cp.value)) return ident_or_prefixed();
    size_t length = cp.length ? cp.length : 1;
    return error_at(i_, i_ + length, concat("unknown start of token: ", shown_char(cp.value)));
}

void Lexer::push_text_token(TokenKind kind, StringView text, Span span) {
    // The offset is taken before the append, so it marks where this text begins: with 10 bytes
    // stored, pushing `doc` records offset 10 and length 3.
    uint32_t offset = uint32_t(buffer_->text.size());
    buffer_->text.append(text);
    buffer_->entries.push_back({kind, Delimiter::None, Spacing::Alone, 0, 0, {offset}, {uint32_t(text.size())}, span});
}

void Lexer::push_punct(char ch, Spacing spacing, Span span) {
    buffer_->entries.push_back({TokenKind::Punct, Delimiter::None, spacing, ch, 0, {}, {}, span});
}

void Lexer::push_open(Delimiter delimiter, Span span) {
    // The index is noted before the entry is pushed, so it is that of the group's head. An index
    // is kept rather than a pointer, since the entries may move as the vector grows. The head's
    // closing and whole spans are provisional until `push_close`.
    open_.push_back(uint32_t(buffer_->entries.size()));
    buffer_->entries.push_back(TokenEntry::group_head(delimiter, span, span, span));
}

void Lexer::push_close(Span whole, Span close) {
    uint32_t index = open_.back();
    open_.pop_back();
    TokenEntry& open = buffer_->entries[index];
    // Counts the entries after the head, nested ones included; a closing delimiter has no entry.
    // In `(a [b])` the heads are entries 0 and 2: closing `[` with 4 entries gives 4 - 2 - 1 = 1,
    // closing `(` gives 4 - 0 - 1 = 3. Needs a group to be open.
    open.extent = uint32_t(buffer_->entries.size()) - index - 1;
    open.span_close = close.id;
    open.span = whole;
}

// A punctuation character is joint when punctuation follows it at once; a following
// comment, delimiter, literal or lifetime leaves it alone (rustc lexes a lifetime or a
// character literal as one token, so its `'` does not join).
void Lexer::push_punct_at(size_t i) {
    // In `>>=` the first two characters are joint and the last, if a space follows, is alone. In
    // `+//x` the `+` is alone although `/` is punctuation.
    char next = at(i + 1);
    bool comment = next == '/' && (at(i + 2) == '/' || at(i + 2) == '*');
    Spacing spacing = is_punct_char(next) && next != '\'' && !comment ? Spacing::Joint : Spacing::Alone;
    push_punct(source_[i], spacing, add_span(i, i + 1));
}

Status Lexer::open_group(size_t i) {
    push_open(delimiter_of(source_[i]), add_span(i, i + 1));
    ++i_;
    return success();
}

Status Lexer::close_group(size_t i) {
    char ch = source_[i];
    // This test must come first, as the next line reads the top of the stack.
    if (open_.empty()) return error_at(i, i + 1, concat("unexpected closing delimiter: `", StringView(&ch, 1), "`"));
    const TokenEntry& open = buffer_->entries[open_.back()];
    if (open.delimiter != delimiter_of(ch))
        return error_at(i, i + 1, concat("mismatched closing delimiter: `", StringView(&ch, 1), "`"));
    Span close = add_span(i, i + 1);
    // Without a table there are no locations to merge, and looking one up would have nothing to
    // read.
    if (!spans_) {
        push_close(Span::call_site(), close);
        ++i_;
        return success();
    }
    // A copy, so the opening delimiter's own record stays as it is. It keeps the start and takes
    // the end of the closing delimiter: with `(` at 5..6 and `)` at 7..8 the whole is 5..8. The
    // fields of `last` are read before `add` puts another record into the table.
    SourceLocation whole = *spans_->location(Span{open.span_open});
    const SourceLocation& last = *spans_->location(close);
    whole.hi = last.hi;
    whole.end_line = last.end_line;
    whole.end_column = last.end_column;
    push_close(spans_->add(whole), close);
    ++i_;
    return success();
}

// ---- comments -------------------------------------------------------------------

Status Lexer::check_doc_text(StringView text, size_t offset) {
    // `offset` is where `text` begins in the source, so the error points at the CR itself. A CR at
    // the very end of the text is refused too, having no LF after it within the text.
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\r' && (k + 1 >= text.size() || text[k + 1] != '\n'))
            return error_at(offset + k, offset + k + 1, "bare CR not allowed in doc-comment");
    }
    return success();
}

// `#[doc = "text"]`, or `#![doc = "text"]`, every token with the comment's span.
void Lexer::doc_comment(bool inner, StringView text, Span span) {
    String value;
    value.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k)
        if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) value.push_back(text[k]);
    // The tokens go in as if the attribute had been written out. The bracket is opened and closed
    // within this call, so the stack of open groups is unchanged afterwards.
    push_punct('#', Spacing::Alone, span);
    if (inner) push_punct('!', Spacing::Alone, span);
    push_open(Delimiter::Bracket, span);
    push_text_token(TokenKind::Ident, "doc", span);
    push_punct('=', Spacing::Alone, span);
    // rustc escapes `'` in doc strings too; matching it keeps the text identical.
    String literal;
    // The backslash is added to the finished literal, not to the value: there,
    // `make_string_literal` would escape the backslash itself. `it's` becomes `"it\'s"`.
    for (char c : make_string_literal(value)) {
        if (c == '\'') literal.push_back('\\');
        literal.push_back(c);
    }
    push_text_token(TokenKind::Literal, literal, span);
    push_close(span, span);
}

Status Lexer::line_comment() {
    size_t lo = i_;
    size_t eol = source_.find('\n', lo);
    size_t hi = eol == StringView::npos ? source_.size() : eol;
    // Set before any return, so plain comments are skipped by this alone. The line feed stays for
    // the main loop.
    i_ = hi;
    bool outer = at(lo + 2) == '/' && at(lo + 3) != '/';
    bool inner = at(lo + 2) == '!';
    if (!outer && !inner) return success();
    // Only one CR is cut off, so a second one before it is still reported as bare. The length test
    // keeps the text from getting a negative length: `///` with CR LF gives an empty text.
    size_t text_hi = hi > lo + 3 && source_[hi - 1] == '\r' ? hi - 1 : hi;  // CR LF ends the line
    StringView text = source_.substr(lo + 3, text_hi - (lo + 3));
    VX_CHECK(check_doc_text(text, lo + 3));
    doc_comment(inner, text, add_span(lo, text_hi));
    return success();
}

Status Lexer::block_comment() {
    size_t lo = i_;
    size_t depth = 1;
    size_t j = lo + 2;
    while (depth > 0) {
        size_t k = source_.find_first_of("*/", j);
        if (k == StringView::npos || k + 1 >= source_.size()) {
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
    StringView text = source_.substr(lo + 3, j - 2 - (lo + 3));
    VX_CHECK(check_doc_text(text, lo + 3));
    doc_comment(inner, text, add_span(lo, j));
    return success();
}

// ---- identifiers and literals ---------------------------------------------------

bool is_reserved_raw(StringView name) {
    // Compares whole names, so `r#selfish` is accepted. Raw identifiers and raw lifetimes share
    // this list.
    return name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self";
}

Status Lexer::ident_or_prefixed() {
    size_t lo = i_;
    char c0 = source_[lo];
    char c1 = at(lo + 1);
    char c2 = at(lo + 2);
    // Tested before raw strings, since `r#"` begins the same way; the character after the `#`
    // decides.
    if (c0 == 'r' && c1 == '#' && ident_starts_at(lo + 2)) return raw_identifier(lo);
    if (c0 == 'r' && (c1 == '#' || c1 == '"')) return raw_string(lo, 1, LiteralForm::RawString);
    // Where C strings do not exist, `c"x"` falls through and gives the identifier `c` followed by
    // a string literal. Words such as `break` also pass through here and fall out, because no
    // quote or `#` follows their `br`.
    if (c0 == 'b' || (c0 == 'c' && prefixes_reserved())) {
        bool byte = c0 == 'b';
        if (c1 == '"') return quoted(lo, 1, byte ? QuotedForm::ByteString : QuotedForm::CString);
        if (byte && c1 == '\'') return char_literal(lo, 1, QuotedForm::Byte);
        if (c1 == 'r' && (c2 == '"' || c2 == '#'))
            return raw_string(lo, 2, byte ? LiteralForm::RawByteString : LiteralForm::RawCString);
    }
    size_t hi = identifier_end(source_, lo);
    char next = at(hi);
    if (prefixes_reserved() && (next == '#' || next == '"' || next == '\''))
        return error_at(lo, hi, concat("prefix `", source_.substr(lo, hi - lo), "` is unknown"));
    push_text_token(TokenKind::Ident, source_.substr(lo, hi - lo), add_span(lo, hi));
    i_ = hi;
    return success();
}

Status Lexer::raw_identifier(size_t lo) {
    size_t hi = identifier_end(source_, lo + 2);
    StringView name = source_.substr(lo + 2, hi - (lo + 2));
    if (is_reserved_raw(name)) return error_at(lo, hi, concat("`", name, "` cannot be a raw identifier"));
    // The token's text keeps its `r#`, which is how later readers can tell `r#fn` from the
    // keyword.
    push_text_token(TokenKind::Ident, source_.substr(lo, hi - lo), add_span(lo, hi));
    i_ = hi;
    return success();
}

// A literal's optional suffix, then the token.
void Lexer::finish_literal(size_t lo, size_t hi) {
    // `identifier_end` returns its argument when no identifier starts there, so a literal without
    // a suffix keeps its end.
    hi = identifier_end(source_, hi);
    StringView text = source_.substr(lo, hi - lo);
    Span span = add_span(lo, hi);
    if (text.find('\r') == StringView::npos) {
        push_text_token(TokenKind::Literal, text, span);
    } else {
        // Inside literals a CR LF pair reads as LF, as rustc normalizes line ends.
        String normalized;
        normalized.reserve(text.size());
        for (size_t k = 0; k < text.size(); ++k)
            if (!(text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')) normalized.push_back(text[k]);
        push_text_token(TokenKind::Literal, normalized, span);
    }
    // The cursor and the span follow the source bytes, not the normalized text, which may be
    // shorter.
    i_ = hi;
}

Status Lexer::number() {
    size_t lo = i_;
    NumberScan scan = scan_number(source_, lo);
    if (!scan.problem.empty()) {
        // A problem placed at the number's first byte is taken to concern the whole number and is
        // shown over all of it; otherwise only the one byte at the problem is marked.
        bool whole = scan.problem_at == lo;
        return error_at(scan.problem_at, whole ? scan.end : scan.problem_at + 1, String(scan.problem));
    }
    finish_literal(lo, scan.end);
    return success();
}

Status Lexer::escapes(size_t body_lo, size_t body_hi, QuotedForm form) {
    // Called only for the problem it may find, with no output asked for; the token keeps its
    // escapes as written. Problem offsets count from the body: offset 3, length 2 in a body at 10
    // gives the span 13..15.
    auto problem = unescape_quoted(source_.substr(body_lo, body_hi - body_lo), form, nullptr);
    if (!problem) return success();
    size_t lo = body_lo + problem->offset;
    return error_at(lo, lo + at_least_one(problem->length), std::move(problem->message));
}

// `prefix` is the number of letters before the quote. For `b"ab"` at offset 0 the quote is at 1,
// the closing one at 4, the body 2..4 and the token 0..5. The body is checked before the token is
// pushed, so a bad literal adds no entry.
Status Lexer::quoted(size_t lo, size_t prefix, QuotedForm form) {
    size_t open = lo + prefix;
    char quote = source_[open];
    size_t close = closing_quote(source_, open + 1, quote);
    if (close == StringView::npos) {
        const char* message = form == QuotedForm::ByteString ? "unterminated double quote byte string"
                              : form == QuotedForm::CString  ? "unterminated C string"
                                                             : "unterminated double quote string";
        return error_at(lo, open + 1, message);
    }
    VX_CHECK(escapes(open + 1, close, form));
    finish_literal(lo, close + 1);
    return success();
}

Status Lexer::raw_string(size_t lo, size_t prefix, LiteralForm form) {
    RawScan raw = scan_raw_string(source_, lo + prefix);
    switch (raw.problem) {
        case RawProblem::TooManyHashes:
            return error_at(lo, raw.end,
                            concat("too many `#` symbols: raw strings may be delimited by up to 255 `#` symbols, "
                                   "but found ",
                                   decimal(raw.hashes)));
        case RawProblem::NoQuote:
            // Either some other character stands where the quote should be, and is named, or the
            // source ended after the hashes.
            if (raw.end < source_.size()) {
                CodePoint cp = decode_utf8(source_, raw.end);
                return error_at(raw.end, raw.end + at_least_one(cp.length),
                                concat("found invalid character; only `#` is allowed in raw string delimitation: ",
                                       shown_char(cp.value)));
            }
            return error_at(lo, raw.end, "unterminated raw string");
        case RawProblem::Unterminated:
            // Covers just the opening: for `r##"` that is 1 letter, 2 hashes and 1 quote, 4 bytes.
            return error_at(lo, lo + prefix + raw.hashes + 1, "unterminated raw string");
        case RawProblem::None:
            break;
    }
    // Raw strings have no escapes to check, so these byte tests are all that is applied to the
    // body. For a CR as the last byte, `at(k + 1)` reads the closing quote, which makes it an
    // error.
    for (size_t k = raw.body_begin; k < raw.body_end; ++k) {
        uint8_t b = uint8_t(source_[k]);
        if (b == '\r' && at(k + 1) != '\n') return error_at(k, k + 1, "bare CR not allowed in raw string");
        if (b >= 0x80 && form == LiteralForm::RawByteString) {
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
    size_t after_first = body + at_least_one(first.length);
    // Finds the last quote of `'''`, where the loop below would stop at the middle one. The
    // backslash is excluded because in `'\''` the quote after it is escaped; the loop steps over
    // both and finds the third quote.
    if (at(after_first) == '\'' && at(body) != '\\' && body < source_.size()) return after_first;
    for (size_t k = body; k < source_.size();) {
        char c = source_[k];
        if (c == '\'') return k;
        if (c == '/' || (c == '\n' && at(k + 1) != '\'')) break;
        // May step past the end after a trailing backslash, which the loop's condition catches.
        k += c == '\\' ? 2 : 1;
    }
    return StringView::npos;
}

Status Lexer::char_literal(size_t lo, size_t prefix, QuotedForm form) {
    size_t body = lo + prefix + 1;
    size_t close = char_close(body);
    if (close == StringView::npos)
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
    size_t after_first = lo + 1 + at_least_one(first.length);
    // `'a'` has a quote right after its first character and is a character literal; `'a` followed
    // by anything else goes on below. Digits are let through so that `'1a` gets its own message.
    bool may_be_lifetime = at(after_first) != '\'' && (ident_starts_at(lo + 1) || is_ascii_digit(at(lo + 1)));
    if (!may_be_lifetime) return char_literal(lo, 0, QuotedForm::Char);
    // Comes before the general prefix test further down, which would reject `'r#a` as the unknown
    // prefix `'r`.
    if (prefixes_reserved() && at(lo + 1) == 'r' && at(lo + 2) == '#' && ident_starts_at(lo + 3)) {
        size_t hi = identifier_end(source_, lo + 3);
        StringView name = source_.substr(lo + 3, hi - (lo + 3));
        if (is_reserved_raw(name)) return error_at(lo, hi, concat("`", name, "` cannot be a raw lifetime"));
        push_lifetime(lo, hi);
        return success();
    }
    bool starts_with_number = is_ascii_digit(at(lo + 1));
    // An identifier cannot start with a digit, so the digit is stepped over by hand before the
    // rest is scanned: `'1ab` is then covered whole.
    size_t hi = starts_with_number ? lo + 2 : lo + 1;
    if (size_t end = identifier_end(source_, hi); end > hi) hi = end;
    if (at(hi) == '\'') {
        // `'ab'`: a character literal with more than one character.
        VX_CHECK(escapes(lo + 1, hi, QuotedForm::Char));
        finish_literal(lo, hi + 1);
        return success();
    }
    if (starts_with_number) return error_at(lo, hi, "lifetimes cannot start with a number");
    if (prefixes_reserved() && at(hi) == '#')
        return error_at(lo, hi, concat("prefix `", source_.substr(lo, hi - lo), "` is unknown"));
    push_lifetime(lo, hi);
    return success();
}

// As rustc hands a lifetime to a macro: both tokens span the whole lifetime.
// Both halves cover the whole lifetime, as under rustc, but each has a span id of its
// own, as every token the plug-in receives does: an id names one token.
void Lexer::push_lifetime(size_t lo, size_t hi) {
    // Joint is set outright, since `push_punct_at` would mark a quote before a letter as alone.
    push_punct('\'', Spacing::Joint, add_span(lo, hi));
    push_text_token(TokenKind::Ident, source_.substr(lo + 1, hi - (lo + 1)), add_span(lo, hi));
    i_ = hi;
}

}  // namespace

Result<TokenStream> lex(StringView source, uint32_t file, SpanTable& spans, Edition edition) {
    if (source.size() >= UINT32_MAX) return SyntaxError(Span::call_site(), "source file is too large");
    return Lexer(source, file, &spans, edition).run();
}

Result<TokenStream> lex_at_call_site(StringView source, Edition edition) {
    if (source.size() >= UINT32_MAX) return SyntaxError(Span::call_site(), "source file is too large");
    // The file number 0 is not used: with no table, `add_span` returns before reading it.
    return Lexer(source, 0, nullptr, edition).run();
}

Result<TokenStream> lex(StringView source, StringView file_name, SpanTable& spans, Edition edition) {
    // The name is registered before lexing starts, so the table holds the file even when the
    // source is then refused.
    return lex(source, spans.add_file(String(file_name)), spans, edition);
}

bool is_ident_start(char32_t c) {
    if (c < 0x80) return c == '_' || is_ascii_alpha(char(c));
    return in_xid_start(c);
}

bool is_ident_continue(char32_t c) {
    if (c < 0x80) return c == '_' || is_ascii_alpha(char(c)) || is_ascii_digit(char(c));
    // The second table lists only what the first lacks, so both must be asked.
    return in_xid_start(c) || in_xid_continue_only(c);
}

// Returns `at` itself when no identifier starts there, also when `at` is past the end, so callers
// test for a result greater than what they passed. `a1+b` from 0 gives 2, and `1a` from 0 gives 0.
size_t identifier_end(StringView text, size_t at) {
    size_t i = at;
    bool first = true;
    while (i < text.size()) {
        uint8_t b = uint8_t(text[i]);
        if (b < 0x80) {
            char c = char(b);
            bool ok = first ? (c == '_' || is_ascii_alpha(c)) : (c == '_' || is_ascii_alpha(c) || is_ascii_digit(c));
            if (!ok) break;
            ++i;
        } else {
            CodePoint cp = decode_utf8(text, i);
            if (cp.length == 0 || !(first ? is_ident_start(cp.value) : is_ident_continue(cp.value))) break;
            i += cp.length;
        }
        first = false;
    }
    return i;
}

}  // namespace vexil
