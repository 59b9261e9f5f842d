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
#include "tokens/source_printer.h"

namespace vexil {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ARGS_PREFIX = "// args:";
constexpr std::string_view EXPANSION_MARK = "// expansion:";
constexpr std::string_view SPANS_MARK = "// generated tokens at the user's spans:";

// Generated tokens that carry a span of the user's text: every token whose span is
// neither the call site nor its own place in the source, grouped by that span in
// order of first use, as `// line:col `source text`: tokens`.
std::string borrowed_spans(const test::Expansion& e) {
    std::vector<Span> order;
    std::map<uint32_t, std::vector<SourcePiece>> tokens;
    auto note = [&](Span span, std::string_view text, SourcePiece piece) {
        if (span.is_call_site() || e.item.text_of(span) == text) return;
        auto [it, fresh] = tokens.try_emplace(span.id);
        if (fresh) order.push_back(span);
        it->second.push_back(piece);
    };
    // Depth first, in output order; a group's closing delimiter follows its contents.
    struct Walk {
        std::vector<TokenTree> trees;
        size_t next = 0;
        TokenTree group;
    };
    std::vector<Walk> stack;
    stack.push_back({std::vector<TokenTree>(e.output.begin(), e.output.end()), 0, TokenTree()});
    static constexpr std::string_view open[] = {"(", "{", "[", "«"};
    static constexpr std::string_view close[] = {")", "}", "]", "»"};
    while (!stack.empty()) {
        Walk& w = stack.back();
        if (w.next == w.trees.size()) {
            if (w.group.valid()) {
                std::string_view text = close[int(w.group.delimiter())];
                note(w.group.span_close(), text, {PieceKind::Close, text, text.size() == 1 ? text[0] : char(0)});
            }
            stack.pop_back();
            continue;
        }
        TokenTree t = w.trees[w.next++];
        if (t.is_group()) {
            std::string_view text = open[int(t.delimiter())];
            note(t.span_open(), text, {PieceKind::Open, text, text.size() == 1 ? text[0] : char(0)});
            TokenStream inner = t.contents();
            stack.push_back({std::vector<TokenTree>(inner.begin(), inner.end()), 0, t});
        } else if (t.is_punct()) {
            char ch = t.ch();
            note(t.span(), std::string_view(&ch, 1), {PieceKind::Punct, {}, ch, t.spacing()});
        } else {
            std::string_view text(t.text());
            note(t.span(), text, {t.is_ident() ? PieceKind::Ident : PieceKind::Literal, text});
        }
    }
    std::string out;
    for (Span span : order)
        out += "// " + e.item.where(span) + " `" + e.item.text_of(span) + "`: " + print_pieces_inline(tokens[span.id]) + "\n";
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
    std::string out = print_source(e.output, InvisibleGroups::Marked);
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

// The golden files' print, less the invisible groups' marks, is the source that the
// tool prints: it must lex back to the expansion's own tokens, spacing included.
TEST(Golden, PrintedExpansionsLexBackToTheirTokens) {
    for (const fs::path& path : golden_files()) {
        SCOPED_TRACE(path.filename().string());
        Golden g = read_golden(read_file(path));
        test::Expansion e(g.args, g.item);
        std::string text = print_source(e.output, InvisibleGroups::Transparent);
        test::Source again(text, test::Joining::Off);
        ASSERT_TRUE(again.ok) << again.lex_error << " in:\n" << text;
        EXPECT_EQ(std::string(to_string(again.tokens)), e.text()) << "printed as:\n" << text;
    }
}

}  // namespace
}  // namespace vexil
