// `vexil-expand parse [--roundtrip] FILE...`: parses every file strictly as a Rust
// source file and reports the first error of each file that fails; with
// `--roundtrip` it also checks that printing the tree gives back the lexed tokens.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "syntax/items.h"
#include "tokens/lexer.h"
#include "tokens/span.h"
#include "tokens/token.h"
#include "syntax/tree.h"

namespace vexil::tool {

namespace {

bool read_file(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    out = std::move(buffer).str();
    return true;
}

// Line and column (1-based, columns in characters) just past the end of `source`.
void end_position(std::string_view source, uint32_t& line, uint32_t& column) {
    line = 1;
    column = 1;
    for (char c : source) {
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++column;
        }
    }
}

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
std::string check_file(const std::string& file, bool roundtrip) {
    std::string source;
    if (!read_file(file, source)) return file + ": cannot read the file";
    SpanTable spans;
    SpanTableScope scope(&spans);
    uint32_t file_id = spans.add_file(file);
    Result<TokenStream> tokens = lex(source, file_id, spans);
    if (!tokens.ok()) return where(spans, tokens.error().first_span(), file) + ": " + tokens.error().first_text();
    // Errors at the end of the file point just past its last character.
    SourceLocation end_of_file;
    end_of_file.file = file_id;
    end_of_file.lo = end_of_file.hi = static_cast<uint32_t>(source.size());
    end_position(source, end_of_file.line, end_of_file.column);
    end_of_file.end_line = end_of_file.line;
    end_of_file.end_column = end_of_file.column;
    Span eof = spans.add(end_of_file);
    Result<NodeBox> tree = parse_file(tokens.value(), eof);
    if (!tree.ok()) return where(spans, tree.error().first_span(), file) + ": " + tree.error().first_text();
    if (roundtrip) {
        TokenStream printed = to_tokens(*tree.value());
        std::string message;
        if (first_difference(tokens.value(), printed, spans, file, message)) return message;
    }
    return {};
}

int run(Arguments args) {
    bool roundtrip = false;
    std::vector<std::string> files;
    bool options_done = false;
    for (std::string_view arg : args) {
        if (!options_done && arg == "--roundtrip") {
            roundtrip = true;
        } else if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "vexil-expand parse: unknown option `%.*s`\n", int(arg.size()), arg.data());
            std::fprintf(stderr, "usage: vexil-expand parse [--roundtrip] FILE...\n");
            return exit_usage;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: vexil-expand parse [--roundtrip] FILE...\n");
        return exit_usage;
    }
    size_t passed = 0, failed = 0;
    for (const std::string& file : files) {
        std::string message = check_file(file, roundtrip);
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
