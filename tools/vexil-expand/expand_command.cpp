// `vexil-expand [OPTIONS] [FILE|-]`: every `#[instrument]` of a source file expanded as
// rustc would expand it, the file printed back as Rust source (or as a list of tokens
// and spans), and the errors and warnings of the expansions as `FILE:LINE:COLUMN`.
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cargo_edition.h"
#include "commands.h"
#include "file_expansion.h"
#include "render.h"
#include "rustfmt.h"
#include "source_file.h"
#include "tokens/lexer.h"
#include "tokens/source_printer.h"

namespace vexil::tool {

namespace {

#ifndef VEXIL_VERSION
// A build can set this macro itself. The value must be a string literal, because `run_expand`
// joins it to the text of `--version` by literal concatenation.
#define VEXIL_VERSION "0.1.0"  // the version of the crates it ships with
#endif

// This text stops right after `commands:` so that `print_help` can append one line per entry of
// `commands`; a new command then shows up in the help without an edit here.
constexpr std::string_view help_text = R"(usage: vexil-expand [--fn NAME] [--args 'ARGS'] [--edition E] [--spans] [--plain] [FILE|-]
       vexil-expand COMMAND [ARGS...]

Expands every `#[instrument]` in FILE (standard input when FILE is `-`, or missing and
standard input is not a terminal) as
rustc would expand it and prints the whole file again with only those items replaced:
functions in modules, impl and trait blocks and function bodies, at any depth, but not
inside macro invocations. The attribute is written `#[instrument]`,
`#[vexil::instrument]` or `#[vexil_attributes::instrument]`, with or without
arguments. A function inside an instrumented function is expanded after it, in its
output, as rustc does.

Every error and warning the expansions would make the compiler report is printed to
standard error as `FILE:LINE:COLUMN: error: message` (or `warning:`), in source order.

options:
  --fn NAME      print only the expansion of the functions named NAME; one that does
                 not carry the attribute is expanded as if it carried `#[instrument]`,
                 a method of an instrumented block as the block's attribute expands it
  --args 'ARGS'  the arguments, as written between the attribute's parentheses; they
                 replace those of every expanded attribute
  --edition E    the file's edition (2015, 2018, 2021, 2024); by default that of the
                 package of the nearest Cargo.toml above the file, else 2021
  --spans        instead of source, list every output token with the source range
                 its span covers, `LINE:COLUMN-LINE:COLUMN`, or `call-site` for the
                 tokens the expansion made (a group: its opening and closing
                 delimiter); spans in --args show as `<args>:LINE:COLUMN-...`. The
                 expansion runs as under rustc, which cannot join spans, so these are
                 the spans the compiler sees
  --plain        print the tokens with plain spacing, each item on a line, without
                 rustfmt
  -V, --version  print the version
  -h, --help     print this help

The source is formatted with `rustfmt --edition E` when rustfmt is on PATH and
accepts it; otherwise the tokens are printed with plain spacing.

commands:
)";

// The literal opens with a line break, which puts a blank line between the list of commands and
// this closing part.
constexpr std::string_view help_tail = R"(
`vexil-expand COMMAND --help` describes a command.

exit status: 0 on success; 1 when an expansion raises an error (the file is printed
all the same) or the input cannot be read or lexed; 2 for a bad command line.
)";

// The command line after `parse_options`. An empty `args`, `function` or `edition` means the
// option was not given, which differs from one given an empty value: `--args ''` still replaces
// the arguments of the attributes.
struct Options {
    std::optional<std::string> args;
    std::optional<std::string> function;
    PodOptional<Edition> edition;
    bool spans = false;
    bool plain = false;
    bool help = false;
    bool version = false;
    // Tells an explicit `-` from a missing file, since `file` is `-` in both cases. Only the
    // missing one leads to the terminal check in `run_expand`.
    bool file_given = false;
    std::string file = "-";
};

void print_help() {
    std::fwrite(help_text.data(), 1, help_text.size(), stdout);
    // A `string_view` need not end in a NUL, so each text is printed with its length as the
    // precision. The width of 10 pads `expand` with four spaces; a longer name is not cut but
    // pushes its summary to the right.
    for (const Command& command : commands) std::printf("  %-10.*s %.*s\n", int(command.name.size()), command.name.data(),
                                                        int(command.summary.size()), command.summary.data());
    std::fwrite(help_tail.data(), 1, help_tail.size(), stdout);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "vexil-expand: %s\ntry `vexil-expand --help`\n", message.c_str());
    return exit_usage;
}

