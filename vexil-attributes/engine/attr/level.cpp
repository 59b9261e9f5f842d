/*
 * Turns `level = ...` and the optional parentheses after `err` or `ret` into values, and prints a
 * level back as tokens. EventArgs::parse reads up to two items through parse_event_item, which
 * records them in one shared EventArgs, so the second item is checked against what the first one
 * set. A `level` item goes on to Level::parse, where a string or number is looked up as a fixed
 * kind and a path is kept as a tree.
 */
#include "attr/level.h"

#include <utility>

#include "attr/keywords.h"
#include "syntax/paths.h"
#include "tokens/literal.h"
#include "tokens/pod_optional.h"
#include "tokens/text.h"

namespace vexil::attr {

namespace {

constexpr StringView unknown_level_message =
    "unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or \"error\", "
    "or a number 1-5";

bool equals_ignoring_ascii_case(StringView a, StringView b) {
    // Equal sizes are required first, which keeps `b[i]` in range below. Only the letters A to Z
    // are folded: 'W' becomes 'W' - 'A' + 'a' = 'w', so "WARN" matches "warn".
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

PodOptional<Level::Kind> level_named(StringView value) {
    static constexpr std::pair<StringView, Level::Kind> names[] = {
        {"trace", Level::Trace},
        {"debug", Level::Debug},
        {"info", Level::Info},
        {"warn", Level::Warn},
        {"error", Level::Error},
    };
    for (const auto& [text, kind] : names)
        if (equals_ignoring_ascii_case(value, text)) return kind;
    return {};
}

// The numbers run one above the enum's own values: Trace is 0 in Kind but is written as 1. Both 0
// and 6 give an empty result, which the caller reports.
PodOptional<Level::Kind> level_numbered(uint64_t n) {
    switch (n) {
        case 1: return Level::Trace;
        case 2: return Level::Debug;
        case 3: return Level::Info;
        case 4: return Level::Warn;
        case 5: return Level::Error;
        default: return {};
    }
}

StringView constant_name(Level::Kind kind) {
    switch (kind) {
        case Level::Trace: return "TRACE";
        case Level::Debug: return "DEBUG";
        case Level::Info: return "INFO";
        case Level::Warn: return "WARN";
        case Level::Error: return "ERROR";
        // Level::print writes a path level from its tree before it would ask for a name, so this
        // case only needs some valid constant to fall back on.
        case Level::Path: break;
    }
    return "INFO";
}

// One item of `err(...)` / `ret(...)`: `level = ...`, a format mode, or nothing.
Status parse_event_item(ParseStream& content, EventArgs& args) {
    // Tested before the format mode, so that a level may follow a mode: `err(Debug, level =
    // "warn")` is accepted, while a second `level` is refused before its value is read.
    if (kw::level.peek(content)) {
        if (args.level_arg) return content.error("expected only a single `level` argument");
        VX_TRY(Level&& level, Level::parse(content));
        args.level_arg = std::move(level);
        return success();
    }
    // Checked before looking at the token, so that a trailing `,` after a mode is
    // refused as well (at the closing parenthesis).
    if (args.mode != FormatMode::Default) return content.error("expected only a single format argument");
    // An item that is not an identifier counts as empty and is left unread. That makes `err()`
    // valid, and lets the caller complain about `err(5)` when it finds no comma.
    if (!content.peek_non_reserved_ident()) return success();
    TokenTree ident = see_through(content.bump());
    if (ident.text() == "Debug") {
        args.mode = FormatMode::Debug;
    } else if (ident.text() == "Display") {
        args.mode = FormatMode::Display;
    } else {
        return SyntaxError(ident.span(), "unknown event formatting mode, expected either `Debug` or `Display`");
    }
    return success();
}

}  // namespace

Result<Level> Level::parse(ParseStream& input) {
    // The keyword is consumed here, so a caller may only peek at it beforehand.
    VX_CHECK(parse_keyword_eq(input, kw::level));
    Lookahead lookahead(input);
    if (lookahead.peek_string_literal()) {
        TokenTree literal = see_through(input.bump());
        ObjectOptional<String> value = string_literal_value(literal.text());
        // A literal without a value and a name that is not in the table both leave `kind` empty,
        // so one check covers them.
        PodOptional<Kind> kind = value ? level_named(*value) : PodOptional<Kind>();
        // Reported after the value: at the next token, or at the end of the stream.
        if (!kind) return input.error(unknown_level_message);
        return Level(*kind);
    }
    if (lookahead.peek_integer_literal()) {
        TokenTree literal = see_through(input.bump());
        IntegerValue value = integer_literal_value(literal.text());
        // The number is looked up only when the literal was read successfully; otherwise it is
        // refused just like one out of range. `level = 2` gives Debug.
        PodOptional<Kind> kind = value.ok() ? level_numbered(value.value) : PodOptional<Kind>();
        if (!kind) return input.error(unknown_level_message);
        return Level(*kind);
    }
    // A level path may come as a `$l:path` or `$l:expr` fragment.
    if (lookahead.peek_ident() ||
        peek_invisible_group_holding(input, [](ParseStream& in) { return parse_path(in, PathStyle::Expr); })) {
        VX_TRY(NodeBox&& path, parse_path(input, PathStyle::Expr));
        return Level::from_path(OwnedNode(std::move(path)));
    }
    return lookahead.error();
}

void Level::print(TokenStreamBuilder& out) const {
    if (path_) {
        path_->print(out);
        return;
    }
    // The leading `::` makes the path start at the crate name, so a local module called `vexil`
    // does not capture it.
    const Span cs = Span::call_site();
    out.puncts("::", cs);
    out.ident("vexil", cs);
    out.puncts("::", cs);
    out.ident("Level", cs);
    out.puncts("::", cs);
    out.ident(constant_name(kind_), cs);
}

TokenStream Level::to_tokens() const {
    TokenStreamBuilder out;
    print(out);
    return out.finish();
}

Result<EventArgs> EventArgs::parse(ParseStream& input) {
    EventArgs args;
    if (!input.peek_group(Delimiter::Parenthesis)) return args;
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Parenthesis));
    ParseStream& content = group.contents;
    VX_CHECK(parse_event_item(content, args));
    // A single item such as `err(Debug)` ends here. For `ret(level = 2, Debug)` the first item
    // stops at the comma and the second call sets the mode, whereas `ret(Debug, Display)` fails in
    // that second call because the mode is already set.
    if (content.is_empty()) return args;
    if (!content.peek_punct(",")) return content.error("expected `,` or `)`");
    content.bump();
    VX_CHECK(parse_event_item(content, args));
    // Anything after the second item stays unread; the whole-argument parse reports
    // it when it ends ("unexpected token, expected `)`").
    return args;
}

}  // namespace vexil::attr
