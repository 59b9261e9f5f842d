#include "ffi/compact_output.h"

#include <cstring>

#include "entry/instrument.h"

namespace vexil::ffi {

uint8_t delimiter_code(Delimiter d) {
    switch (d) {
        case Delimiter::Parenthesis: return VEXIL_DELIMITER_PARENTHESIS;
        case Delimiter::Brace: return VEXIL_DELIMITER_BRACE;
        case Delimiter::Bracket: return VEXIL_DELIMITER_BRACKET;
        case Delimiter::None: return VEXIL_DELIMITER_NONE;
    }
    return VEXIL_DELIMITER_NONE;
}

void InputIndex::grow(size_t entries) {
    // At most half the slots used, so that a miss ends soon.
    size_t size = 16;
    unsigned bits = 4;
    while (size < 2 * entries) {
        size *= 2;
        ++bits;
    }
    if (size <= slots_.size()) return;
    PodVector<Slot> old = std::move(slots_);
    slots_ = PodVector<Slot>();
    slots_.resize(size, Slot{0, 0, nullptr});
    mask_ = size - 1;
    shift_ = 64 - bits;
    for (const Slot& slot : old) {
        if (slot.span == 0) continue;
        size_t i = slot_of(slot.span);
        while (slots_[i].span != 0) i = (i + 1) & mask_;
        slots_[i] = slot;
    }
}

void InputIndex::add(const TokenStream& stream) {
    const TokenBuffer* buffer = stream.buffer().get();
    if (!buffer) return;
    grow(used_ + (stream.end_index() - stream.begin_index()));
    for (uint32_t i = stream.begin_index(); i < stream.end_index(); ++i) {
        uint32_t span = buffer->entries[i].span.id;
        if (span == 0) continue;
        // A later token of the same span id takes its place, as in a table by id.
        size_t at = slot_of(span);
        while (slots_[at].span != 0 && slots_[at].span != span) at = (at + 1) & mask_;
        if (slots_[at].span == 0) ++used_;
        slots_[at] = Slot{span, i, buffer};
    }
}

namespace {

constexpr size_t kMaxSourceDepth = 64;

bool same_leaf(const TokenEntry& e, const TokenBuffer& eb, const TokenEntry& f, const TokenBuffer& fb) {
    if (e.kind != f.kind) return false;
    if (e.kind == TokenKind::Punct) return e.ch == f.ch && e.spacing == f.spacing;
    // Lengths first: most leaves compared are generated tokens that only share a span.
    return e.text_len == f.text_len && std::memcmp(eb.text.data() + e.text_offset, fb.text.data() + f.text_offset, e.text_len) == 0;
}

bool same_group_head(const TokenEntry& e, const TokenEntry& f) {
    return f.kind == TokenKind::Group && e.delimiter == f.delimiter && e.span_open == f.span_open && e.span_close == f.span_close && e.extent == f.extent;
}

// Per byte: 1 may start an ASCII identifier, 2 may only continue one, 0 neither. A
// table and a plain loop, as this runs per output identifier even in builds with
// little inlining.
struct ByteTable {
    uint8_t of[256];
    constexpr uint8_t operator[](size_t c) const { return of[c]; }
};
constexpr ByteTable kIdentBytes = [] {
    ByteTable table{};
    for (int c = 0; c < 256; ++c) {
        if (c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) table.of[c] = 1;
        else if (c >= '0' && c <= '9') table.of[c] = 2;
    }
    return table;
}();

bool is_ascii_ident(const char* p, size_t n) {
    if (n == 0 || kIdentBytes[static_cast<unsigned char>(p[0])] != 1) return false;
    for (size_t i = 1; i < n; ++i)
        if (kIdentBytes[static_cast<unsigned char>(p[i])] == 0) return false;
    return true;
}

// Identifier texts that the compiler's lexer reads back as the same identifier.
bool lexes_as_ident(StringView text) {
    const char* p = text.data();
    size_t n = text.size();
    if (n >= 2 && p[0] == 'r' && p[1] == '#') {
        StringView name = text.substr(2);
        return is_ascii_ident(p + 2, n - 2) && name != "self" && name != "Self" && name != "super" &&
               name != "crate" && name != "_";
    }
    return is_ascii_ident(p, n);
}

// Literal texts that lex back as one literal: no sign, no other token glued on.
bool lexes_as_literal(StringView text) {
    if (text.empty()) return false;
    char c = text[0];
    if ((c >= '0' && c <= '9') || c == '"' || c == '\'') return true;
    return (c == 'b' || c == 'c' || c == 'r') && text.find_first_of("\"'") != StringView::npos;
}

// Whether leaf `e` keeps its kind, text and spacing when written as source text
// before `next` (null at the end of its group). Joint spacing survives only before
// punctuation written without a space; a lifetime's quote before its identifier.
bool leaf_lexes_back(const TokenEntry& e, const TokenBuffer& buffer, const TokenEntry* next) {
    switch (e.kind) {
        // Texts as plain views: `text_of` checks its range, a call per token at -Og.
        case TokenKind::Ident: return lexes_as_ident(StringView(buffer.text.data() + e.text_offset, e.text_len));
        case TokenKind::Literal: return lexes_as_literal(StringView(buffer.text.data() + e.text_offset, e.text_len));
        case TokenKind::Punct:
            if (e.ch == '\'')  // not before a raw identifier: `'r#a` is a raw lifetime in newer editions
                return e.spacing == Spacing::Joint && next && next->kind == TokenKind::Ident && next->span.id == 0 &&
                       !buffer.text_of(*next).starts_with("r#");
            if (e.spacing == Spacing::Alone) return true;
            if (!next || next->kind != TokenKind::Punct || next->span.id != 0 || next->ch == '\'') return false;
            return !(e.ch == '/' && (next->ch == '/' || next->ch == '*'));  // not a comment
        case TokenKind::Group: return false;
    }
    return false;
}

char open_char(Delimiter d) { return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Brace ? '{' : '['; }
char close_char(Delimiter d) { return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Brace ? '}' : ']'; }

struct Frame {
    uint32_t head;  // the group's entry, or the stream's start for the bottom frame
    uint32_t end;
    InputIndex::Owner original;  // the input group it may copy; null buffer if none
    uint32_t expected;           // the input entry its next child must copy
    bool same;
    bool source;
};

// Computes the flags of every entry in one pass, innermost groups first.
// Plain pointers and no helper calls in the loop: this runs per output entry, also in
// builds that inline little (each `operator[]`, `back()` or lambda a call).
PodVector<uint8_t> flag_buffer_entries(const TokenBuffer& buffer, uint32_t begin, uint32_t end, const InputIndex& input) {
    PodVector<uint8_t> flag_storage;
    flag_storage.resize(end - begin, 0);
    uint8_t* flags = flag_storage.data();  // entry i at flags[i - begin]
    const TokenEntry* entries = buffer.entries.data();
    PodVector<Frame> stack;
    stack.reserve(16);
    stack.push_back(Frame{begin, end, {}, 0, false, false});
    Frame* top = stack.data();
    for (uint32_t i = begin;; ++i) {
        // Pops every group that ends here (all that are open at the end) and records it in its parent.
        while ((top->end == i || i == end) && top != stack.data()) {
            Frame frame = *top;
            stack.pop_back();
            top = stack.data() + stack.size() - 1;
            const TokenEntry& e = entries[frame.head];
            bool same = frame.original.buffer && frame.same;
            flags[frame.head - begin] = uint8_t((same ? kOriginal : 0) | (frame.source ? kSource : 0));
            InputIndex::Owner owner = input.owner(e.span.id);
            top->same = top->same && same && owner.buffer == top->original.buffer && owner.index == top->expected;
            top->expected += 1 + e.extent;
            top->source = top->source && frame.source;
        }
        if (i == end) break;
        const TokenEntry& e = entries[i];
        InputIndex::Owner owner = input.owner(e.span.id);
        if (e.kind == TokenKind::Group) {
            bool copies = owner.buffer && same_group_head(e, owner.buffer->entries[owner.index]);
            // Deep nesting stays out of text: the compiler's lexer recurses on groups.
            bool source = e.span.id == 0 && e.span_open == 0 && e.span_close == 0 && e.delimiter != Delimiter::None &&
                          stack.size() <= kMaxSourceDepth;
            stack.push_back(Frame{i, i + 1 + e.extent, copies ? owner : InputIndex::Owner{}, owner.index + 1, true, source});
            top = stack.data() + stack.size() - 1;
            continue;
        }
        top->expected += 1;
        if (e.span.id == 0) {
            // Generated at the call site (most entries): no input tree's copy, maybe text.
            const TokenEntry* next = i + 1 < top->end ? &entries[i + 1] : nullptr;
            bool source = leaf_lexes_back(e, buffer, next);
            flags[i - begin] = source ? kSource : 0;
            top->same = false;
            top->source = top->source && source;
            continue;
        }
        bool same = owner.buffer && same_leaf(e, buffer, owner.buffer->entries[owner.index], *owner.buffer);
        flags[i - begin] = same ? kOriginal : 0;
        top->same = top->same && same && owner.buffer == top->original.buffer && owner.index == top->expected - 1;
        top->source = false;
    }
    return flag_storage;
}

class Writer {
public:
    // Body slots become the contents of the input group with span id `body_span`.
    Writer(const TokenBuffer& buffer, uint32_t begin, PodVector<uint8_t> flags, uint32_t body_span,
           CompactOutput& out)
        : buffer_(buffer),
          entries_(buffer.entries.data()),
          begin_(begin),
          flags_(std::move(flags)),
          flag_data_(flags_.data()),
          body_span_(body_span),
          out_(out) {}

