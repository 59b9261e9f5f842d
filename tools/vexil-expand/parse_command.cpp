// `vexil-expand parse [--roundtrip] [--check-tree] [--edition E] FILE...`: parses every
// file strictly as a Rust source file and reports the first error of each file that
// fails; with `--roundtrip` it also checks that printing the tree gives back the lexed
// tokens, with `--check-tree` that the tree has the shapes node_kinds.def declares.
#include <pthread.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cargo_edition.h"
#include "commands.h"
#include "entry/instrument.h"
#include "source_file.h"
#include "syntax/items.h"
#include "tokens/lexer.h"
#include "tokens/span.h"
#include "tokens/token.h"
#include "syntax/tree.h"
#include "syntax/tree_check.h"

namespace vexil::tool {

namespace {

constexpr std::string_view usage = "usage: vexil-expand parse [--roundtrip] [--check-tree] [--edition E] FILE...\n";

constexpr std::string_view help_text = R"(
Parses every FILE strictly as a Rust source file and prints the first error of each
file that fails, as `FILE:LINE:COLUMN: message`, then `N passed, M failed`.

options:
  --roundtrip    also check that printing each tree gives back exactly the tokens
                 the file was lexed to (kind, text, spacing, delimiters, spans)
  --check-tree   also check that every node of each tree has the child nodes its
                 kind declares (kinds, order, counts); a file that breaks it
                 reports its first offending node and how many more there are
  --edition E    lex and parse as edition E (2015, 2018, 2021, 2024): reserved
                 prefixes (`a#b`, `foo"x"`) from 2021, `async`, `await`, `dyn` and
                 `try` keywords from 2018, `gen` from 2024. By default each file's
                 edition is that of the package of the nearest Cargo.toml above it
                 (2015 when the package names none), else 2021
  -h, --help     print this help

exit status: 0 when every file passes, 1 when one fails, 2 for a bad command line.
)";

std::string where(const SpanTable& spans, Span span, const std::string& file) {
    if (const SourceLocation* at = spans.location(span))
        return file + ":" + std::to_string(at->line) + ":" + std::to_string(at->column);
    return file;
}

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
                    same = x.delimiter == y.delimiter && x.extent == y.extent && x.a == y.a && x.b == y.b;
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

// Checks one file; gives the message for the first problem, or an empty one.
std::string check_file(const std::string& file, bool roundtrip, bool check_shapes, PodOptional<Edition> forced_edition) {
    std::optional<std::string> source = read_source(file);
    if (!source) return file + ": cannot read the file";
    Edition edition = forced_edition.value_or(cargo_edition_of(file));
    EditionScope grammar(edition);
    SpanTable spans;
    SpanTableScope scope(&spans);
    uint32_t file_id = spans.add_file(String(file));
    Result<TokenStream> tokens = lex(*source, file_id, spans, edition);
    if (!tokens.ok()) return where(spans, tokens.error().first_span(), file) + ": " + std::string(tokens.error().first_text());
    Span eof = end_of_file_span(*source, file_id, spans);
    Result<NodeBox> tree = parse_file(tokens.value(), eof);
    if (!tree.ok()) return where(spans, tree.error().first_span(), file) + ": " + std::string(tree.error().first_text());
    if (roundtrip) {
        TokenStream printed = to_tokens(*tree.value());
        std::string message;
        if (first_difference(tokens.value(), printed, spans, file, message)) return message;
    }
    if (check_shapes) {
        Result<Unit> shapes = check_tree(*tree.value());
        if (!shapes.ok()) {
            const ObjectVector<ErrorMessage>& found = shapes.error().messages();
            std::string message = where(spans, found[0].start, file) + ": tree shape: " + std::string(found[0].text);
            if (found.size() > 1) message += " (and " + std::to_string(found.size() - 1) + " more)";
            return message;
        }
    }
    return {};
}

// The check of one file on a thread with the stack the plug-in takes for deep input,
// under its budget: a file nested deeper than the stack holds fails as nested too
// deeply instead of overflowing the stack of the main thread (8 MiB hold about 5,000
// levels). Where no such thread can be made, the main thread's stack is budgeted.
std::string check_file_on_deep_stack(const std::string& file, bool roundtrip, bool check_shapes,
                                     PodOptional<Edition> edition) {
    struct Job {
        const std::string* file;
        bool roundtrip, check_shapes;
        PodOptional<Edition> edition;
        std::string message;
        std::exception_ptr failure;

        static void* run(void* self) noexcept {
            auto& job = *static_cast<Job*>(self);
            try {
                StackBudget budget(deep_stack_budget);
                job.message = check_file(*job.file, job.roundtrip, job.check_shapes, job.edition);
            } catch (...) {
                job.failure = std::current_exception();
            }
            return nullptr;
        }
    } job{&file, roundtrip, check_shapes, edition, {}, {}};
    pthread_attr_t attributes;
    bool started = false;
    pthread_t thread;
    if (pthread_attr_init(&attributes) == 0) {
        started = pthread_attr_setstacksize(&attributes, deep_stack_size) == 0 &&
                  pthread_create(&thread, &attributes, &Job::run, &job) == 0;
        pthread_attr_destroy(&attributes);
    }
    if (!started || pthread_join(thread, nullptr) != 0) {
        StackBudget budget(caller_stack_budget);
        return check_file(file, roundtrip, check_shapes, edition);
    }
    if (job.failure) std::rethrow_exception(job.failure);
    return std::move(job.message);
}

int run(Arguments args) {
    bool roundtrip = false;
    bool check_shapes = false;
    PodOptional<Edition> edition;
    std::vector<std::string> files;
    bool options_done = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (!options_done && (arg == "-h" || arg == "--help")) {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            std::fwrite(help_text.data(), 1, help_text.size(), stdout);
            return exit_ok;
        } else if (!options_done && arg == "--roundtrip") {
            roundtrip = true;
        } else if (!options_done && arg == "--check-tree") {
            check_shapes = true;
        } else if (!options_done && (arg == "--edition" || arg.substr(0, 10) == "--edition=")) {
            std::string_view value = arg.size() > 9 ? arg.substr(10) : i + 1 < args.size() ? args[++i] : "";
            edition = edition_from_text(value);
            if (!edition) {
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
        std::string message = check_file_on_deep_stack(file, roundtrip, check_shapes, edition);
        if (message.empty()) {
            ++passed;
        } else {
            ++failed;
            std::printf("%s\n", message.c_str());
        }
    }
    std::printf("%zu passed, %zu failed\n", passed, failed);
    std::fflush(stdout);
    return failed == 0 ? exit_ok : exit_failure;
}

}  // namespace

int run_parse(Arguments arguments) { return run(arguments); }

}  // namespace vexil::tool
