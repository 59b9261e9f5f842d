// Expansions of whole functions against golden files, one per case, in
// tests/unit/golden/. A file holds the arguments, the annotated item and the expected
// expansion in a canonical printed form; files named `fail_*` must expand to a
// compile error. `VEXIL_UPDATE_GOLDEN=1` rewrites every file from the real expansion
// (review the diff).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "expand_test_util.h"
#include "tokens/keywords.h"

namespace vexil {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ARGS_PREFIX = "// args:";
constexpr std::string_view EXPANSION_MARK = "// expansion:";
constexpr std::string_view SPANS_MARK = "// generated tokens at the user's spans:";

// One printed piece of a stream: a token, or a group's opening or closing delimiter
// (an empty group is one piece, `()`).
struct Piece {
    enum Kind { Word, Punct, Open, Close } kind;
    std::string text;
    bool joint = false;        // a punctuation joined to the next
    bool at_brace_level = false;  // directly inside braces, or at the top
    bool braces = false;       // an Open or Close of braces
};

bool is_keyword(std::string_view w) { return prints_as_keyword(StringView(w.data(), w.size())); }

// Whether a brace group takes lines of its own: it holds a statement (a `;`
// anywhere inside) or is long; short groups (`{ true }`, `{ x, y: py }`) stay inline.
bool breaks_lines(const TokenTree& braces) {
    std::vector<TokenStream> pending{braces.contents()};
    while (!pending.empty()) {
        TokenStream s = pending.back();
        pending.pop_back();
        for (const TokenTree& t : s) {
            if (t.is_punct() && t.ch() == ';') return true;
            if (t.is_group()) pending.push_back(t.contents());
        }
    }
    return to_string(braces.contents()).size() > 60;
}

void flatten(const TokenStream& stream, bool at_brace_level, std::vector<Piece>& out) {
    static constexpr const char* open[] = {"(", "{", "[", "«"};
    static constexpr const char* close[] = {")", "}", "]", "»"};
    for (const TokenTree& t : stream) {
        if (t.is_group()) {
            int d = int(t.delimiter());
            bool braces = t.delimiter() == Delimiter::Brace && breaks_lines(t);
            if (t.contents().empty()) {
                out.push_back({Piece::Word, std::string(open[d]) + close[d], false, at_brace_level, false});
                continue;
            }
            out.push_back({Piece::Open, open[d], false, at_brace_level, braces});
            flatten(t.contents(), braces, out);
            out.push_back({Piece::Close, close[d], false, at_brace_level, braces});
        } else if (t.is_punct()) {
            out.push_back({Piece::Punct, std::string(1, t.ch()), t.spacing() == Spacing::Joint, at_brace_level, false});
        } else {
            out.push_back({Piece::Word, std::string(t.text()), false, at_brace_level, false});
        }
    }
}

bool is_punct(const Piece& p, char c) { return p.kind == Piece::Punct && p.text[0] == c; }

// Whether a space separates two pieces on one line: not after a joint punctuation,
// around the path separator `::`, around a field or method `.`, inside delimiters,
// before `,` `;` `?`, nor between a name, `!` or `#` and the group that follows it.
bool space_between(const std::vector<Piece>& p, size_t i) {
    const Piece& prev = p[i - 1];
    const Piece& next = p[i];
    if (prev.joint) return false;
    bool prev_ends_path_sep = is_punct(prev, ':') && i >= 2 && p[i - 2].joint && is_punct(p[i - 2], ':');
    bool next_starts_path_sep = is_punct(next, ':') && next.joint && i + 1 < p.size() && is_punct(p[i + 1], ':');
    if (prev_ends_path_sep) return false;
    if (next_starts_path_sep && (prev.kind == Piece::Word || is_punct(prev, '>'))) return is_keyword(prev.text);
    if (is_punct(next, ':') && !next_starts_path_sep && !(prev.kind == Piece::Punct && prev.text == ":")) return false;
    // A macro's `!`, and a prefix operator after an operator or a keyword.
    if (is_punct(next, '!') && prev.kind == Piece::Word && !is_keyword(prev.text) && i + 1 < p.size() &&
        (p[i + 1].kind == Piece::Open || p[i + 1].text == "()"))
        return false;
    bool prefix_position = i < 2 || (p[i - 2].kind == Piece::Punct && !p[i - 2].joint) || p[i - 2].kind == Piece::Open ||
                           (p[i - 2].kind == Piece::Word && is_keyword(p[i - 2].text));
    if (prefix_position && prev.kind == Piece::Punct && (prev.text == "&" || prev.text == "!" || prev.text == "*" ||
                                                          prev.text == "-" || prev.text == "%" || prev.text == "?"))
        return false;
    bool prev_is_lone_dot = is_punct(prev, '.') && !(i >= 2 && p[i - 2].joint && is_punct(p[i - 2], '.'));
    if (prev_is_lone_dot || (is_punct(next, '.') && !next.joint)) return false;
    if (next.kind == Piece::Punct && (next.text == "," || next.text == ";")) return false;
    if (is_punct(next, '?') && (prev.kind == Piece::Word || prev.kind == Piece::Close)) return false;
    if ((prev.kind == Piece::Open && prev.text != "{") || (next.kind == Piece::Close && next.text != "}")) return false;
    bool next_opens = (next.kind == Piece::Open && next.text != "{") || next.text == "()" || next.text == "[]";
    if (next_opens) {
        if (prev.kind == Piece::Word) return is_keyword(prev.text) || prev.text.front() == '"';
        if (is_punct(prev, '!') || is_punct(prev, '#') || prev.kind == Piece::Close) return false;
    }
    return true;
}

// The canonical printed form of an expansion: the pieces spaced as above; statements,
// items, match arms and attributes at brace level each on a line of their own, brace
// group contents indented by four spaces.
std::string print_canonical(const TokenStream& stream) {
    std::vector<Piece> p;
    flatten(stream, /*at_brace_level=*/true, p);
    std::string out;
    int depth = 0;
    bool line_break = false;
    auto newline = [&] {
        out += '\n';
        out.append(size_t(depth) * 4, ' ');
    };
    for (size_t i = 0; i < p.size(); ++i) {
        const Piece& piece = p[i];
        if (piece.kind == Piece::Close && piece.braces) {
            --depth;
            line_break = true;
        }
        if (i > 0) {
            if (line_break)
                newline();
            else if (space_between(p, i))
                out += ' ';
        }
        line_break = false;
        out += piece.text;
        if (piece.kind == Piece::Open && piece.braces) {
            ++depth;
            line_break = true;
        }
        if (!piece.at_brace_level) continue;
        const Piece* next = i + 1 < p.size() ? &p[i + 1] : nullptr;
        if (is_punct(piece, ';') || is_punct(piece, ',')) line_break = !piece.joint;
        // `#[..]` and `#![..]` end their line.
        if (piece.kind == Piece::Close && piece.text == "]") {
            size_t open = i, level = 0;
            while (open > 0) {
                if (p[open].kind == Piece::Close) ++level;
                if (p[open].kind == Piece::Open && --level == 0) break;
                --open;
            }
            if (open > 0 && (is_punct(p[open - 1], '#') || (is_punct(p[open - 1], '!') && open > 1 && is_punct(p[open - 2], '#'))))
                line_break = true;
        }
        // A block ends its line unless the expression or statement goes on.
        bool ends_block = (piece.kind == Piece::Close && piece.braces) || piece.text == "{}";
        static constexpr std::string_view goes_on[] = {"else", "as", ".", ",", ";", "?", "="};
        if (ends_block && next && next->kind != Piece::Close &&
            std::find(std::begin(goes_on), std::end(goes_on), next->text) == std::end(goes_on))
            line_break = true;
    }
    return out + "\n";
}

// Generated tokens that carry a span of the user's text: every token whose span is
// neither the call site nor its own place in the source, grouped by that span in
// order of first use, as `// line:col `source text`: tokens`.
std::string borrowed_spans(const test::Expansion& e) {
    std::vector<Span> order;
    std::map<uint32_t, std::vector<Piece>> tokens;
    auto note = [&](Span span, std::string_view text, Piece::Kind kind = Piece::Word, bool joint = false) {
        if (span.is_call_site() || e.item.text_of(span) == text) return;
        auto [it, fresh] = tokens.try_emplace(span.id);
        if (fresh) order.push_back(span);
        it->second.push_back({kind, std::string(text), joint, false, text == "{" || text == "}"});
    };
    // Depth first, in output order; a group's closing delimiter follows its contents.
    struct Walk {
        std::vector<TokenTree> trees;
        size_t next = 0;
        TokenTree group;
    };
    std::vector<Walk> stack;
    stack.push_back({std::vector<TokenTree>(e.output.begin(), e.output.end()), 0, TokenTree()});
    static constexpr const char* open[] = {"(", "{", "[", "«"};
    static constexpr const char* close[] = {")", "}", "]", "»"};
    while (!stack.empty()) {
        Walk& w = stack.back();
        if (w.next == w.trees.size()) {
            if (w.group.valid()) note(w.group.span_close(), close[int(w.group.delimiter())], Piece::Close);
            stack.pop_back();
            continue;
        }
        TokenTree t = w.trees[w.next++];
        if (t.is_group()) {
            note(t.span_open(), open[int(t.delimiter())], Piece::Open);
            TokenStream inner = t.contents();
            stack.push_back({std::vector<TokenTree>(inner.begin(), inner.end()), 0, t});
        } else {
            if (t.is_punct())
                note(t.span(), std::string(1, t.ch()), Piece::Punct, t.spacing() == Spacing::Joint);
            else
                note(t.span(), std::string_view(t.text()));
        }
    }
    std::string out;
    for (Span span : order) {
        const std::vector<Piece>& pieces = tokens[span.id];
        std::string text;
        for (size_t i = 0; i < pieces.size(); ++i) text += (i > 0 && space_between(pieces, i) ? " " : "") + pieces[i].text;
        out += "// " + e.item.where(span) + " `" + e.item.text_of(span) + "`: " + text + "\n";
    }
    return out;
}

struct Golden {
    std::string args;
    std::string item;
    std::string expected;  // the expansion and the span section, as written
};

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

Golden read_golden(const std::string& text) {
    Golden g;
    std::istringstream in(text);
    std::string line;
    enum { Args, Item, Expected } part = Args;
    while (std::getline(in, line)) {
        if (part == Args && starts_with(line, ARGS_PREFIX)) {
            g.args = line.substr(ARGS_PREFIX.size());
            if (!g.args.empty() && g.args.front() == ' ') g.args.erase(0, 1);
            part = Item;
        } else if (part != Expected && line == EXPANSION_MARK) {
            part = Expected;
        } else if (part == Item) {
            g.item += line + "\n";
        } else if (part == Expected) {
            g.expected += line + "\n";
        }
    }
    return g;
}

std::string render(const test::Expansion& e) {
    std::string spans = borrowed_spans(e);
    std::string out = print_canonical(e.output);
    if (!spans.empty()) out += std::string(SPANS_MARK) + "\n" + spans;
    return out;
}

bool contains_compile_error(const TokenStream& stream) {
    for (const TokenTree& t : stream) {
        if (t.is_ident("compile_error")) return true;
        if (t.is_group() && contains_compile_error(t.contents())) return true;
    }
    return false;
}

std::vector<fs::path> golden_files() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(VEXIL_SOURCE_DIR) / "tests/unit/golden"))
        if (entry.path().extension() == ".rs") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first line where two texts differ, both versions, or empty when they agree.
