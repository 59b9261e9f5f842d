// The token model: token streams of token trees, as a procedural macro sees them.
//
// A stream is a slice of an immutable, shared, flat buffer of entries. A group entry
// is followed by the entries of its contents and records how many there are, so a
// stream is copied and sliced in O(1), iterated without recursion, and freed without
// recursion however deeply its groups nest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "tokens/pod_vector.h"
#include "tokens/span.h"
#include "tokens/text.h"

namespace vexil {

enum class TokenKind : uint8_t { Group, Ident, Punct, Literal };
enum class Delimiter : uint8_t { Parenthesis, Brace, Bracket, None };
enum class Spacing : uint8_t { Alone, Joint };

// One flat buffer entry. Its two words hold what the kind needs: a group the span
// ids of its delimiters, an identifier or a literal where its text lies in the
// buffer's text; punctuation neither (both 0). Each kind reads only its own names.
struct TokenEntry {
    TokenKind kind;
    Delimiter delimiter;  // groups
    Spacing spacing;      // punctuation
    char ch;              // punctuation
    uint32_t extent;      // groups: number of entries of the contents, nested ones included
    union {
        uint32_t text_offset;  // identifiers and literals: bytes into the buffer's text
        uint32_t span_open;    // groups: the opening delimiter's span id
    };
    union {
        uint32_t text_len;     // identifiers and literals
        uint32_t span_close;   // groups: the closing delimiter's span id
    };
    Span span;            // the token, or the whole group

    // A group's head, its delimiters' spans named (its extent is set as it closes).
    static TokenEntry group_head(Delimiter delimiter, Span span, Span open, Span close) {
        TokenEntry e{TokenKind::Group, delimiter, Spacing::Alone, 0, 0, {}, {}, span};
        e.span_open = open.id;
        e.span_close = close.id;
        return e;
    }
};
static_assert(sizeof(TokenEntry) == 20);

// Intrusive, non-atomic reference count: an expansion runs on one thread.
class TokenBuffer {
public:
    PodVector<TokenEntry> entries;
    String text;

    // Called on every identifier peek: one bounds check, no library call on the way.
    StringView text_of(const TokenEntry& e) const {
        size_t size = text.size();
        if (e.text_offset > size) return StringView(text).substr(e.text_offset);  // out of range: throws as substr does
        return StringView(text.data() + e.text_offset, e.text_len < size - e.text_offset ? e.text_len : size - e.text_offset);
    }

private:
    friend class BufferRef;
    mutable uint32_t refs_ = 0;
};

class BufferRef {
public:
    BufferRef() = default;
    explicit BufferRef(const TokenBuffer* buffer) : p_(buffer) { retain(); }
    BufferRef(const BufferRef& o) : p_(o.p_) { retain(); }
    BufferRef(BufferRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    BufferRef& operator=(BufferRef o) noexcept { std::swap(p_, o.p_); return *this; }
    ~BufferRef() { release(); }

    const TokenBuffer* get() const { return p_; }
    const TokenBuffer* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    void retain() const { if (p_) ++p_->refs_; }
    void release() {
        if (p_ && --p_->refs_ == 0) free_buffer(p_);
        p_ = nullptr;
    }
    // Out of line: inlined, the delete misleads GCC's use-after-free analysis.
    static void free_buffer(const TokenBuffer* buffer) noexcept;
    const TokenBuffer* p_ = nullptr;
};

class TokenStream;

// A handle on one token tree of a buffer. Cheap to copy; keeps its buffer alive.
class TokenTree {
public:
    TokenTree() = default;
    TokenTree(BufferRef buffer, uint32_t index) : buffer_(std::move(buffer)), index_(index) {}

    // A lone token (not a group) in a buffer of its own.
    static TokenTree ident(StringView text, Span span);
    static TokenTree punct(char ch, Spacing spacing, Span span);
    static TokenTree literal(StringView text, Span span);
    // A group holding a copy of `contents`, with one span for the whole, opening and closing.
    static TokenTree group(Delimiter delimiter, const TokenStream& contents, Span span);

    bool valid() const { return bool(buffer_); }
    TokenKind kind() const { return entry().kind; }
    bool is_group() const { return kind() == TokenKind::Group; }
    bool is_ident() const { return kind() == TokenKind::Ident; }
    bool is_punct() const { return kind() == TokenKind::Punct; }
    bool is_literal() const { return kind() == TokenKind::Literal; }
    bool is_ident(StringView text) const { return is_ident() && this->text() == text; }
    bool is_punct(char c) const { return is_punct() && ch() == c; }
    bool is_group(Delimiter d) const { return is_group() && delimiter() == d; }

    // Identifier text (raw identifiers keep their `r#`) or literal text as written.
    StringView text() const { return buffer_->text_of(entry()); }
    char ch() const { return entry().ch; }
    Spacing spacing() const { return entry().spacing; }
    Span span() const { return entry().span; }

    Delimiter delimiter() const { return entry().delimiter; }
    Span span_open() const { return Span{entry().span_open}; }
    Span span_close() const { return Span{entry().span_close}; }
    TokenStream contents() const;  // groups only

    // Raw identifiers: `r#type` is raw; its unraw text is `type`.
    bool is_raw_ident() const;
    StringView unraw_text() const;