// The value of an option given as `--name VALUE` or `--name=VALUE`.
std::optional<std::string> option_value(Arguments arguments, size_t& i, std::string_view name, std::string& problem) {
    std::string_view a = arguments[i];
    if (a == name) {
        if (i + 1 >= arguments.size()) {
            // An empty result has two meanings, told apart by `problem`: left empty, the argument
            // is not this option; filled, the option is the last argument and has no value.
            problem = "`" + std::string(name) + "` needs a value";
            return std::nullopt;
        }
        // Moves the caller's index onto the value, so that its loop does not read the value as an
        // argument of its own. The next argument is taken whatever it looks like: `--fn --plain`
        // asks for a function named `--plain`.
        return std::string(arguments[++i]);
    }
    // The size test comes first because it keeps `a[name.size()]` in range. For `--fn=foo` the
    // name has 4 characters, `a[4]` is `=` and the value is `foo`; `--fn=` gives an empty value,
    // and `--fnord` does not match.
    if (a.size() > name.size() && a.substr(0, name.size()) == name && a[name.size()] == '=')
        return std::string(a.substr(name.size() + 1));
    return std::nullopt;
}

// Fills `options`; gives a message for a bad command line.
std::optional<std::string> parse_options(Arguments arguments, Options& options) {
    bool file_given = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string_view a = arguments[i];
        std::string problem;
        if (a == "-h" || a == "--help") {
            options.help = true;
        } else if (a == "-V" || a == "--version") {
            options.version = true;
        } else if (a == "--spans") {
            options.spans = true;
        } else if (a == "--plain") {
            options.plain = true;
        } else if (auto value = option_value(arguments, i, "--args", problem)) {
            // An option given twice keeps its last value.
            options.args = *value;
        } else if (auto name = option_value(arguments, i, "--fn", problem)) {
            options.function = *name;
        } else if (auto edition = option_value(arguments, i, "--edition", problem)) {
            options.edition = edition_from_text(*edition);
            if (!options.edition) return "unknown edition `" + *edition + "` (expected 2015, 2018, 2021 or 2024)";
        } else if (!problem.empty()) {
            // Must be tested before the check for unknown options, or a trailing `--fn` would be
            // reported as unknown instead of lacking its value. The `option_value` calls for the
            // other names leave `problem` as it is.
            return problem;
        } else if (a.size() > 1 && a[0] == '-') {
            // The length test in the condition lets a lone `-` through to the file branch, where
            // it stands for standard input.
            return "unknown option `" + std::string(a) + "`";
        } else if (file_given) {
            return "only one file can be expanded at a time";
        } else {
            options.file = std::string(a);
            file_given = true;
            options.file_given = true;
        }
    }
    return std::nullopt;
}

void print_error(const SpanTable& spans, Span span, const std::string& fallback, const std::string& message) {
    std::fprintf(stderr, "%s: error: %s\n", position_of(spans, span, fallback).c_str(), message.c_str());
}

// Diagnostics in source order: by file, then by offset (the order found for a tie).
void sort_by_position(std::vector<Diagnostic>& diagnostics, const SpanTable& spans) {
    // Diagnostics whose span has no location get the largest key and so come last.
    auto key = [&](const Diagnostic& d) {
        const SourceLocation* l = spans.location(d.span);
        return l ? std::pair(l->file, l->lo) : std::pair(UINT32_MAX, UINT32_MAX);
    };
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [&](const Diagnostic& a, const Diagnostic& b) { return key(a) < key(b); });
}

// Writes by length and without a format string, so `%` and NUL bytes in the source come out
// unchanged.
void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Whether a top-level item ends after `tree`, followed by `next`: after a `;`, or after a
// braced body that is not part of an expression going on (`S { .. };`, `{ .. }.x`).
bool ends_item(const TokenTree& tree, const TokenTree* next) {
    // Only the top level is seen here: a `;` inside a function's braces belongs to the group's own
    // tokens and ends nothing.
    if (tree.is_punct(';')) return true;
    if (!tree.is_group(Delimiter::Brace)) return false;
    // In `fn f() {} fn g() {}` the first braces are followed by `fn`, so the item ends there. In
    // `use a::{b, c};` they are followed by `;`, and the item ends one token later, at the `;`
    // itself.
    return next == nullptr || !(next->is_punct(';') || next->is_punct(',') || next->is_punct('.'));
}

// The tokens with plain spacing, each top-level item on a line of its own.
std::string render_items(const TokenStream& tokens) {
    std::string out;
    TokenStreamBuilder item;
    // Copied into a vector so that the loop can look one token tree ahead by index.
    std::vector<TokenTree> trees(tokens.begin(), tokens.end());
    for (size_t i = 0; i < trees.size(); ++i) {
        item.append(trees[i]);
        // The test for the last tree comes first: it keeps `trees[i + 1]` in range, and it writes
        // out trailing tokens that end in neither a `;` nor braces.
        if (i + 1 == trees.size() || ends_item(trees[i], &trees[i + 1])) {
            std::string text = print_source(item.finish());
            // Starts the next item with an empty builder, now that the finished one has been
            // printed.
            item = TokenStreamBuilder();
            while (!text.empty() && text.back() == '\n') text.pop_back();
            out += text;
            // Together with the trimming above, this gives exactly one line break after an item,
            // whether or not `print_source` ends its text with one.
            out += '\n';
        }
    }
    return out;
}

}  // namespace

