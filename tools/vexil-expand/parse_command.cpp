// `vexil-expand parse [--roundtrip] [--check-tree] [--dump] [--edition E] FILE...`:
// parses every file strictly as a Rust source file and reports the first error of each
// file that fails; with `--roundtrip` it also checks that printing the tree gives back
// the lexed tokens, with `--check-tree` that the tree has the shapes node_kinds.def
// declares, with `--dump` it prints the tree (the form the parser's test files expect).
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cargo_edition.h"
#include "commands.h"
#include "source_file.h"
#include "entry/instrument.h"
#include "syntax/items.h"
#include "syntax/parse.h"
#include "syntax/tree_check.h"
#include "tokens/lexer.h"
#include "tokens/span.h"
#include "tokens/token.h"
#include "syntax/tree.h"

namespace vexil::tool {

namespace {

constexpr std::string_view usage = "usage: vexil-expand parse [--roundtrip] [--check-tree] [--dump] [--edition E] FILE...\n";

constexpr std::string_view help_text = R"(
Parses every FILE strictly as a Rust source file and prints the first error of each
file that fails, as `FILE:LINE:COLUMN: message`, then `N passed, M failed`.

options:
  --roundtrip    also check that printing each tree gives back exactly the tokens
                 the file was lexed to (kind, text, spacing, delimiters, spans)
  --check-tree   also check that every node of each tree has the child nodes its
                 kind declares (kinds, order, counts); a file that breaks it
                 reports its first offending node and how many more there are
  --dump         print each file's tree instead of the summary: a line per node,
                 `Kind LINE:COL-LINE:COL` (a group node with its delimiters,
                 `Block {} 1:10-3:2`), indented by two spaces per level, and each
                 run of a node's own tokens on one line (names as `$x`, an opaque
                 group as its text; past 32 levels a line shows its depth,
                 `[40] ParenExpr ...`); a file that fails prints
                 `error: LINE:COL: message` instead, and the status is 1
  --edition E    lex and parse as edition E (2015, 2018, 2021, 2024): reserved
                 prefixes (`a#b`, `foo"x"`) from 2021, `async`, `await`, `dyn` and
                 `try` keywords from 2018, `gen` from 2024. By default each file's
                 edition is that of the package of the nearest Cargo.toml above it
                 (2015 when the package names none), else 2021
  -h, --help     print this help

exit status: 0 when every file passes, 1 when one fails, 2 for a bad command line.
)";

// Gives `file:line:column`, or the bare file name when the table has no location for the span.
std::string where(const SpanTable& spans, Span span, const std::string& file) {
    if (const SourceLocation* at = spans.location(span))
        return file + ":" + std::to_string(at->line) + ":" + std::to_string(at->column);
    return file;
}

// Describes an entry for a round-trip message. Punctuation carries its spacing, since two entries
// can show the same character and differ only there.
std::string shown(const TokenBuffer& buffer, const TokenEntry& e) {
    switch (e.kind) {
        case TokenKind::Group:
            switch (e.delimiter) {
                case Delimiter::Parenthesis: return "group `(`";
                case Delimiter::Brace: return "group `{`";
                case Delimiter::Bracket: return "group `[`";
                case Delimiter::None: return "invisible group";
            }
            return "group";
        case TokenKind::Punct:
            return std::string("`") + e.ch + "`" + (e.spacing == Spacing::Joint ? " (joint)" : " (alone)");
        case TokenKind::Ident:
        case TokenKind::Literal: return "`" + std::string(buffer.text_of(e)) + "`";
    }
    return "token";
}

// The first entry at which two flat token sequences differ in kind, text, character,
// spacing, delimiter, extent or span; the message names the input token and where it is.
bool first_difference(const TokenStream& input, const TokenStream& printed, const SpanTable& spans,
                      const std::string& file, std::string& message) {
    const TokenBuffer& a = *input.buffer().get();
    const TokenBuffer& b = *printed.buffer().get();
    uint32_t i = input.begin_index(), j = printed.begin_index();
    for (; i < input.end_index() && j < printed.end_index(); ++i, ++j) {
        const TokenEntry& x = a.entries[i];
        const TokenEntry& y = b.entries[j];
        bool same = x.kind == y.kind && x.span == y.span;
        if (same) {
            switch (x.kind) {
                case TokenKind::Group:
                    same = x.delimiter == y.delimiter && x.extent == y.extent && x.span_open == y.span_open && x.span_close == y.span_close;
                    break;
                case TokenKind::Punct: same = x.ch == y.ch && x.spacing == y.spacing; break;
                default: same = a.text_of(x) == b.text_of(y); break;
            }
        }
        if (!same) {
            message = where(spans, x.span, file) + ": round trip differs: input " + shown(a, x) + ", printed " +
                      shown(b, y) + (x.span == y.span ? "" : " (another span)");
            return true;
        }
    }
    if (i < input.end_index()) {
        const TokenEntry& x = a.entries[i];
        message = where(spans, x.span, file) + ": round trip differs: input " + shown(a, x) + " is missing from the output";
        return true;
    }
    if (j < printed.end_index()) {
        message = file + ": round trip differs: output has extra " + shown(b, b.entries[j]) + " after the input's end";
        return true;
    }
    return false;
}