    const TokenEntry& entry() const { return buffer_->entries[index_]; }
    const BufferRef& buffer() const { return buffer_; }
    uint32_t index() const { return index_; }
    // Entries this tree occupies in its buffer (1 + contents for a group).
    uint32_t width() const { return 1 + (is_group() ? entry().extent : 0); }

private:
    BufferRef buffer_;
    uint32_t index_ = 0;
};

// An ordered sequence of token trees (a slice of one buffer).
class TokenStream {
public:
    TokenStream() = default;
    TokenStream(BufferRef buffer, uint32_t begin, uint32_t end)
        : buffer_(std::move(buffer)), begin_(begin), end_(end) {}

    bool empty() const { return begin_ == end_; }
    // Number of top-level trees (linear).
    size_t count() const;

    class iterator {
    public:
        // No iterator_category: the library derives it (input iterator) from the
        // members, and naming a tag would cost every includer <iterator>.
        using value_type = TokenTree;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TokenTree;

        // An iterator holds its buffer, so it stays valid when the stream it came
        // from (often a temporary, as in `tree.contents().begin()`) is gone.
        iterator() = default;
        iterator(BufferRef buffer, uint32_t i) : buffer_(std::move(buffer)), i_(i) {}
        TokenTree operator*() const { return TokenTree(buffer_, i_); }
        iterator& operator++();
        iterator operator++(int) { auto t = *this; ++*this; return t; }
        bool operator==(const iterator& o) const { return i_ == o.i_; }
        bool operator!=(const iterator& o) const { return i_ != o.i_; }
        uint32_t position() const { return i_; }

    private:
        BufferRef buffer_;
        uint32_t i_ = 0;
    };
    iterator begin() const { return iterator(buffer_, begin_); }
    iterator end() const { return iterator(buffer_, end_); }

    // The trees from `from` (an iterator of this stream) to the end, or up to `to`.
    TokenStream slice(iterator from, iterator to) const { return TokenStream(buffer_, from.position(), to.position()); }

    const BufferRef& buffer() const { return buffer_; }
    uint32_t begin_index() const { return begin_; }
    uint32_t end_index() const { return end_; }

private:
    BufferRef buffer_;
    uint32_t begin_ = 0, end_ = 0;
};

// Builds a stream in one pass. Appending copies entries (and their text) into the
// new buffer; groups are opened and closed explicitly, so no recursion is needed.
class TokenStreamBuilder {
public:
    TokenStreamBuilder();
    // Move-only: a copy would go on writing into the buffer that `finish` hands out
    // as an immutable stream.
    // A moved-from builder may only be destroyed or assigned to.
    TokenStreamBuilder(TokenStreamBuilder&& o) noexcept
        : buffer_(std::exchange(o.buffer_, nullptr)), hold_(std::move(o.hold_)), open_(std::move(o.open_)) {}
    TokenStreamBuilder& operator=(TokenStreamBuilder&& o) noexcept {
        buffer_ = std::exchange(o.buffer_, nullptr);
        hold_ = std::move(o.hold_);
        open_ = std::move(o.open_);
        return *this;
    }
    TokenStreamBuilder(const TokenStreamBuilder&) = delete;
    TokenStreamBuilder& operator=(const TokenStreamBuilder&) = delete;

    void ident(StringView text, Span span);
    void punct(char ch, Spacing spacing, Span span);
    // Several punctuation characters as one operator: all joint but the last.
    void puncts(StringView chars, Span span);
    void literal(StringView text, Span span);

    void open_group(Delimiter delimiter, Span span) { open_group(delimiter, span, span, span); }
    void open_group(Delimiter delimiter, Span span, Span open, Span close);
    void close_group();
    // A whole group around `contents`.
    void group(Delimiter delimiter, const TokenStream& contents, Span span);

    void append(const TokenTree& tree);
    void append(const TokenStream& stream);

    // Room for `entries` more entries and `text_bytes` more bytes of text, when their
    // number is known before they are added; grows at least geometrically.
    void reserve(size_t entries, size_t text_bytes);

    bool empty() const;
    size_t open_groups() const { return open_.size(); }
    TokenStream finish();  // closes nothing: every group must be closed

private:
    void copy_entries(const TokenBuffer& from, uint32_t begin, uint32_t end);
    void restart();  // a fresh buffer, after `finish` or a move
    TokenBuffer* buffer_;
    BufferRef hold_;
    PodVector<uint32_t> open_;
};

// The characters a punctuation token holds: Rust's operator characters, and `'`, the
// quote of a lifetime.
bool is_punct_char(char c);

// Canonical text of a stream: tokens separated by single spaces, a joint punctuation
// glued to the punctuation after it, groups as `( ... )`, `{ ... }`, `[ ... ]`, and
// none-delimited groups as their contents. `::vexil::span!(target: x,)` reads
// `::vexil::span ! ( target : x , )`; an empty group reads `()`.
String to_string(const TokenStream& stream);
String to_string(const TokenTree& tree);

// Structural equality ignoring spans (kinds, texts, characters, spacing, delimiters).
bool same_tokens(const TokenStream& a, const TokenStream& b);

}  // namespace vexil