// Reads and lexes the input, expands it, reports the diagnostics on standard error and then prints
// the result on standard output. One span table serves the source and the `--args` text, so that a
// diagnostic in either can be traced to its position; it has to live until the last output is
// rendered.
int run_expand(Arguments arguments) {
    Options options;
    // The whole command line is checked before `--help` or `--version` is acted on, so a bad
    // option next to `--help` is still a usage error.
    if (auto problem = parse_options(arguments, options)) return usage_error(*problem);
    if (options.help) {
        print_help();
        return exit_ok;
    }
    if (options.version) {
        print("vexil-expand " VEXIL_VERSION "\n");
        return exit_ok;
    }
    // Nothing to read at a terminal: say how to use the tool instead of waiting.
    if (!options.file_given && isatty(STDIN_FILENO)) {
        print_help();
        return exit_usage;
    }

    bool from_stdin = options.file == "-";
    std::string file_name = from_stdin ? "<stdin>" : options.file;
    std::optional<std::string> source = read_source(options.file);
    if (!source) {
        // `errno` has to be still the one `read_source` left, so no call that may change it
        // belongs between the two.
        std::fprintf(stderr, "vexil-expand: cannot read %s: %s\n", file_name.c_str(), std::strerror(errno));
        return exit_failure;
    }
    // For standard input the made-up path `./-` starts the search for a manifest at the current
    // directory. The argument of `value_or` is evaluated in any case, so the search runs even when
    // `--edition` is given.
    Edition edition = options.edition.value_or(cargo_edition_of(from_stdin ? "./-" : options.file));

    SpanTable spans;
    uint32_t file = spans.add_file(String(file_name));
    Result<TokenStream> tokens = lex(*source, file, spans, edition);
    if (!tokens.ok()) {
        print_error(spans, tokens.error().first_span(), file_name, std::string(tokens.error().first_text()));
        return exit_failure;
    }
    ExpansionRequest request;
    request.function = options.function;
    if (options.args) {
        // Lexed into the same table under a file name of its own, so that spans in the arguments
        // are shown as `<args>` and not as positions in the source.
        Result<TokenStream> lexed = lex(*options.args, "<args>", spans);
        if (!lexed.ok()) {
            print_error(spans, lexed.error().first_span(), "<args>", std::string(lexed.error().first_text()));
            return exit_failure;
        }
        request.args = *lexed;
    }

    // No span table is installed: the engine runs as under rustc, where spans cannot
    // be joined.
    FileExpansion expansion = expand_file(*tokens, request);
    // A name that matches nothing ends the run before anything is printed to standard output,
    // whereas a file without the attribute only gets a note and is still printed.
    if (options.function && expansion.expanded == 0) {
        std::fprintf(stderr, "%s: error: no function named `%s`\n", file_name.c_str(), options.function->c_str());
        return exit_failure;
    }
    if (expansion.expanded == 0)
        std::fprintf(stderr, "%s: note: no item carries `#[instrument]`; the file is printed as its tokens, comments left out (`--fn NAME` expands one function)\n",
                     file_name.c_str());

    bool failed = false;
    sort_by_position(expansion.diagnostics, spans);
    for (const Diagnostic& d : expansion.diagnostics) {
        // Only errors make the exit status 1; a run with nothing but warnings returns 0.
        failed |= d.severity == Severity::Error;
        std::fprintf(stderr, "%s: %s: %s\n", position_of(spans, d.span, file_name).c_str(),
                     d.severity == Severity::Error ? "error" : "warning", d.message.c_str());
    }

    if (options.spans) {
        // `--plain` has no effect on this branch, as the list of spans never goes through rustfmt.
        print(render_spans(expansion.tokens, spans, file));
    } else {
        std::string text = render_items(expansion.tokens);
        if (!options.plain) {
            // When no formatted text comes back, `text` keeps the plain spacing, so the output
            // does not depend on rustfmt being there.
            if (std::optional<std::string> formatted = format_with_rustfmt(text, std::string_view(edition_text(edition)))) text = std::move(*formatted);
        }
        print(text);
    }
    // Decided only after printing: a failed expansion still gives its output, and the caller
    // learns of the failure from the status.
    return failed ? exit_failure : exit_ok;
}

}  // namespace vexil::tool
