// The tool's subcommands. `vexil-expand ARGS...` runs `expand`; `vexil-expand NAME
// ARGS...` runs the command NAME. A new command is one entry here and one file.
#pragma once

#include <span>
#include <string_view>

namespace vexil::tool {

using Arguments = std::span<const std::string_view>;

struct Command {
    std::string_view name;
    std::string_view summary;
    int (*run)(Arguments arguments);  // the arguments after the command's name
};

// Exit statuses.
inline constexpr int exit_ok = 0;
inline constexpr int exit_failure = 1;  // an expansion error, or input that cannot be read or lexed
inline constexpr int exit_usage = 2;    // a bad command line

int run_expand(Arguments arguments);
int run_parse(Arguments arguments);  // parse_command.cpp

inline constexpr Command commands[] = {
    {"expand", "expand every `#[instrument]` of a file and print the file (the default)", run_expand},
    {"parse", "parse Rust source files strictly (`--roundtrip`: and check their printed tokens)", run_parse},
};

}  // namespace vexil::tool
