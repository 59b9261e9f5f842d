/*
 * Lays tokens out as flat entries in a reference-counted buffer, which trees, streams and
 * iterators then share by index. Identifier and literal bytes go into the buffer's one text, and
 * their entries keep an offset and a length. A group's head is written before its contents and
 * gets its extent when the group closes; slicing, stepping and comparing all rely on that number.
 * Finishing a stream detaches the builder from the buffer, and a later addition starts a fresh
 * one.
 */
#include "tokens/token.h"

#include <cassert>

#include "tokens/pod_vector.h"

namespace vexil {

namespace {

// The returned tree carries its own reference to the buffer, which therefore outlives both the
// builder and `s`.
TokenTree lone_token(TokenKind kind, StringView text, char ch, Spacing spacing, Span span) {
    TokenStreamBuilder b;
    switch (kind) {
        case TokenKind::Ident: b.ident(text, span); break;
        case TokenKind::Literal: b.literal(text, span); break;
        default: b.punct(ch, spacing, span); break;
    }
    TokenStream s = b.finish();
    return *s.begin();
}

}  // namespace

void BufferRef::free_buffer(const TokenBuffer* buffer) noexcept { delete buffer; }

TokenTree TokenTree::ident(StringView text, Span span) {
    return lone_token(TokenKind::Ident, text, 0, Spacing::Alone, span);
}
TokenTree TokenTree::punct(char ch, Spacing spacing, Span span) {
    return lone_token(TokenKind::Punct, {}, ch, spacing, span);
}
TokenTree TokenTree::literal(StringView text, Span span) {
    return lone_token(TokenKind::Literal, text, 0, Spacing::Alone, span);
}
// Contents follow their head directly: a group at index 4 with extent 3 yields the slice [5, 8) of
// the same buffer, copying no entry.
TokenStream TokenTree::contents() const {
    assert(is_group());
    return TokenStream(buffer_, index_ + 1, index_ + 1 + entry().extent);
}

bool is_punct_char(char c) {
    switch (c) {
        case '=': case '<': case '>': case '!': case '~': case '+': case '-': case '*': case '/': case '%':
        case '^': case '&': case '|': case '@': case '.': case ',': case ';': case ':': case '#': case '$':
        case '?': case '\'':
            return true;
        default:
            return false;
    }
}

// Steps over a whole tree: from a group at index 4 with extent 3 to 8, from any other token to the
// next entry. The entry at `i_` is read first, so the end must not be incremented.
TokenStream::iterator& TokenStream::iterator::operator++() {
    const TokenEntry& e = buffer_->entries[i_];
    i_ += 1 + (e.kind == TokenKind::Group ? e.extent : 0);
    return *this;
}

// `buffer_` is the writable pointer, `hold_` the counted reference that keeps it alive.
TokenStreamBuilder::TokenStreamBuilder() : buffer_(new TokenBuffer), hold_(buffer_) {}

void TokenStreamBuilder::restart() {
    buffer_ = new TokenBuffer;
    hold_ = BufferRef(buffer_);
}

void TokenStreamBuilder::ident(StringView text, Span span) {
    if (!buffer_) restart();
    uint32_t offset = uint32_t(buffer_->text.size());
    buffer_->text.append(text);
    buffer_->entries.push_back({TokenKind::Ident, Delimiter::None, Spacing::Alone, 0, 0, {offset}, {uint32_t(text.size())}, span});
}

void TokenStreamBuilder::punct(char ch, Spacing spacing, Span span) {
    if (!buffer_) restart();
    buffer_->entries.push_back({TokenKind::Punct, Delimiter::None, spacing, ch, 0, {}, {}, span});
}

// `..=` becomes two joint dots and an alone `=`; empty `chars` adds nothing.
void TokenStreamBuilder::puncts(StringView chars, Span span) {
    for (size_t i = 0; i < chars.size(); ++i)
        punct(chars[i], i + 1 < chars.size() ? Spacing::Joint : Spacing::Alone, span);
}

void TokenStreamBuilder::literal(StringView text, Span span) {
    if (!buffer_) restart();
    uint32_t offset = uint32_t(buffer_->text.size());
    buffer_->text.append(text);
    buffer_->entries.push_back({TokenKind::Literal, Delimiter::None, Spacing::Alone, 0, 0, {offset}, {uint32_t(text.size())}, span});
}

void TokenStreamBuilder::open_group(Delimiter delimiter, Span span, Span open, Span close) {
    if (!buffer_) restart();
    // An index stays right when the entries move as the buffer grows; a pointer would not.
    open_.push_back(uint32_t(buffer_->entries.size()));
    buffer_->entries.push_back(TokenEntry::group_head(delimiter, span, open, close));
}

// Closes the innermost open group. With its head at 2 and 6 entries in the buffer, the extent is 6
// - 2 - 1 = 3.
void TokenStreamBuilder::close_group() {
    assert(!open_.empty());
    uint32_t at = open_.back();
    open_.pop_back();
    buffer_->entries[at].extent = uint32_t(buffer_->entries.size() - at - 1);
}

void TokenStreamBuilder::group(Delimiter delimiter, const TokenStream& contents, Span span) {
    open_group(delimiter, span);
    append(contents);
    close_group();
}

// Extents count entries from their head, so they stay right wherever the entries land. Text
// offsets point into `from`'s text and must be rewritten.
void TokenStreamBuilder::copy_entries(const TokenBuffer& from, uint32_t begin, uint32_t end) {
    if (!buffer_) restart();
    if (&from == buffer_) {
        // Appending a stream of the buffer being built: its texts are there already.
        buffer_->entries.append(from.entries.data() + begin, from.entries.data() + end);
        return;
    }
    // Grow geometrically: reserving the exact size on every append would reallocate
    // the whole buffer each time a single token is appended. After an append much
    // larger than the buffer (a whole function body), a quarter more leaves room for
    // the tokens that close it, instead of doubling the body's worth once more.
    PodVector<TokenEntry>& entries = buffer_->entries;
    // At 90 entries of capacity 100, 20 more reserve 200, while 300 more need 390 and reserve 487.
    if (size_t need = entries.size() + (end - begin); need > entries.capacity()) {
        size_t grown = 2 * entries.capacity();
        entries.reserve(need > grown ? need + need / 4 : grown);
    }
    size_t first = entries.size();
    entries.append(from.entries.data() + begin, from.entries.data() + end);
    // Plain pointers and no helper calls in the loops: they run per copied entry, also
    // in builds that inline little (each `operator[]` or lambda a call).
    TokenEntry* copied = entries.data() + first;
    TokenEntry* last = entries.data() + entries.size();
    // The texts of a run of tokens usually lie side by side in their buffer: when the
    // range holding them is not much longer than they are, it is copied at once.
    uint64_t low = UINT64_MAX, high = 0, total = 0;
    for (const TokenEntry* e = copied; e != last; ++e) {
        // A group keeps span ids in these same words, so it must not be measured or rebased as
        // text.
        if (e->kind != TokenKind::Ident && e->kind != TokenKind::Literal) continue;
        if (e->text_offset < low) low = e->text_offset;
        if (uint64_t(e->text_offset) + e->text_len > high) high = uint64_t(e->text_offset) + e->text_len;
        total += e->text_len;
    }
    if (total == 0) return;
    // If 15 bytes of text lie within bytes 100 to 120, 20 <= 2 * 15 + 64 holds and the range is
    // copied whole, gaps included. With `base` 40, offset 110 becomes 50.
    if (high - low <= 2 * total + 64) {
        uint32_t base = uint32_t(buffer_->text.size());
        buffer_->text.append(StringView(from.text).substr(size_t(low), size_t(high - low)));
        for (TokenEntry* e = copied; e != last; ++e)
            if (e->kind == TokenKind::Ident || e->kind == TokenKind::Literal) e->text_offset = base + uint32_t(e->text_offset - low);
        return;
    }
    // Scattered texts are copied one by one, which leaves them side by side in the new buffer.
    for (TokenEntry* e = copied; e != last; ++e) {
        if (e->kind != TokenKind::Ident && e->kind != TokenKind::Literal) continue;
        uint32_t offset = uint32_t(buffer_->text.size());
        buffer_->text.append(StringView(from.text).substr(e->text_offset, e->text_len));
        e->text_offset = offset;
    }
}

void TokenStreamBuilder::append(const TokenTree& tree) {
    if (!tree.valid()) return;
    copy_entries(*tree.buffer().get(), tree.index(), tree.index() + tree.width());
}

void TokenStreamBuilder::append(const TokenStream& stream) {
    // A default stream has no buffer, so this test also guards the dereference below.
    if (stream.empty()) return;
    copy_entries(*stream.buffer().get(), stream.begin_index(), stream.end_index());
}

void TokenStreamBuilder::reserve(size_t entries, size_t text_bytes) {
    if (!buffer_) restart();
    PodVector<TokenEntry>& all = buffer_->entries;
    // Doubling at the least keeps many small calls from reallocating each time.
    if (size_t need = all.size() + entries; need > all.capacity())
        all.reserve(need > 2 * all.capacity() ? need : 2 * all.capacity());
    String& text = buffer_->text;
    if (size_t need = text.size() + text_bytes; need > text.capacity())
        text.reserve(need > 2 * text.capacity() ? need : 2 * text.capacity());
}

TokenStream TokenStreamBuilder::finish() {
    assert(open_.empty());
    if (!buffer_) restart();
    uint32_t n = uint32_t(buffer_->entries.size());
    // The builder's reference moves into the result. Clearing `buffer_` then keeps later additions
    // out of a stream already handed out.
    TokenStream result(std::move(hold_), 0, n);
    // Most builders end here: the next buffer is made only if one is used again.
    buffer_ = nullptr;
    hold_ = BufferRef();
    return result;
}

namespace {

// Does not descend into groups, since the caller reaches their contents as later entries. Texts
// are compared by their bytes because offsets depend on the buffer.
bool entry_equal(const TokenBuffer& x, const TokenEntry& a, const TokenBuffer& y, const TokenEntry& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        // Equal extents make the nesting match: `( a ) b` and `( a b )` both have 3 entries, but
        // their heads hold 1 and 2.
        case TokenKind::Group: return a.delimiter == b.delimiter && a.extent == b.extent;
        case TokenKind::Punct: return a.ch == b.ch && a.spacing == b.spacing;
        default: return x.text_of(a) == y.text_of(b);
    }
}

}  // namespace

bool same_tokens(const TokenStream& a, const TokenStream& b) {
    uint32_t n = a.end_index() - a.begin_index();
    if (n != b.end_index() - b.begin_index()) return false;
    // Empty streams may have no buffer, so they are settled before the dereferences.
    if (n == 0) return true;
    const TokenBuffer& x = *a.buffer().get();
    const TokenBuffer& y = *b.buffer().get();
    for (uint32_t k = 0; k < n; ++k)
        if (!entry_equal(x, x.entries[a.begin_index() + k], y, y.entries[b.begin_index() + k])) return false;
    return true;
}

}  // namespace vexil
