#include "render.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/keywords.h"
#include "tokens/literal.h"

namespace vexil::tool {

namespace {

enum class PieceKind : uint8_t { Ident, Punct, Literal, Open, Close };

// A token in reading order; a visible group is an Open and a Close piece. Groups
// without delimiters are transparent.
struct Piece {
    PieceKind kind;
    std::string_view text;  // identifiers and literals
    char ch;                // punctuation, or the delimiter
    Spacing spacing;
    bool in_block;          // directly inside braces or at the top: statements and items
    bool empty_group;       // an Open or Close of a group with nothing inside
    Span span;
    uint32_t open_piece = 0;  // a Close: the index of its Open
};

char open_char(Delimiter d) { return d == Delimiter::Parenthesis ? '(' : d == Delimiter::Bracket ? '[' : '{'; }
char close_char(Delimiter d) { return d == Delimiter::Parenthesis ? ')' : d == Delimiter::Bracket ? ']' : '}'; }

// Walks the stream's flat entries: a group's contents follow it in its buffer, so one
// loop with a stack of pending closes covers any depth.
std::vector<Piece> pieces_of(const TokenStream& stream) {
    std::vector<Piece> out;
    if (stream.empty()) return out;
    struct Pending {
        uint32_t end;
        TokenTree group;
        bool outer_block;  // `in_block` for the pieces after the group
        uint32_t open_piece;
    };
    std::vector<Pending> pending;
    bool in_block = true;
    for (uint32_t i = stream.begin_index();;) {
        while (!pending.empty() && pending.back().end == i) {
            const TokenTree& group = pending.back().group;
            in_block = pending.back().outer_block;
            if (group.delimiter() != Delimiter::None)
                out.push_back({PieceKind::Close, {}, close_char(group.delimiter()), Spacing::Alone, in_block,
                               group.entry().extent == 0, group.span_close(), pending.back().open_piece});
            pending.pop_back();
        }
        if (i >= stream.end_index()) break;
        TokenTree t(stream.buffer(), i);
        switch (t.kind()) {
            case TokenKind::Group:
                pending.push_back({i + 1 + t.entry().extent, t, in_block, uint32_t(out.size())});
                if (t.delimiter() != Delimiter::None)
                    out.push_back({PieceKind::Open, {}, open_char(t.delimiter()), Spacing::Alone, in_block,
                                   t.entry().extent == 0, t.span_open()});
                if (t.delimiter() != Delimiter::None) in_block = t.delimiter() == Delimiter::Brace;
                break;
            case TokenKind::Ident: out.push_back({PieceKind::Ident, std::string_view(t.text()), 0, Spacing::Alone, in_block, false, t.span()}); break;
            case TokenKind::Punct: out.push_back({PieceKind::Punct, {}, t.ch(), t.spacing(), in_block, false, t.span()}); break;
            case TokenKind::Literal: out.push_back({PieceKind::Literal, std::string_view(t.text()), 0, Spacing::Alone, in_block, false, t.span()}); break;
        }
        ++i;
    }
    return out;
}

bool is_keyword(std::string_view s) { return prints_as_keyword(StringView(s.data(), s.size())); }

bool is_punct(const Piece* p, char c) { return p && p->kind == PieceKind::Punct && p->ch == c; }
bool is_ident(const Piece* p, std::string_view text) { return p && p->kind == PieceKind::Ident && p->text == text; }
bool is_name(const Piece* p) { return p && p->kind == PieceKind::Ident && !is_keyword(p->text); }

// Angle brackets that read as generics (`Vec<T>`, `f::<T>`, `fn f<T>`), found in one
// pass before writing: they are glued to what they enclose.
enum class AngleRole : uint8_t { None, OpensGenerics, ClosesGenerics };

bool opens_generics(const std::vector<Piece>& pieces, size_t k) {
    if (!is_punct(&pieces[k], '<') || k == 0) return false;
    const Piece& p = pieces[k - 1];
    if (is_punct(&p, ':') && k >= 2 && is_punct(&pieces[k - 2], ':')) return true;  // `::<`
    if (p.kind != PieceKind::Ident) return false;
    if (p.text == "impl" || (!p.text.empty() && p.text[0] >= 'A' && p.text[0] <= 'Z')) return true;
    const Piece* before = k >= 2 ? &pieces[k - 2] : nullptr;
    return is_ident(before, "fn") || is_ident(before, "struct") || is_ident(before, "enum") ||
           is_ident(before, "trait") || is_ident(before, "type") || is_ident(before, "union");
}

std::vector<AngleRole> angle_roles(const std::vector<Piece>& pieces) {
    std::vector<AngleRole> roles(pieces.size(), AngleRole::None);
    std::vector<int> depth{0};  // open generics per group
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        if (p.kind == PieceKind::Open) {
            depth.push_back(0);
        } else if (p.kind == PieceKind::Close) {
            if (depth.size() > 1) depth.pop_back();
        } else if (opens_generics(pieces, k)) {
            roles[k] = AngleRole::OpensGenerics;
            ++depth.back();
        } else if (is_punct(&p, '>') && depth.back() > 0) {
            const Piece* before = k > 0 ? &pieces[k - 1] : nullptr;
            bool arrow = (is_punct(before, '-') || is_punct(before, '=')) && before->spacing == Spacing::Joint;
            if (!arrow) {
                roles[k] = AngleRole::ClosesGenerics;
                --depth.back();
            }
        }
    }
    return roles;
}

class SourceWriter {
public:
    explicit SourceWriter(std::vector<Piece> pieces) : pieces_(std::move(pieces)), roles_(angle_roles(pieces_)) {}

