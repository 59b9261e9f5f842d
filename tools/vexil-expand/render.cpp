/*
 * Walks the source pieces of a stream once, in order, and writes each one's text, two spaces and a
 * position worked out from its span, so that groups and plain tokens need no separate handling
 * here.
 */
#include "render.h"

#include "tokens/source_printer.h"

namespace vexil::tool {

namespace {

std::string shown_position(const SpanTable& spans, Span span, uint32_t main_file) {
    // Tested ahead of the table lookup, so that a call-site span is never reported as unknown.
    if (span.is_call_site()) return "call-site";
    const SourceLocation* l = spans.location(span);
    if (!l) return "unknown";
    std::string position = std::to_string(l->line) + ":" + std::to_string(l->column) + "-" + std::to_string(l->end_line) +
                           ":" + std::to_string(l->end_column);
    if (l->file != main_file) return std::string(spans.file_name(l->file)) + ":" + position;
    return position;
}

}  // namespace

std::string render_spans(const TokenStream& stream, const SpanTable& spans, uint32_t main_file) {
    std::string out;
    for (const SourcePiece& piece : source_pieces(stream, InvisibleGroups::Transparent)) {
        if (piece.kind == PieceKind::Punct) {
            out.push_back(piece.ch);
        } else {
            for (char c : piece.text) {
                // A raw line break would spread one token over two output lines.
                if (c == '\n') out += "\\n";
                else out.push_back(c);
            }
        }
        out += "  ";
        out += shown_position(spans, piece.span, main_file);
        out.push_back('\n');
    }
    return out;
}

}  // namespace vexil::tool
