// Helpers shared by the argument-language tests: lexed argument text, positions
// rendered as `token@column`, and a compact summary of a parsed InstrumentArgs.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "attr/instrument_args.h"
#include "test_util.h"

namespace vexil::attr::test {

// Argument text lexed with real spans, not joined: positions read `text@column` of
// the token they point at.
struct Lexed : vexil::test::Source {
    // Spans are turned into columns through this object, so tokens must be rendered with the
    // `Lexed` they came from. Check `ok` before using `tokens`; on failure `lex_error` holds the
    // reason.
    explicit Lexed(std::string_view text) : Source(text, vexil::test::Joining::Off, "args.rs") {}
};

// The functions in this header are `inline` because several test files include it, and ordinary
// definitions would clash at link time.
inline std::string level_summary(const Level& level) {
    switch (level.kind()) {
        case Level::Trace: return "Trace";
        case Level::Debug: return "Debug";
        case Level::Info: return "Info";
        case Level::Warn: return "Warn";
        case Level::Error: return "Error";
        // `path()` is dereferenced only for this kind; the fixed levels have no tokens of their
        // own to show.
        case Level::Path: return "path(" + std::string(to_string(to_tokens(*level.path()))) + ")";
    }
    // Reached only if `kind()` holds a value outside the cases above. With no `default` label,
    // compilers can warn when a new level isn't handled.
    return "?";
}

inline std::string lit_summary(const LitStrOrIdent& value) {
    return std::string(value.is_lit_str() ? "lit:" : "ident:") + std::string(see_through(value.token()).text());
}

// The level comes first whatever the source order, so `ret(Display, level = Level::TRACE)` gives
// `(level=path(Level :: TRACE),Display)`. With neither set the result is `()`, which makes a bare
// `err` read `err()`.
inline std::string event_summary(const EventArgs& event) {
    std::string out = "(";
    if (event.level_arg) out += "level=" + level_summary(*event.level_arg);
    if (event.mode != FormatMode::Default) {
        // The comma is needed only when a level stands before the mode.
        if (event.level_arg) out += ",";
        out += event.mode == FormatMode::Debug ? "Debug" : "Display";
    }
    return out + ")";
}

// Fields in the order of the record; absent ones left out; `default` for none at all.
inline std::string summary(const InstrumentArgs& args, const Lexed& lexed) {
    std::string out;
    auto add = [&](const std::string& part) {
        // The space goes before each part except the first, so absent fields leave no gaps and the
        // result can be compared exactly.
        if (!out.empty()) out += ' ';
        out += part;
    };
    if (args.level_arg) add("level=" + level_summary(*args.level_arg));
    if (args.name) add("name=" + lit_summary(*args.name));
    if (args.target_arg) add("target=" + lit_summary(*args.target_arg));
    if (args.parent) add("parent=(" + std::string(to_string(args.parent->to_tokens())) + ")");
    if (args.follows_from) add("follows_from=(" + std::string(to_string(args.follows_from->to_tokens())) + ")");
    if (!args.skips.empty()) {
        std::string list;
        for (const TokenTree& ident : args.skips) list += (list.empty() ? "" : ",") + std::string(ident.text());
        add("skips=[" + list + "]");
    }
    if (args.skip_all) add("skip_all");
    if (args.fields) add("fields=[" + std::string(to_string(args.fields->to_tokens())) + "]");
    if (args.err_args) add("err" + event_summary(*args.err_args));
    if (args.ret_args) add("ret" + event_summary(*args.ret_args));
    // Warnings are listed by position alone, such as `warnings=[foo@1,=@5]`; their message text is
    // left to the warning tests.
    if (!args.parse_warnings.empty()) {
        std::string list;
        for (const SyntaxError& w : args.parse_warnings)
            list += (list.empty() ? "" : ",") + lexed.at(w.first_span());
        add("warnings=[" + list + "]");
    }
    return out.empty() ? "default" : out;
}

// The whole-argument parse of `text`: its summary, or `error: message | where`.
inline std::string outcome(std::string_view text) {
    Lexed lexed(text);
    if (!lexed.ok) return "lex error: " + lexed.lex_error;
    Result<InstrumentArgs> args = parse_instrument_args(lexed.tokens);
    if (!args.ok()) {
        const SyntaxError& e = args.error();
        std::string out = "error: " + std::string(e.first_text()) + " | " + lexed.at(e.first_span());
        // Only the first message is shown in full; the rest are counted, so an error with three
        // messages ends in ` (+2 more)`. Tests that expect a single message thereby fail if others
        // join it.
        if (e.messages().size() != 1) out += " (+" + std::to_string(e.messages().size() - 1) + " more)";
        return out;
    }
    return summary(args.value(), lexed);
}

// Every token of a stream as `text@column`, groups as `(@column ... )@column`; a joint
// punctuation is marked `~`.
inline std::string located(const TokenStream& stream, const Lexed& lexed) {
    std::string out;
    auto add = [&](const std::string& part) {
        if (!out.empty()) out += ' ';
        out += part;
    };
    for (const TokenTree& tree : stream) {
        if (tree.is_group()) {
            // Both tables are indexed by the numeric value of the delimiter, so their order must
            // match that of the enumerators: parenthesis, brace, bracket, none. Reordering the
            // enum would mislabel groups without a compile error.
            static constexpr const char* open[] = {"(", "{", "[", "<none>"};
            static constexpr const char* close[] = {")", "}", "]", "</none>"};
            int d = int(tree.delimiter());
            add(std::string(open[d]) + "@" + lexed.column(tree.span_open()));
            std::string inner = located(tree.contents(), lexed);
            // An empty group adds nothing between its delimiters, which keeps a single space
            // there, as in `{@call-site }@call-site`.
            if (!inner.empty()) add(inner);
            add(std::string(close[d]) + "@" + lexed.column(tree.span_close()));
        } else if (tree.is_punct()) {
            // The mark goes between the character and its position, so `::` at columns 14 and 15
            // reads `:~@14 :@15`.
            add(std::string(1, tree.ch()) + (tree.spacing() == Spacing::Joint ? "~" : "") + "@" +
                lexed.column(tree.span()));
        } else {
            add(std::string(tree.text()) + "@" + lexed.column(tree.span()));
        }
    }
    return out;
}

}  // namespace vexil::attr::test