std::string first_difference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string el, al;
    for (int line = 1;; ++line) {
        bool more_e = bool(std::getline(e, el)), more_a = bool(std::getline(a, al));
        if (!more_e && !more_a) return "";
        if (more_e != more_a || el != al)
            return "expansion line " + std::to_string(line) + ":\n  expected: " + (more_e ? el : "<end>") +
                   "\n  actual:   " + (more_a ? al : "<end>");
    }
}

TEST(Golden, ExpansionsMatchTheirFiles) {
    const char* update_env = std::getenv("VEXIL_UPDATE_GOLDEN");
    bool update = update_env && std::string_view(update_env) == "1";
    std::vector<fs::path> files = golden_files();
    ASSERT_FALSE(files.empty());
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.filename().string());
        Golden g = read_golden(read_file(path));
        ASSERT_FALSE(g.item.empty()) << "no item after the `// args:` line";
        test::Expansion e(g.args, g.item);
        std::string actual = render(e);
        bool must_fail = starts_with(path.filename().string(), "fail_");
        EXPECT_EQ(contains_compile_error(e.output), must_fail) << (must_fail ? "expected" : "unexpected")
                                                               << " compile error";
        if (update) {
            if (actual != g.expected) {
                std::ofstream out(path, std::ios::binary);
                out << ARGS_PREFIX << (g.args.empty() ? "" : " ") << g.args << "\n"
                    << g.item << EXPANSION_MARK << "\n"
                    << actual;
                std::printf("updated %s\n", path.string().c_str());
            }
            continue;
        }
        EXPECT_EQ(first_difference(g.expected, actual), "")
            << "rerun with VEXIL_UPDATE_GOLDEN=1 and review the diff";
    }
}

}  // namespace
}  // namespace vexil