std::string position(const SpanTable& spans, Span first, Span last) {
    const SourceLocation* a = spans.location(first);
    const SourceLocation* b = spans.location(last);
    if (!a || !b) return "?";
    return std::to_string(a->line) + ":" + std::to_string(a->column) + "-" + std::to_string(b->end_line) + ":" +
           std::to_string(b->end_column);
}

// Indentation of a line at `depth`: two spaces a level, and past 32 levels the depth
// itself after the 32 levels' spaces, so that the output stays linear in deep input.
void indent(std::string& out, size_t depth) {
    constexpr size_t max_depth = 32;
    out.append(std::min(depth, max_depth) * 2, ' ');
    if (depth > max_depth) out += "[" + std::to_string(depth) + "] ";
}

// The tree as text, one line per node and per run of a node's own tokens, indented by
// depth. Iterative, so that the deepest tree the parser accepts prints too.
std::string dump_tree(const Node& root, const SpanTable& spans) {
    std::string out;
    auto node_line = [&](const Node& n, size_t depth) {
        indent(out, depth);
        out += std::string_view(node_kind_name(n.kind));
        if (n.is_group) {
            switch (n.group.delimiter) {
                case Delimiter::Parenthesis: out += " ()"; break;
                case Delimiter::Brace: out += " {}"; break;
                case Delimiter::Bracket: out += " []"; break;
                case Delimiter::None: out += " \xC2\xAB\xC2\xBB"; break;
            }
        }
        if (!n.children.empty() || n.is_group) out += " " + position(spans, n.first_span(), n.last_span());
        out += '\n';
    };
    struct Frame {
        const Node* node;
        size_t next;
    };
    std::vector<Frame> stack{{&root, 0}};
    node_line(root, 0);
    bool in_run = false;  // a line of tokens is open
    bool glue = false;    // the last token was a joint punctuation
    auto end_run = [&] {
        if (in_run) out += '\n';
        in_run = false;
    };
    while (!stack.empty()) {
        Frame& f = stack.back();
        size_t depth = stack.size();
        if (f.next == f.node->children.size()) {
            end_run();
            stack.pop_back();
            continue;
        }
        const Element& e = f.node->children[f.next++];
        // A path segment that is its name alone reads as that name, on its path's line of
        // tokens: `$std :: $vec`.
        const Node* bare_segment = nullptr;
        if (e.is_node()) {
            const Node& n = e.node();
            if (n.kind == NodeKind::PathSegment && !n.is_group && n.children.size() == 1 && n.children[0].is_token() &&
                n.children[0].role() == TokenRole::Name)
                bare_segment = &n;
        }
        if (e.is_node() && !bare_segment) {
            end_run();
            node_line(e.node(), depth);
            stack.push_back({&e.node(), 0});
            continue;
        }
        const TokenTree& t = bare_segment ? bare_segment->children[0].token() : e.token();
        TokenRole role = bare_segment ? TokenRole::Name : e.role();
        if (!in_run) {
            indent(out, depth);
            in_run = true;
        } else if (!glue) {
            out += ' ';
        }
        if (role == TokenRole::Name) out += '$';
        if (t.is_punct()) out += t.ch();
        else out += std::string_view(to_string(t));
        glue = t.is_punct() && t.spacing() == Spacing::Joint;
    }
    return out;
}

// A problem found in a file: where (`LINE:COL`) and what; without a position the text
// names the file itself.
struct Problem {
    std::string at;
    std::string text;
    std::string in(const std::string& file) const { return at.empty() ? text : file + ":" + at + ": " + text; }
};

Problem problem_at(const SpanTable& spans, Span span, const std::string& file, StringView text) {
    if (const SourceLocation* at = spans.location(span))
        return {std::to_string(at->line) + ":" + std::to_string(at->column), std::string(text)};
    return {{}, file + ": " + std::string(text)};
}

// Checks one file; gives the first problem, if any. With `tree`, the parsed tree is
// printed into it.
// What is checked of every file, beside its parse.
struct Checks {
    bool roundtrip = false;
    bool shapes = false;
    PodOptional<Edition> edition;
};

