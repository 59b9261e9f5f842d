// Token streams shown to a person as a list of tokens with the source positions of
// their spans (as Rust source: tokens/source_printer.h).
#pragma once

#include <cstdint>
#include <string>

#include "tokens/span.h"
#include "tokens/token.h"

namespace vexil::tool {

// One line per token, `TOKEN  LINE:COLUMN-LINE:COLUMN` (the start of its span and the
// position just past its end) or `TOKEN  call-site`; a group shows as its opening and
// closing delimiters, each with its own span. Spans into another file than
// `main_file` show the file too (`<args>:1:8-1:13`). Line breaks inside a literal print as `\n`.
std::string render_spans(const TokenStream& stream, const SpanTable& spans, uint32_t main_file);

}  // namespace vexil::tool
