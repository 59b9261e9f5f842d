// Formatting Rust source with rustfmt, when it is installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexil::tool {

// `source` as `rustfmt --edition EDITION` formats it, or nothing when rustfmt is not
// on PATH, cannot be run, or rejects the source.
std::optional<std::string> format_with_rustfmt(std::string_view source, std::string_view edition);

}  // namespace vexil::tool