    // Writes the siblings in [from, to) and everything inside them.
    void write(uint32_t from, uint32_t to) {
        struct Open { size_t head_record; uint32_t end; };
        PodVector<Open> open;
        open.push_back({SIZE_MAX, to});
        uint32_t i = from;
        while (true) {
            while (i == open.back().end && open.size() > 1) {
                size_t head = open.back().head_record;
                out_.records[head].count = uint32_t(out_.records.size() - head - 1);
                open.pop_back();
            }
            if (i >= to) break;
            const TokenEntry& e = entries_[i];
            uint32_t width = 1 + (e.kind == TokenKind::Group ? e.extent : 0);
            if (flag_data_[i - begin_] & kOriginal) {
                VexilTokenRecord r{};
                r.kind = VEXIL_TOKEN_ORIGINAL;
                r.span = e.span.id;
                out_.records.push_back(r);
                i += width;
                continue;
            }
            if (e.span.id == kBodySlotSpan && is_body_slot(e)) {
                VexilTokenRecord r{};
                r.kind = VEXIL_TOKEN_CONTENTS;
                r.span = body_span_;
                out_.records.push_back(r);
                ++i;
                continue;
            }
            if (uint32_t run_end = source_run(i, open.back().end); run_end != i) {
                write_source(i, run_end);
                i = run_end;
                continue;
            }
            out_.records.push_back(plain_record(e));
            if (e.kind == TokenKind::Group) open.push_back({out_.records.size() - 1, i + width});
            ++i;
        }
    }

private:
    // The end of the run of source-text siblings starting at `i` (i itself if none).
    // A run ends on no joint punctuation (the lexer would make it alone) and does not
    // start with `#` or `-`, which text could read as a shebang or front matter.
    uint32_t source_run(uint32_t i, uint32_t level_end) const {
        const TokenEntry& first = entries_[i];
        if (first.kind == TokenKind::Punct && (first.ch == '#' || first.ch == '-')) return i;
        uint32_t end = i, last_good = i;
        while (end < level_end && (flag_data_[end - begin_] & kSource)) {
            const TokenEntry& e = entries_[end];
            bool joint = e.kind == TokenKind::Punct && e.spacing == Spacing::Joint;
            end += 1 + (e.kind == TokenKind::Group ? e.extent : 0);
            if (!joint) last_good = end;
        }
        return last_good;
    }

