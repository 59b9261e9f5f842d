// vexil-expand: the user's window into an expansion of `#[instrument]`.
#include <csignal>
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
    // Run as `cargo vexil-expand ARGS...`, the tool gets the subcommand's name first.
    // (A file of that name is still read as `./vexil-expand`.)
    if (!arguments.empty() && arguments.front() == "vexil-expand") arguments = arguments.subspan(1);
    if (!arguments.empty()) {
        if (const Command* command = find_command(arguments.front())) return command->run(arguments.subspan(1));
    }
    return run_expand(arguments);
}

}  // namespace
}  // namespace vexil::tool

// The tool's entry point; the binary that cargo builds calls it from its Rust `main`.
extern "C" int vexil_expand_main(int argc, char** argv) noexcept {
#ifdef SIGPIPE
    // Output to a closed pipe (`| head`) ends the tool quietly, as it does a C
    // program; Rust's start-up code ignores the signal.
    std::signal(SIGPIPE, SIG_DFL);
#endif
    // Errors are values throughout; this only keeps an allocation failure from
    // ending in an abort with no word said.
    try {
        std::vector<std::string_view> arguments(argv + 1, argv + argc);
        return vexil::tool::dispatch(arguments);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vexil-expand: internal error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "vexil-expand: internal error\n");
    }
    return vexil::tool::exit_failure;
}

#ifndef VEXIL_EXPAND_NO_MAIN
int main(int argc, char** argv) { return vexil_expand_main(argc, argv); }
#endif
