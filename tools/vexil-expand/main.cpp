// vexil-expand: the user's window into an expansion of `#[instrument]`.
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "commands.h"

namespace vexil::tool {
namespace {

const Command* find_command(std::string_view name) {
    for (const Command& command : commands)
        if (command.name == name) return &command;
    return nullptr;
}

int dispatch(Arguments arguments) {
    if (!arguments.empty()) {
        if (const Command* command = find_command(arguments.front())) return command->run(arguments.subspan(1));
    }
    return run_expand(arguments);
}

}  // namespace
}  // namespace vexil::tool

int main(int argc, char** argv) {
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // Errors are values throughout; this only keeps an allocation failure from
    // ending in an abort with no word said.
    try {
        return vexil::tool::dispatch(arguments);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexil-expand: internal error: %s\n", e.what());
        return vexil::tool::exit_failure;
    }
}