    // Writes the trees in [from, to) as one piece of source text: sized once, then
    // written through a pointer (no per-character append).
    void write_source(uint32_t from, uint32_t to) {
        size_t start = out_.text.size();
        size_t bound = 0;  // a leaf's text and a space; a group's delimiters and a space
        for (uint32_t i = from; i < to; ++i) {
            const TokenEntry& e = entries_[i];
            bound += 3 + (e.kind == TokenKind::Ident || e.kind == TokenKind::Literal ? e.text_len : 0);
        }
        out_.text.resize(start + bound);
        char* p = out_.text.data() + start;
        closes_.clear();
        for (uint32_t i = from; i < to; ++i) {
            while (!closes_.empty() && closes_.back().end == i) {
                *p++ = closes_.back().ch;
                *p++ = ' ';
                closes_.pop_back();
            }
            const TokenEntry& e = entries_[i];
            switch (e.kind) {
                case TokenKind::Group:
                    *p++ = open_char(e.delimiter);
                    closes_.push_back({i + 1 + e.extent, close_char(e.delimiter)});
                    continue;
                case TokenKind::Punct:
                    *p++ = e.ch;
                    if (e.spacing == Spacing::Joint) continue;
                    break;
                default:
                    std::memcpy(p, buffer_.text.data() + e.text_offset, e.text_len);
                    p += e.text_len;
                    break;
            }
            *p++ = ' ';
        }
        for (; !closes_.empty(); closes_.pop_back()) {
            *p++ = closes_.back().ch;
            *p++ = ' ';
        }
        out_.text.resize(size_t(p - out_.text.data()));
        VexilTokenRecord r{};
        r.kind = VEXIL_TOKEN_SOURCE;
        r.text_offset = uint32_t(start);
        r.text_len = uint32_t(out_.text.size() - start);
        out_.records.push_back(r);
    }

