// Token streams as Rust source: one walk into pieces, one spacing rule, one layout.
// Part of the tool's engine only (tool_sources.txt).
#include "tokens/source_printer.h"

#include <algorithm>
#include <utility>

#include "tokens/keywords.h"
#include "tokens/literal.h"

namespace vexil {

namespace {

std::string_view open_text(Delimiter d, InvisibleGroups invisible) {
    switch (d) {
        case Delimiter::Parenthesis: return "(";
        case Delimiter::Brace: return "{";
        case Delimiter::Bracket: return "[";
        case Delimiter::None: return invisible == InvisibleGroups::Marked ? "«" : "";
    }
    return "";
}
std::string_view close_text(Delimiter d, InvisibleGroups invisible) {
    switch (d) {
        case Delimiter::Parenthesis: return ")";
        case Delimiter::Brace: return "}";
        case Delimiter::Bracket: return "]";
        case Delimiter::None: return invisible == InvisibleGroups::Marked ? "»" : "";
    }
    return "";
}
char ascii(std::string_view delimiter) { return delimiter.size() == 1 ? delimiter[0] : 0; }

// A brace group longer than this on one line (as `to_string` writes its contents)
// takes lines of its own.
constexpr size_t inline_braces_width = 60;

// Whether the contents of the group at `group` (an entry index) are longer than
// `inline_braces_width` as `to_string` writes them: one space between tokens, none
// after a joint punctuation nor inside an empty group. Stops as soon as they are, so
// that every group costs a bounded walk however deep the stream nests.
bool is_long(const TokenStream& stream, uint32_t group) {
    TokenTree g(stream.buffer(), group);
    uint32_t end = group + 1 + g.entry().extent;
    std::vector<std::pair<uint32_t, char>> closes;  // (end entry, delimiter)
    size_t width = 0;
    bool glue = true, wrote_since_open = false;
    auto token = [&](size_t size) {
        width += size + (glue ? 0 : 1);
        glue = false;
        wrote_since_open = true;
    };
    for (uint32_t i = group + 1; i <= end && width <= inline_braces_width;) {
        while (!closes.empty() && closes.back().first == i) {
            if (closes.back().second) {
                width += wrote_since_open ? 2 : 1;
                glue = false;
                wrote_since_open = true;
            }
            closes.pop_back();
        }
        if (i == end) break;
        TokenTree t(stream.buffer(), i);
        if (t.kind() == TokenKind::Group) {
            char c = ascii(close_text(t.delimiter(), InvisibleGroups::Transparent));
            if (c) {
                token(1);
                wrote_since_open = false;
            }
            closes.emplace_back(i + 1 + t.entry().extent, c);
        } else if (t.kind() == TokenKind::Punct) {
            token(1);
            glue = t.spacing() == Spacing::Joint;
        } else {
            token(t.text().size());
        }
        ++i;
    }
    return width > inline_braces_width;
}

bool is_keyword(std::string_view s) { return prints_as_keyword(StringView(s.data(), s.size())); }

bool is_punct(const SourcePiece* p, char c) { return p && p->kind == PieceKind::Punct && p->ch == c; }
bool is_ident(const SourcePiece* p, std::string_view text) { return p && p->kind == PieceKind::Ident && p->text == text; }
bool is_name(const SourcePiece* p) { return p && p->kind == PieceKind::Ident && !is_keyword(p->text); }

// Angle brackets that read as generics (`Vec<T>`, `f::<T>`, `fn f<T>`), found in one
// pass before writing: they are glued to what they enclose.
// `InGenerics` marks the other pieces between them, where a `,` ends no field.
enum class AngleRole : uint8_t { None, OpensGenerics, ClosesGenerics, InGenerics };

bool opens_generics(const std::vector<SourcePiece>& pieces, size_t k) {
    if (!is_punct(&pieces[k], '<') || k == 0) return false;
    const SourcePiece& p = pieces[k - 1];
    if (is_punct(&p, ':') && k >= 2 && is_punct(&pieces[k - 2], ':')) return true;  // `::<`
    if (p.kind != PieceKind::Ident) return false;
    if (p.text == "impl" || (!p.text.empty() && p.text[0] >= 'A' && p.text[0] <= 'Z')) return true;
    const SourcePiece* before = k >= 2 ? &pieces[k - 2] : nullptr;
    return is_ident(before, "fn") || is_ident(before, "struct") || is_ident(before, "enum") ||
           is_ident(before, "trait") || is_ident(before, "type") || is_ident(before, "union");
}

std::vector<AngleRole> angle_roles(const std::vector<SourcePiece>& pieces) {
    std::vector<AngleRole> roles(pieces.size(), AngleRole::None);
    std::vector<int> depth{0};  // open generics per group
    for (size_t k = 0; k < pieces.size(); ++k) {
        const SourcePiece& p = pieces[k];
        if (p.kind == PieceKind::Open) {
            depth.push_back(0);
        } else if (p.kind == PieceKind::Close) {
            if (depth.size() > 1) depth.pop_back();
        } else if (opens_generics(pieces, k)) {
            roles[k] = AngleRole::OpensGenerics;
            ++depth.back();
        } else if (is_punct(&p, '>') && depth.back() > 0) {
            const SourcePiece* before = k > 0 ? &pieces[k - 1] : nullptr;
            bool arrow = (is_punct(before, '-') || is_punct(before, '=')) && before->spacing == Spacing::Joint;
            if (!arrow) {
                roles[k] = AngleRole::ClosesGenerics;
                --depth.back();
            }
        }
        if (roles[k] == AngleRole::None && depth.back() > 0 && p.kind != PieceKind::Open) roles[k] = AngleRole::InGenerics;
    }
    return roles;
}

enum class Lines : uint8_t { PerStatement, One };

class SourceWriter {
public:
    SourceWriter(const std::vector<SourcePiece>& pieces, Lines lines)
        : pieces_(pieces), roles_(angle_roles(pieces_)), lines_(lines) {}

