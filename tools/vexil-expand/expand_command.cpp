// `vexil-expand [--args 'ARGS'] [--spans] [--plain] [FILE|-]`: one expansion, as rustc
// would run it, printed as Rust source or as a list of tokens and spans.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "attribute.h"
#include "commands.h"
#include "entry/instrument.h"
#include "render.h"
#include "rustfmt.h"
#include "tokens/lexer.h"

namespace vexil::tool {

namespace {

constexpr std::string_view help_text = R"(usage: vexil-expand [--args 'ARGS'] [--spans] [--plain] [FILE|-]
       vexil-expand COMMAND [ARGS...]

Expands `#[instrument]` on the one function item in FILE (standard input when FILE
is `-` or missing) as rustc would, and prints the result as Rust source.

The attribute's arguments come from the first `#[instrument(...)]` written on the
function (also `#[vexil::instrument(...)]`, `#[vexil_attributes::instrument(...)]`).
That attribute is taken off the function before the expansion, as the compiler
takes it off before it calls the macro. Without one, the arguments are empty.

options:
  --args 'ARGS'  the arguments, as written between the attribute's parentheses;
                 they replace those of a written attribute (which is still taken off)
  --spans        instead of source, list every output token with the LINE:COLUMN of
                 the source its span points at, or `call-site` for the tokens that the
                 expansion made (a group: its opening and closing delimiter); spans in
                 the arguments of --args show as `<args>:LINE:COLUMN`
  --plain        print the tokens with plain spacing, without rustfmt
  -h, --help     print this help

The source is formatted with `rustfmt --edition 2021` when rustfmt is on PATH and
accepts it; otherwise the tokens are printed with plain spacing.

commands:
)";

constexpr std::string_view help_tail = R"(
exit status: 0 on success; 1 when the input cannot be read or lexed (the error is
printed as `FILE:LINE:COLUMN: message`); 2 for a bad command line.
)";

struct Options {
    std::optional<std::string> args;
    bool spans = false;
    bool plain = false;
    bool help = false;
    std::optional<std::string> file;  // nothing or `-`: standard input
};

void print_help() {
    std::fwrite(help_text.data(), 1, help_text.size(), stdout);
    for (const Command& command : commands) std::printf("  %-10.*s %.*s\n", int(command.name.size()), command.name.data(),
                                                        int(command.summary.size()), command.summary.data());
    std::fwrite(help_tail.data(), 1, help_tail.size(), stdout);
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "vexil-expand: %s\ntry `vexil-expand --help`\n", message.c_str());
    return exit_usage;
}

// Fills `options`; gives a message for a bad command line.
std::optional<std::string> parse_options(Arguments arguments, Options& options) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string_view a = arguments[i];
        if (a == "-h" || a == "--help") {
            options.help = true;
        } else if (a == "--spans") {
            options.spans = true;
        } else if (a == "--plain") {
            options.plain = true;
        } else if (a == "--args") {
            if (i + 1 >= arguments.size()) return "`--args` needs a value";
            options.args = std::string(arguments[++i]);
        } else if (a.substr(0, 7) == "--args=") {
            options.args = std::string(a.substr(7));
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option `" + std::string(a) + "`";
        } else if (options.file) {
            return "only one file can be expanded at a time";
        } else {
            options.file = std::string(a);
        }
    }
    return std::nullopt;
}

bool reads_stdin(const Options& options) { return !options.file || *options.file == "-"; }

// The whole of a file or of standard input; nothing (with errno set) on failure.
std::optional<std::string> read_input(const Options& options) {
    std::FILE* f = reads_stdin(options) ? stdin : std::fopen(options.file->c_str(), "rb");
    if (!f) return std::nullopt;
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    bool failed = std::ferror(f) != 0;
    int saved = errno;
    if (f != stdin) std::fclose(f);
    errno = saved;
    if (failed) return std::nullopt;
    return text;
}

// `FILE:LINE:COLUMN: message` for each message of the error.
void print_error(const SyntaxError& error, const SpanTable& spans, const std::string& fallback_file) {
    for (const ErrorMessage& m : error.messages()) {
        const SourceLocation* l = spans.location(m.start);
        if (l) std::fprintf(stderr, "%s:%u:%u: %s\n", spans.file_name(l->file).c_str(), l->line, l->column, m.text.c_str());
        else std::fprintf(stderr, "%s: %s\n", fallback_file.c_str(), m.text.c_str());
    }
}

void print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int run_expand(Arguments arguments) {
    Options options;
    if (auto problem = parse_options(arguments, options)) return usage_error(*problem);
    if (options.help) {
        print_help();
        return exit_ok;
    }

    std::string file_name = reads_stdin(options) ? "<stdin>" : *options.file;
    std::optional<std::string> source = read_input(options);
    if (!source) {
        std::fprintf(stderr, "vexil-expand: cannot read %s: %s\n", file_name.c_str(), std::strerror(errno));
        return exit_failure;
    }

    SpanTable spans;
    uint32_t file = spans.add_file(file_name);
    Result<TokenStream> tokens = lex(*source, file, spans);
    if (!tokens.ok()) {
        print_error(tokens.error(), spans, file_name);
        return exit_failure;
    }
    Result<AttributeSplit> split = split_instrument_attribute(*tokens);
    if (!split.ok()) {
        print_error(split.error(), spans, file_name);
        return exit_failure;
    }
    TokenStream args = split->args.value_or(TokenStream());
    if (options.args) {
        Result<TokenStream> lexed = lex(*options.args, "<args>", spans);
        if (!lexed.ok()) {
            print_error(lexed.error(), spans, "<args>");
            return exit_failure;
        }
        args = *lexed;
    }

    // As under rustc: the engine sees only spans, and this table lets it join them.
    TokenStream output;
    {
        SpanTableScope scope(&spans);
        output = instrument(args, split->item);
    }

    if (options.spans) {
        print(render_spans(output, spans, file));
        return exit_ok;
    }
    std::string text = render_source(output);
    if (!options.plain) {
        if (std::optional<std::string> formatted = format_with_rustfmt(text)) text = std::move(*formatted);
    }
    print(text);
    return exit_ok;
}

}  // namespace vexil::tool
