// Verbosity levels and the arguments of the result events `err(...)` and `ret(...)`.
#pragma once

#include <cstdint>

#include "attr/owned_node.h"
#include "tokens/error.h"
#include "tokens/object_optional.h"
#include "syntax/parse.h"
#include "tokens/token.h"

namespace vexil::attr {

// One of the five fixed levels, or a user-written path naming a level value.
class Level {
public:
    enum Kind : uint8_t { Trace, Debug, Info, Warn, Error, Path };

    // A fixed level: `Level lvl = Level::Debug;`. A `Path` level is made by `from_path`;
    // `Path` given here reads as `Info`.
    Level(Kind kind) : kind_(kind == Path ? Info : kind) {}
    static Level from_path(OwnedNode path) { return Level(std::move(path)); }

    // level := `level` `=` ( STRING | INTEGER | path )
    //   `level = "debug"`, `level = 2`, `level = Level::DEBUG`
    static Result<Level> parse(ParseStream& input);
    // `::vexil::Level::DEBUG` with the call-site span, or the path's own tokens.
    void print(TokenStreamBuilder& out) const;
    TokenStream to_tokens() const;

    Kind kind() const { return kind_; }
    // The parsed path of a `Path` level, else nullptr.
    const Node* path() const { return path_ ? &**path_ : nullptr; }

private:
    explicit Level(OwnedNode path) : kind_(Path), path_(std::move(path)) {}
    Kind kind_;
    ObjectOptional<OwnedNode> path_;
};

// How a result event formats its value; what `Default` means is the event's choice.
enum class FormatMode : uint8_t { Default, Display, Debug };

// The optional parenthesised arguments of `err` and `ret`.
struct EventArgs {
    ObjectOptional<Level> level_arg;  // `level = ...` inside the parentheses
    FormatMode mode = FormatMode::Default;

    // event-args := ( `(` item? ( `,` item? )? `)` )?
    // item       := level | `Debug` | `Display`
    // Runs just after the keyword `err` or `ret`. Without a parenthesis group next it
    // gives the default and consumes nothing.
    static Result<EventArgs> parse(ParseStream& input);

    // The event's own level when one was written, else `fallback`.
    Level level(Level fallback) const { return level_arg ? *level_arg : std::move(fallback); }
};

}  // namespace vexil::attr