    std::string run() {
        for (k_ = 0; k_ < pieces_.size(); ++k_) {
            const SourcePiece& piece = pieces_[k_];
            if (piece.kind == PieceKind::Close && piece.breaks_lines) {
                if (indent_ > 0) --indent_;
                new_line();
            }
            separate(piece);
            if (piece.kind == PieceKind::Punct) out_.push_back(piece.ch);
            else out_.append(piece.text);
            after(piece);
        }
        return std::move(out_);
    }

private:
    const SourcePiece* at(size_t k) const { return k < pieces_.size() ? &pieces_[k] : nullptr; }
    const SourcePiece* prev(size_t back = 1) const { return k_ >= back ? &pieces_[k_ - back] : nullptr; }

    void new_line() {
        if (lines_ == Lines::One) return;
        if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
        line_start_ = true;
    }

    // A prefix operator: one that follows nothing, an opening delimiter, an operator
    // or a keyword.
    bool is_prefix_operator(size_t k) const {
        const SourcePiece& p = pieces_[k];
        static constexpr std::string_view prefixes = "&*-!%?";  // `%` and `?` prefix field values
        if (p.kind != PieceKind::Punct || prefixes.find(p.ch) == std::string_view::npos) return false;
        const SourcePiece* before = k > 0 ? &pieces_[k - 1] : nullptr;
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

    bool needs_space(const SourcePiece& next) const {
        const SourcePiece* p = prev();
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
        if (p->kind == PieceKind::Open) return p->ch == '{' && !p->empty_group;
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
        // A marked invisible group is spaced as its first token would be.
        if (next.kind == PieceKind::Open && next.ch != '{' && next.ch != 0) {
            // Calls, indexing, macro calls, attributes: `f(x)`, `a[0]`, `m!(x)`, `#[a]`.
            if (p->kind == PieceKind::Close || is_name(p) || is_ident(p, "self") || is_ident(p, "Self")) return false;
            if (is_punct(p, '!') || is_punct(p, '#') || roles_[k_ - 1] == AngleRole::ClosesGenerics) return false;
        }
        return true;
    }

    void separate(const SourcePiece& next) {
        if (line_start_) {
            // Capped, so that the output stays linear in the input however deep it nests.
            out_.append(size_t(std::min(indent_, max_indent)) * 4, ' ');
            line_start_ = false;
            return;
        }
        if (needs_space(next)) out_.push_back(' ');
    }

    // Line breaks: inside a brace group that breaks lines, and after a statement, an
    // item, an attribute, a match arm or a field written directly in one.
    void after(const SourcePiece& piece) {
        if (piece.kind == PieceKind::Open && piece.breaks_lines) {
            ++indent_;
            new_line();
            return;
        }
        if (!piece.in_block) return;
        const SourcePiece* next = at(k_ + 1);
        bool ends_field = is_punct(&piece, ',') && roles_[k_] != AngleRole::InGenerics;  // not `Result<T, E>`
        if ((is_punct(&piece, ';') || ends_field) && piece.spacing == Spacing::Alone) {
            new_line();
        } else if (piece.kind == PieceKind::Close && piece.ch == ']' && closes_attribute()) {
            new_line();
        } else if (piece.kind == PieceKind::Close && piece.ch == '}' && (piece.breaks_lines || piece.empty_group) && next) {
            // A block ends its line unless the expression or statement goes on.
            bool goes_on = is_ident(next, "else") || is_ident(next, "as") || is_punct(next, ',') || is_punct(next, ';') ||
                           is_punct(next, '.') || is_punct(next, '?') || is_punct(next, '=') || next->kind == PieceKind::Close;
            if (!goes_on) new_line();
        }
    }

    // Whether the `]` just written closes `#[...]` or `#![...]`.
    bool closes_attribute() const {
        size_t k = pieces_[k_].open_piece;
        const SourcePiece* before = k > 0 ? &pieces_[k - 1] : nullptr;
        return is_punct(before, '#') || (is_punct(before, '!') && k > 1 && is_punct(&pieces_[k - 2], '#'));
    }

    static constexpr int max_indent = 16;

    const std::vector<SourcePiece>& pieces_;
    std::vector<AngleRole> roles_;
    Lines lines_;
    size_t k_ = 0;
    std::string out_;
    int indent_ = 0;
    bool line_start_ = false;
};

}  // namespace

// Walks the stream's flat entries: a group's contents follow it in its buffer, so one
// loop with a stack of pending closes covers any depth.
std::vector<SourcePiece> source_pieces(const TokenStream& stream, InvisibleGroups invisible) {
    std::vector<SourcePiece> out;
    if (stream.empty()) return out;
    // `;` tokens before each entry, so that whether a group holds one is a subtraction.
    uint32_t first = stream.begin_index();
    std::vector<uint32_t> semicolons_before(stream.end_index() - first + 1, 0);
    for (uint32_t i = first; i < stream.end_index(); ++i) {
        TokenTree t(stream.buffer(), i);
        semicolons_before[i - first + 1] = semicolons_before[i - first] + (t.kind() == TokenKind::Punct && t.ch() == ';');
    }
    struct Pending {
        uint32_t end;
        TokenTree group;
        bool outer_block;  // `in_block` for the pieces after the group
        uint32_t open_piece;
        bool breaks_lines;
    };
    std::vector<Pending> pending;
    bool in_block = true;
    for (uint32_t i = first;;) {
        while (!pending.empty() && pending.back().end == i) {
            const Pending& done = pending.back();
            in_block = done.outer_block;
            std::string_view text = close_text(done.group.delimiter(), invisible);
            if (!text.empty())
                out.push_back({PieceKind::Close, text, ascii(text), Spacing::Alone, in_block, done.group.entry().extent == 0,
                               done.breaks_lines, done.group.span_close(), done.open_piece});
            pending.pop_back();
        }
        if (i >= stream.end_index()) break;
        TokenTree t(stream.buffer(), i);
        switch (t.kind()) {
            case TokenKind::Group: {
                uint32_t end = i + 1 + t.entry().extent;
                // A brace group takes lines of its own when it holds a statement (a `;`
                // anywhere inside) or is long; short ones (`{ true }`, `{ x, y: py }`) stay inline.
                bool breaks = t.delimiter() == Delimiter::Brace && t.entry().extent > 0 &&
                              (semicolons_before[end - first] > semicolons_before[i + 1 - first] || is_long(stream, i));
                pending.push_back({end, t, in_block, uint32_t(out.size()), breaks});
                std::string_view text = open_text(t.delimiter(), invisible);
                if (!text.empty())
                    out.push_back({PieceKind::Open, text, ascii(text), Spacing::Alone, in_block, t.entry().extent == 0, breaks,
                                   t.span_open()});
                // Invisible groups are transparent to the layout, marked or not.
                if (t.delimiter() != Delimiter::None) in_block = breaks;
                break;
            }
            case TokenKind::Ident:
                out.push_back({PieceKind::Ident, std::string_view(t.text()), 0, Spacing::Alone, in_block, false, false, t.span()});
                break;
            case TokenKind::Punct:
                out.push_back({PieceKind::Punct, {}, t.ch(), t.spacing(), in_block, false, false, t.span()});
                break;
            case TokenKind::Literal:
                out.push_back({PieceKind::Literal, std::string_view(t.text()), 0, Spacing::Alone, in_block, false, false, t.span()});
                break;
        }
        ++i;
    }
    return out;
}

std::string print_source(const TokenStream& stream, InvisibleGroups invisible) {
    std::string out = SourceWriter(source_pieces(stream, invisible), Lines::PerStatement).run();
    if (!out.empty() && out.back() != '\n') out.push_back('\n');
    return out;
}

std::string print_pieces_inline(const std::vector<SourcePiece>& pieces) { return SourceWriter(pieces, Lines::One).run(); }

}  // namespace vexil