    std::string run() {
        for (k_ = 0; k_ < pieces_.size(); ++k_) {
            const Piece& piece = pieces_[k_];
            if (piece.kind == PieceKind::Close && !piece.empty_group && piece.ch == '}') {
                if (indent_ > 0) --indent_;
                new_line();
            }
            separate(piece);
            if (piece.kind == PieceKind::Ident || piece.kind == PieceKind::Literal) out_.append(piece.text);
            else out_.push_back(piece.ch);
            after(piece);
        }
        if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
        return std::move(out_);
    }

private:
    const Piece* at(size_t k) const { return k < pieces_.size() ? &pieces_[k] : nullptr; }
    const Piece* prev(size_t back = 1) const { return k_ >= back ? &pieces_[k_ - back] : nullptr; }

    void new_line() {
        if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
        line_start_ = true;
    }

    // A prefix operator: one that follows nothing, an opening delimiter, an operator
    // or a keyword.
    bool is_prefix_operator(size_t k) const {
        const Piece& p = pieces_[k];
        static constexpr std::string_view prefixes = "&*-!%?";  // `%` and `?` prefix field values
        if (p.kind != PieceKind::Punct || prefixes.find(p.ch) == std::string_view::npos) return false;
        const Piece* before = k > 0 ? &pieces_[k - 1] : nullptr;
        return !before || before->kind == PieceKind::Open || before->kind == PieceKind::Punct ||
               (before->kind == PieceKind::Ident && is_keyword(before->text));
    }

    bool starts_lifetime(size_t k) const {
        return is_punct(&pieces_[k], '\'') && pieces_[k].spacing == Spacing::Joint && at(k + 1) &&
               at(k + 1)->kind == PieceKind::Ident;
    }

    // The second colon of `::`.
    bool ends_path_separator(size_t k) const {
        return k > 0 && is_punct(&pieces_[k], ':') && is_punct(&pieces_[k - 1], ':') && pieces_[k - 1].spacing == Spacing::Joint;
    }