    VexilTokenRecord plain_record(const TokenEntry& e) {
        VexilTokenRecord r{};
        r.span = e.span.id;
        switch (e.kind) {
            case TokenKind::Group:
                r.kind = VEXIL_TOKEN_GROUP;
                r.delimiter = delimiter_code(e.delimiter);
                r.span_open = e.span_open;
                r.span_close = e.span_close;
                break;
            case TokenKind::Punct:
                r.kind = VEXIL_TOKEN_PUNCT;
                r.ch = static_cast<uint8_t>(e.ch);
                r.spacing = e.spacing == Spacing::Joint ? VEXIL_SPACING_JOINT : VEXIL_SPACING_ALONE;
                break;
            default:
                r.kind = e.kind == TokenKind::Ident ? VEXIL_TOKEN_IDENT : VEXIL_TOKEN_LITERAL;
                r.text_offset = uint32_t(out_.text.size());
                r.text_len = e.text_len;
                out_.text += buffer_.text_of(e);
                break;
        }
        return r;
    }

    const TokenBuffer& buffer_;
    const TokenEntry* entries_;
    uint32_t begin_;
    PodVector<uint8_t> flags_;
    const uint8_t* flag_data_;  // entry i's flags at flag_data_[i - begin_]
    uint32_t body_span_;
    CompactOutput& out_;
    // The groups open in the source text being written: where each ends, its closing.
    struct Close {
        uint32_t end;
        char ch;
    };
    PodVector<Close> closes_;
};

}  // namespace

CompactOutput write_compact(const TokenStream& stream, const InputIndex& input, const TokenTree& body) {
    if (body.valid()) {
        // The plug-in finds the group by its span: the index must name that very group.
        InputIndex::Owner owner = input.owner(body.span().id);
        bool known = body.is_group() && owner.buffer == body.buffer().get() && owner.index == body.index();
        if (!known) return write_compact(fill_body_slot(stream, body.is_group() ? body.contents() : TokenStream()), input);
    }
    CompactOutput out;
    uint32_t begin = stream.begin_index(), end = stream.end_index();
    if (begin == end) return out;
    const TokenBuffer& buffer = *stream.buffer().get();
    // At most one record per entry. Text: the tokens' texts, which lie in the buffer's
    // (rarely shared by two tokens, when the string only grows), and three more bytes
    // per entry (a space after each token, both delimiters and a space for a group):
    // reserved once, without a pass that adds up the texts.
    out.records.reserve(end - begin);
    out.text.reserve(buffer.text.size() + 3 * size_t(end - begin));
    Writer writer(buffer, begin, flag_buffer_entries(buffer, begin, end, input), body.valid() ? body.span().id : 0, out);
    writer.write(begin, end);
    return out;
}

PodVector<uint8_t> flag_entries(const TokenStream& stream, const InputIndex& input) {
    if (stream.empty()) return {};
    return flag_buffer_entries(*stream.buffer().get(), stream.begin_index(), stream.end_index(), input);
}

}  // namespace vexil::ffi
