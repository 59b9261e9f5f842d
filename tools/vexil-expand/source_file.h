// Reading source files and naming places in them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tokens/span.h"

namespace vexil::tool {

// The whole of a file, or of standard input for `-`; nothing (errno set) on failure.
std::optional<std::string> read_source(const std::string& path);

// A span just past the last character of `source`: where errors at the end of the
// file point.
Span end_of_file_span(std::string_view source, uint32_t file, SpanTable& spans);

// `FILE:LINE:COLUMN` of a span's start, or `fallback` for a span the table does not know.
std::string position_of(const SpanTable& spans, Span span, const std::string& fallback);

}  // namespace vexil::tool