std::optional<Problem> check_file(const std::string& file, const Checks& checks, std::string* tree) {
    std::optional<std::string> source = read_source(file);
    if (!source) return Problem{{}, file + ": cannot read the file"};
    Edition edition = checks.edition.value_or(cargo_edition_of(file));
    EditionScope grammar(edition);
    SpanTable spans;
    SpanTableScope scope(&spans);
    uint32_t file_id = spans.add_file(String(file));
    Result<TokenStream> tokens = lex(*source, file_id, spans, edition);
    if (!tokens.ok())
        return problem_at(spans, tokens.error().first_span(), file, tokens.error().first_text());
    Span eof = end_of_file_span(*source, file_id, spans);
    Result<NodeBox> parsed = parse_file(tokens.value(), eof);
    if (!parsed.ok()) return problem_at(spans, parsed.error().first_span(), file, parsed.error().first_text());
    if (checks.roundtrip) {
        TokenStream printed = to_tokens(*parsed.value());
        std::string message;
        if (first_difference(tokens.value(), printed, spans, file, message)) return Problem{{}, message};
    }
    if (checks.shapes) {
        Result<Unit> shapes = check_tree(*parsed.value());
        if (!shapes.ok()) {
            const ObjectVector<ErrorMessage>& found = shapes.error().messages();
            std::string text = "tree shape: " + std::string(found[0].text);
            if (found.size() > 1) text += " (and " + std::to_string(found.size() - 1) + " more)";
            return problem_at(spans, found[0].start, file, StringView(text));
        }
    }
    if (tree) *tree = dump_tree(*parsed.value(), spans);
    return std::nullopt;
}

// check_file on a thread with the stack the plug-in gives deep input, under a budget
// that makes a parse deeper than that stack fail as too deeply nested instead of
// overflowing it; on this thread, under the caller's budget, when no such thread starts.
std::optional<Problem> check_file_on_deep_stack(const std::string& file, const Checks& checks, std::string* tree) {
    struct Job {
        const std::string* file;
        const Checks* checks;
        std::string* tree;
        std::optional<Problem> problem;
    } job{&file, &checks, tree, std::nullopt};
    auto check = [](void* context) {
        Job& j = *static_cast<Job*>(context);
        StackBudget budget(deep_stack_budget);
        j.problem = check_file(*j.file, *j.checks, j.tree);
    };
    if (run_on_deep_stack(check, &job)) return std::move(job.problem);
    StackBudget budget(caller_stack_budget);
    return check_file(file, checks, tree);
}

int run(Arguments args) {
    Checks checks;
    bool dump = false;
    std::vector<std::string> files;
    bool options_done = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (!options_done && (arg == "-h" || arg == "--help")) {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            std::fwrite(help_text.data(), 1, help_text.size(), stdout);
            return exit_ok;
        } else if (!options_done && arg == "--roundtrip") {
            checks.roundtrip = true;
        } else if (!options_done && arg == "--check-tree") {
            checks.shapes = true;
        } else if (!options_done && arg == "--dump") {
            dump = true;
        } else if (!options_done && (arg == "--edition" || arg.substr(0, 10) == "--edition=")) {
            std::string_view value = arg.size() > 9 ? arg.substr(10) : i + 1 < args.size() ? args[++i] : "";
            checks.edition = edition_from_text(value);
            if (!checks.edition) {
                std::fprintf(stderr, "vexil-expand parse: unknown edition `%.*s` (expected 2015, 2018, 2021 or 2024)\n",
                             int(value.size()), value.data());
                return exit_usage;
            }
        } else if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "vexil-expand parse: unknown option `%.*s`\n", int(arg.size()), arg.data());
            std::fwrite(usage.data(), 1, usage.size(), stderr);
            return exit_usage;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) {
        std::fwrite(usage.data(), 1, usage.size(), stderr);
        return exit_usage;
    }
    size_t passed = 0, failed = 0;
    for (const std::string& file : files) {
        std::string tree;
        std::optional<Problem> problem = check_file_on_deep_stack(file, checks, dump ? &tree : nullptr);
        if (problem) ++failed;
        else ++passed;
        if (dump) {
            // The file's name heads its tree only when there are several.
            if (files.size() > 1) std::printf("==> %s <==\n", file.c_str());
            if (problem)
                std::printf("error: %s\n", (problem->at.empty() ? problem->text : problem->at + ": " + problem->text).c_str());
            else
                std::fwrite(tree.data(), 1, tree.size(), stdout);
        } else if (problem) {
            std::printf("%s\n", problem->in(file).c_str());
        }
    }
    if (!dump) std::printf("%zu passed, %zu failed\n", passed, failed);
    std::fflush(stdout);
    return failed == 0 ? exit_ok : exit_failure;
}

}  // namespace

int run_parse(Arguments arguments) { return run(arguments); }

}  // namespace vexil::tool
