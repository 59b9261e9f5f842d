/*
 * Reads source text as raw bytes and turns positions in it into spans and printable places. The
 * text that read_source returns can be passed to end_of_file_span, which registers a location in
 * the span table; position_of looks such locations up again.
 */
#include "source_file.h"

#include <cerrno>
#include <cstdio>

namespace vexil::tool {

std::optional<std::string> read_source(const std::string& path) {
    bool from_stdin = path == "-";
    std::FILE* f = from_stdin ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    bool failed = std::ferror(f) != 0;
    // fclose may change errno, so the value left by the read is put back for the caller.
    int saved = errno;
    if (!from_stdin) std::fclose(f);
    errno = saved;
    if (failed) return std::nullopt;
    return text;
}

Span end_of_file_span(std::string_view source, uint32_t file, SpanTable& spans) {
    SourceLocation end;
    end.file = file;
    end.lo = end.hi = static_cast<uint32_t>(source.size());
    end.line = end.column = 1;
    for (char c : source) {
        if (c == '\n') {
            ++end.line;
            end.column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++end.column;
        }
    }
    end.end_line = end.line;
    end.end_column = end.column;
    return spans.add(end);
}

std::string position_of(const SpanTable& spans, Span span, const std::string& fallback) {
    const SourceLocation* at = spans.location(span);
    if (!at) return fallback;
    return std::string(spans.file_name(at->file)) + ":" + std::to_string(at->line) + ":" + std::to_string(at->column);
}

}  // namespace vexil::tool