    bool needs_space(const Piece& next) const {
        const Piece* p = prev();
        if (!p) return false;
        if (p->kind == PieceKind::Punct) {
            if (p->spacing == Spacing::Joint) {
                // Gluing `/` to `/` or `*` would open a comment.
                return p->ch == '/' && (is_punct(&next, '/') || is_punct(&next, '*'));
            }
            // Keeps it alone when lexed again. A lifetime cannot make it joint: `&'a`, `<'a>`.
            if (next.kind == PieceKind::Punct) return !(starts_lifetime(k_) && (p->ch == '&' || p->ch == '<'));
        }
        if (p->kind == PieceKind::Literal && !p->text.empty()) {
            // `1 .` must not become the float `1.`, `1. .` the range `1..`, nor `1. x` a call.
            if (p->text.back() == '.' && (is_punct(&next, '.') || next.kind == PieceKind::Ident)) return true;
            if (is_punct(&next, '.') && literal_form(p->text) == LiteralForm::Integer && literal_suffix(p->text).empty())
                return next.spacing == Spacing::Alone && !(at(k_ + 1) && at(k_ + 1)->kind == PieceKind::Ident);
        }
        if (next.kind == PieceKind::Close) return next.ch == '}' && !next.empty_group;
        if (p->kind == PieceKind::Open) return p->ch == '{';
        if (next.kind == PieceKind::Punct) {
            switch (next.ch) {
                case ',': case ';': case '.': case '?': return false;
                case ':':
                    // `x: T` and `a::b`, but `return ::x`.
                    if (next.spacing == Spacing::Joint && is_punct(at(k_ + 1), ':'))
                        return !(p->kind == PieceKind::Close || is_name(p) || roles_[k_ - 1] == AngleRole::ClosesGenerics);
                    return false;
                case '!': return !is_name(p);
                case '<': return roles_[k_] != AngleRole::OpensGenerics;
                case '>': return roles_[k_] != AngleRole::ClosesGenerics;
                default: break;
            }
        }
        if (p->kind == PieceKind::Punct) {
            if (ends_path_separator(k_ - 1) || p->ch == '.' || p->ch == '$' || p->ch == '#' || p->ch == '\'') return false;
            if (roles_[k_ - 1] == AngleRole::OpensGenerics) return false;
            if (is_prefix_operator(k_ - 1)) {
                // `!x`, `&mut x`, `-1`, `= %x`, but `macro_rules! m`.
                return p->ch == '!' && is_name(prev(2)) && next.kind == PieceKind::Ident;
            }
        }
        if (next.kind == PieceKind::Open && next.ch != '{') {
            // Calls, indexing, macro calls, attributes: `f(x)`, `a[0]`, `m!(x)`, `#[a]`.
            if (p->kind == PieceKind::Close || is_name(p) || is_ident(p, "self") || is_ident(p, "Self")) return false;
            if (is_punct(p, '!') || is_punct(p, '#') || roles_[k_ - 1] == AngleRole::ClosesGenerics) return false;
        }
        return true;
    }

    void separate(const Piece& next) {
        if (line_start_) {
            // Capped, so that the output stays linear in the input however deep it nests.
            out_.append(size_t(std::min(indent_, max_indent)) * 4, ' ');
            line_start_ = false;
            return;
        }
        if (needs_space(next)) out_.push_back(' ');
    }

    // Line breaks: after `{`, statements, items and attributes.
    void after(const Piece& piece) {
        const Piece* next = at(k_ + 1);
        if (piece.kind == PieceKind::Open && piece.ch == '{' && !piece.empty_group) {
            ++indent_;
            new_line();
        } else if (piece.in_block && is_punct(&piece, ';') && piece.spacing == Spacing::Alone) {
            new_line();
        } else if (piece.in_block && piece.kind == PieceKind::Close && piece.ch == '}' && next) {
            bool continues = is_ident(next, "else") || is_ident(next, "as") || is_punct(next, ',') || is_punct(next, ';') ||
                             is_punct(next, '.') || is_punct(next, '?') || next->kind == PieceKind::Close;
            if (!continues) new_line();
        } else if (piece.in_block && piece.kind == PieceKind::Close && piece.ch == ']' && closes_attribute()) {
            new_line();
        }
    }

    // Whether the `]` just written closes `#[...]` or `#![...]`.
    bool closes_attribute() const {
        size_t k = pieces_[k_].open_piece;
        const Piece* before = k > 0 ? &pieces_[k - 1] : nullptr;
        return is_punct(before, '#') || (is_punct(before, '!') && k > 1 && is_punct(&pieces_[k - 2], '#'));
    }

    static constexpr int max_indent = 16;

    std::vector<Piece> pieces_;
    std::vector<AngleRole> roles_;
    size_t k_ = 0;
    std::string out_;
    int indent_ = 0;
    bool line_start_ = true;
};

std::string shown_position(const SpanTable& spans, Span span, uint32_t main_file) {
    if (span.is_call_site()) return "call-site";
    const SourceLocation* l = spans.location(span);
    if (!l) return "unknown";
    std::string position = std::to_string(l->line) + ":" + std::to_string(l->column) + "-" + std::to_string(l->end_line) +
                           ":" + std::to_string(l->end_column);
    if (l->file != main_file) return std::string(spans.file_name(l->file)) + ":" + position;
    return position;
}

}  // namespace

std::string render_source(const TokenStream& stream) { return SourceWriter(pieces_of(stream)).run(); }

std::string render_spans(const TokenStream& stream, const SpanTable& spans, uint32_t main_file) {
    std::string out;
    for (const Piece& piece : pieces_of(stream)) {
        if (piece.kind == PieceKind::Ident || piece.kind == PieceKind::Literal) {
            for (char c : piece.text) {
                if (c == '\n') out += "\\n";
                else out.push_back(c);
            }
        } else {
            out.push_back(piece.ch);
        }
        out += "  ";
        out += shown_position(spans, piece.span, main_file);
        out.push_back('\n');
    }
    return out;
}

}  // namespace vexil::tool
