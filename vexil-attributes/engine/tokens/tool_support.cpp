// The parts of the token layer that only the tool and the tests use: token streams as
// text (the plug-in hands tokens to the compiler and never prints them), raw
// identifiers' text, counting, groups made from a stream, editions named in text,
// errors combined, literal tests. Built only with the tool's engine
// (tool_sources.txt), not into the plug-in.

#include "tokens/edition.h"
#include "tokens/error.h"
#include "tokens/literal.h"
#include "tokens/pod_vector.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil {

namespace {

char open_char(Delimiter d) {
    switch (d) {
        case Delimiter::Parenthesis: return '(';
        case Delimiter::Brace: return '{';
        case Delimiter::Bracket: return '[';
        case Delimiter::None: return 0;
    }
    return 0;
}
char close_char(Delimiter d) {
    switch (d) {
        case Delimiter::Parenthesis: return ')';
        case Delimiter::Brace: return '}';
        case Delimiter::Bracket: return ']';
        case Delimiter::None: return 0;
    }
    return 0;
}

// Writes entries [begin, end) of one buffer, iteratively.
void write_entries(const TokenBuffer& buf, uint32_t begin, uint32_t end, String& out) {
    struct Close {
        uint32_t end;  // entry index
        Delimiter delimiter;
    };
    PodVector<Close> closes;
    bool glue = true;  // no space before the next token
    auto sep = [&] {
        if (!glue) out.push_back(' ');
        glue = false;
    };
    uint32_t i = begin;
    while (i < end || !closes.empty()) {
        while (!closes.empty() && closes.back().end == i) {
            Delimiter d = closes.back().delimiter;
            closes.pop_back();
            if (char c = close_char(d)) {
                if (out.empty() || out.back() != open_char(d)) sep();
                out.push_back(c);
                glue = false;
            }
        }
        if (i >= end) break;
        const TokenEntry& e = buf.entries[i];
        switch (e.kind) {
            case TokenKind::Group:
                if (char c = open_char(e.delimiter)) {
                    sep();
                    out.push_back(c);
                    glue = true;
                    // An empty group reads `()`; otherwise a space follows the delimiter.
                    if (e.extent > 0) glue = false;
                }
                closes.push_back({i + 1 + e.extent, e.delimiter});
                ++i;
                continue;
            case TokenKind::Punct:
                sep();
                out.push_back(e.ch);
                glue = e.spacing == Spacing::Joint;
                break;
            default:
                sep();
                out.append(buf.text_of(e));
                break;
        }
        ++i;
    }
}

}  // namespace

String to_string(const TokenStream& stream) {
    String out;
    if (!stream.empty()) write_entries(*stream.buffer().get(), stream.begin_index(), stream.end_index(), out);
    return out;
}

String to_string(const TokenTree& tree) {
    String out;
    if (tree.valid()) write_entries(*tree.buffer().get(), tree.index(), tree.index() + tree.width(), out);
    return out;
}

TokenTree TokenTree::group(Delimiter delimiter, const TokenStream& contents, Span span) {
    TokenStreamBuilder b;
    b.group(delimiter, contents, span);
    TokenStream s = b.finish();
    return *s.begin();
}

bool TokenTree::is_raw_ident() const {
    StringView t = text();
    return is_ident() && t.size() > 2 && t[0] == 'r' && t[1] == '#';
}

StringView TokenTree::unraw_text() const {
    StringView t = text();
    return is_raw_ident() ? t.substr(2) : t;
}

size_t TokenStream::count() const {
    size_t n = 0;
    for (auto it = begin(); it != end(); ++it) ++n;
    return n;
}

PodOptional<Edition> edition_from_text(StringView text) {
    if (text == "2015") return Edition::E2015;
    if (text == "2018") return Edition::E2018;
    if (text == "2021") return Edition::E2021;
    if (text == "2024") return Edition::E2024;
    return {};
}

StringView edition_text(Edition edition) {
    switch (edition) {
        case Edition::E2015: return "2015";
        case Edition::E2018: return "2018";
        case Edition::E2021: return "2021";
        case Edition::E2024: return "2024";
        case Edition::Unknown: return "unknown";
    }
    return "2021";
}

void SyntaxError::combine(SyntaxError other) {
    if (!other.messages_) return;
    if (!messages_) {
        std::swap(messages_, other.messages_);
        return;
    }
    for (ErrorMessage& m : *other.messages_) messages_->push_back(std::move(m));
}

bool is_string_literal(StringView text) { return string_literal_value(text).has_value(); }

bool is_integer_literal(StringView text) { return literal_form(text) == LiteralForm::Integer; }

bool TokenStreamBuilder::empty() const { return !buffer_ || buffer_->entries.empty(); }

}  // namespace vexil
