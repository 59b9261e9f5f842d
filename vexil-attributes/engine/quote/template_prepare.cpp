// Template preparation: the template text is lexed as Rust source by the real lexer,
// then its tokens become the steps of a Program, as a quoting macro reads its input
// tokens: `#name` a slot, `#( ... ) sep *` a repetition, `##` a literal `#`, `#[` and
// `#!` a `#` that starts an attribute.

#include "quote/quote.h"
#include "tokens/lexer.h"
#include "tokens/pod_vector.h"
#include "tokens/short_lists.h"
#include "tokens/text.h"

namespace vexil::quote_detail {

namespace {

// The lexer skips a shebang line at the start of a file and a byte order mark; the
// template text is lexed after a newline so that it never starts a file.
constexpr StringView lead = "\n";

// "template LINE:COLUMN: message", at a byte offset of the lexed text.
SyntaxError template_error(StringView source, size_t offset, StringView message) {
    size_t line = 1, column = 1;
    for (size_t i = lead.size(); i < offset && i < source.size(); ++i) {
        if (source[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(source[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
    return SyntaxError(Span::call_site(),
                       concat(concat("template ", decimal(line), ":", decimal(column)), ": ", message));
}

size_t offset_of(const SpanTable& spans, Span span) {
    const SourceLocation* location = spans.location(span);
    return location ? location->lo : lead.size();
}

class Preparer {
public:
    Preparer(StringView source, const TokenStream& tokens, const SpanTable& spans)
        : source_(source), buffer_(tokens.buffer().get()), spans_(spans), begin_(tokens.begin_index()),
          end_(tokens.end_index()) {}

    Result<Program> run() {
        VX_CHECK(check_no_comments());
        uint32_t i = begin_;
        for (;;) {
            while (!open_.empty() && i == open_.back().end) {
                VX_TRY(i, close(i));
            }
            if (i >= end_) break;
            VX_TRY(i, step(i));
        }
        return std::move(program_);
    }

private:
    struct OpenGroup {
        uint32_t end;  // entry index just past the group's contents
        uint32_t op;   // its Open or Repeat step
        bool repetition;
        Span hash;     // the `#` of a repetition
    };

    SyntaxError fail_at(size_t offset, StringView message) const { return template_error(source_, offset, message); }
    SyntaxError fail_at(Span span, StringView message) const { return fail_at(offset_of(spans_, span), message); }
    const TokenEntry& entry(uint32_t i) const { return buffer_->entries[i]; }
    uint32_t level_end() const { return open_.empty() ? end_ : open_.back().end; }
    uint32_t here() const { return uint32_t(program_.ops.size()); }

    // The lexer drops comments; a template must not hold any (a doc comment would
    // come out as an attribute). Whatever lies between two tokens but whitespace is one.
    Status check_no_comments() const {
        struct Range {
            size_t lo, hi;
        };
        PodVector<Range> ranges;
        auto add = [&](Span span) {
            if (const SourceLocation* l = spans_.location(span)) ranges.push_back({l->lo, l->hi});
        };
        for (uint32_t i = begin_; i < end_; ++i) {
            const TokenEntry& e = entry(i);
            if (e.kind == TokenKind::Group) {
                add(Span{e.span_open});
                add(Span{e.span_close});
            } else {
                add(e.span);
            }
        }
        // The ranges come in source order but for each closing delimiter, which comes
        // right after its opening one and moves past the whole group once sorted.
        auto before = [](Range a, Range b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; };
        stable_sort(ranges.begin(), ranges.end(), before);
        size_t covered = 0;
        auto gap_comment = [&](size_t to) { return source_.substr(covered, to - covered).find('/'); };
        for (auto [lo, hi] : ranges) {
            if (lo > covered)
                if (size_t slash = gap_comment(lo); slash != StringView::npos)
                    return fail_at(covered + slash, "comments are not allowed in a template");
            StringView start = source_.substr(lo, 2);
            if (start == "//" || start == "/*") return fail_at(lo, "comments are not allowed in a template");
            if (hi > covered) covered = hi;
        }
        if (size_t slash = gap_comment(source_.size()); slash != StringView::npos)
            return fail_at(covered + slash, "comments are not allowed in a template");
        return success();
    }

    void push_text_op(OpKind kind, StringView text) {
        Op op{kind, Delimiter::None, Spacing::Alone, 0};
        op.a = uint32_t(program_.text.size());
        op.b = uint32_t(text.size());
        program_.text.append(text);
        program_.ops.push_back(op);
    }

    void push_punct(char ch, Spacing spacing) { program_.ops.push_back(Op{OpKind::Punct, Delimiter::None, spacing, ch}); }

    // The lexer made the punctuation before a `#` joint, but that `#` starts a slot or
    // a repetition and is not output: what follows is interpolated, so it stays alone.
    void end_punct_run() {
        if (!program_.ops.empty() && program_.ops.back().kind == OpKind::Punct) program_.ops.back().spacing = Spacing::Alone;
    }

    Result<uint32_t> step(uint32_t i) {
        const TokenEntry& e = entry(i);
        switch (e.kind) {
            case TokenKind::Ident: push_text_op(OpKind::Ident, buffer_->text_of(e)); break;
            case TokenKind::Literal: push_text_op(OpKind::Literal, buffer_->text_of(e)); break;
            case TokenKind::Group:
                open_.push_back({i + 1 + e.extent, here(), false, Span{}});
                program_.ops.push_back(Op{OpKind::Open, e.delimiter, Spacing::Alone, 0});
                break;
            case TokenKind::Punct:
                if (e.ch == '#') return hash(i);
                push_punct(e.ch, e.spacing);
                break;
        }
        return i + 1;
    }

    // A `#` at entry `i` and what it introduces.
    Result<uint32_t> hash(uint32_t i) {
        const TokenEntry& e = entry(i);
        uint32_t next = i + 1;
        const TokenEntry* n = next < level_end() ? &entry(next) : nullptr;
        if (n && n->kind == TokenKind::Punct && n->ch == '#') {
            push_punct('#', n->spacing);
            return next + 1;
        }
        if (n && ((n->kind == TokenKind::Punct && n->ch == '!') || (n->kind == TokenKind::Group && n->delimiter == Delimiter::Bracket))) {
            push_punct('#', e.spacing);
            return next;
        }
        if (n && n->kind == TokenKind::Group && n->delimiter == Delimiter::Parenthesis) {
            end_punct_run();
            open_repetition(*n, next, e.span);
            return next + 1;
        }
        if (n && n->kind == TokenKind::Ident) {
            end_punct_run();
            interpolate(buffer_->text_of(*n));
            return next + 1;
        }
        return fail_at(e.span, "expected a placeholder name, `(`, `[`, `!` or `#` after `#`");
    }

    void interpolate(StringView name) {
        auto& names = program_.names;
        uint32_t slot = 0;
        while (slot < names.size() && names[slot] != name) ++slot;
        if (slot == names.size()) names.emplace_back(name);
        Op op{OpKind::Interpolate, Delimiter::None, Spacing::Alone, 0};
        op.a = slot;
        program_.ops.push_back(op);
        for (const OpenGroup& g : open_) {
            if (!g.repetition) continue;
            auto& slots = program_.repetitions[program_.ops[g.op].b].slots;
            bool listed = false;
            for (uint32_t s : slots) listed = listed || s == slot;
            if (!listed) slots.push_back(slot);
        }
    }

    void open_repetition(const TokenEntry& group, uint32_t at, Span hash) {
        open_.push_back({at + 1 + group.extent, here(), true, hash});
        Op op{OpKind::Repeat, Delimiter::Parenthesis, Spacing::Alone, 0};
        op.b = uint32_t(program_.repetitions.size());
        program_.repetitions.emplace_back();
        program_.ops.push_back(op);
    }

    // At the entry just past the innermost open group; for a repetition, reads the
    // separator punctuation and the `*` that follow it.
    Result<uint32_t> close(uint32_t i) {
        OpenGroup g = open_.back();
        open_.pop_back();
        if (!g.repetition) {
            program_.ops.push_back(Op{OpKind::Close, Delimiter::None, Spacing::Alone, 0});
            return i;
        }
        uint32_t limit = level_end();
        String separator;
        while (i < limit && entry(i).kind == TokenKind::Punct && entry(i).ch != '*') separator.push_back(entry(i++).ch);
        if (i >= limit || entry(i).kind != TokenKind::Punct)
            return fail_at(g.hash, "expected `*` after the repetition `#( ... )`");
        Repetition& rep = program_.repetitions[program_.ops[g.op].b];
        if (rep.slots.empty()) return fail_at(g.hash, "repetition without a placeholder to repeat over");
        rep.separator = std::move(separator);
        Op end{OpKind::RepeatEnd, Delimiter::None, Spacing::Alone, 0};
        end.a = g.op;
        program_.ops[g.op].a = here();
        program_.ops.push_back(end);
        return i + 1;
    }

    StringView source_;
    const TokenBuffer* buffer_;  // null for a template without tokens
    const SpanTable& spans_;
    uint32_t begin_, end_;
    PodVector<OpenGroup> open_;
    Program program_;
};

}  // namespace

Result<Program> prepare_template(StringView text) {
    String source(lead);
    source.append(text);
    SpanTable spans;
    Result<TokenStream> tokens = lex(source, "template", spans);
    if (!tokens.ok())
        return template_error(source, offset_of(spans, tokens.error().first_span()), tokens.error().first_text());
    return Preparer(source, *tokens, spans).run();
}

}  // namespace vexil::quote_detail
