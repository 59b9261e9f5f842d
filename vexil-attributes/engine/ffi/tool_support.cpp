// The part of the C ABI bridge that only the tests use: an expansion written as plain
// records, one per token (the plug-in writes the compact form, compact_output.h).
// Built only with the tool's engine (tool_sources.txt), not into the plug-in.
#include <cstdlib>
#include <cstring>

#include "ffi/bridge.h"
#include "ffi/compact_output.h"

namespace vexil::ffi {

namespace {

uint8_t kind_code(TokenKind k) {
    switch (k) {
        case TokenKind::Group: return VEXIL_TOKEN_GROUP;
        case TokenKind::Ident: return VEXIL_TOKEN_IDENT;
        case TokenKind::Punct: return VEXIL_TOKEN_PUNCT;
        case TokenKind::Literal: return VEXIL_TOKEN_LITERAL;
    }
    return VEXIL_TOKEN_PUNCT;
}

}  // namespace

int32_t write_records(const TokenStream& stream, VexilExpandOutput* output) noexcept {
    vexil_expand_output_free(output);
    uint32_t begin = stream.begin_index(), end = stream.end_index();
    if (begin == end) return VEXIL_STATUS_OK;
    const TokenBuffer& buffer = *stream.buffer().get();
    if (end > buffer.entries.size()) return fail_output(output, VEXIL_STATUS_INTERNAL_ERROR, "output stream out of its buffer");

    size_t text_len = 0;
    for (uint32_t i = begin; i < end; ++i) {
        const TokenEntry& e = buffer.entries[i];
        if (e.kind == TokenKind::Group && e.extent > end - i - 1)
            return fail_output(output, VEXIL_STATUS_INTERNAL_ERROR, "output group extends past its stream");
        if ((e.kind == TokenKind::Ident || e.kind == TokenKind::Literal) && uint64_t(e.text_offset) + e.text_len > buffer.text.size())
            return fail_output(output, VEXIL_STATUS_INTERNAL_ERROR, "output token text out of its buffer");
        if (e.kind == TokenKind::Ident || e.kind == TokenKind::Literal) text_len += e.text_len;
    }
    if (text_len >= UINT32_MAX)
        return fail_output(output, VEXIL_STATUS_INTERNAL_ERROR, "output stream too large");

    size_t n = end - begin;
    auto* records = static_cast<VexilTokenRecord*>(std::calloc(n, sizeof(VexilTokenRecord)));
    auto* text = static_cast<uint8_t*>(std::malloc(text_len == 0 ? 1 : text_len));
    if (!records || !text) {
        std::free(records);
        std::free(text);
        return fail_output(output, VEXIL_STATUS_OUT_OF_MEMORY, "out of memory");
    }
    output->records = records;
    output->record_count = n;
    output->text = text;
    output->text_len = text_len;

    size_t offset = 0;
    for (uint32_t i = begin; i < end; ++i) {
        const TokenEntry& e = buffer.entries[i];
        VexilTokenRecord& r = records[i - begin];
        r.kind = kind_code(e.kind);
        r.span = e.span.id;
        switch (e.kind) {
            case TokenKind::Group:
                r.delimiter = delimiter_code(e.delimiter);
                r.count = e.extent;
                r.span_open = e.span_open;
                r.span_close = e.span_close;
                break;
            case TokenKind::Punct:
                r.ch = static_cast<uint8_t>(e.ch);
                r.spacing = e.spacing == Spacing::Joint ? VEXIL_SPACING_JOINT : VEXIL_SPACING_ALONE;
                break;
            default:
                std::memcpy(text + offset, buffer.text.data() + e.text_offset, e.text_len);
                r.text_offset = uint32_t(offset);
                r.text_len = e.text_len;
                offset += e.text_len;
                break;
        }
    }
    return VEXIL_STATUS_OK;
}

TokenStream as_the_compiler_builds(const TokenStream& output, const TokenStream& args, const TokenStream& item) {
    if (output.empty()) return output;
    InputIndex input;
    input.add(args);
    input.add(item);
    PodVector<uint8_t> flags = flag_entries(output, input);
    const TokenBuffer& buffer = *output.buffer().get();
    uint32_t begin = output.begin_index();
    TokenStreamBuilder out;
    PodVector<uint32_t> ends;
    for (uint32_t i = begin; i < output.end_index(); ++i) {
        for (; !ends.empty() && ends.back() == i; ends.pop_back()) out.close_group();
        const TokenEntry& e = buffer.entries[i];
        if (e.kind != TokenKind::Group) {
            out.append(TokenTree(output.buffer(), i));
            continue;
        }
        if (flags[i - begin] & kOriginal) out.open_group(e.delimiter, e.span, Span{e.span_open}, Span{e.span_close});
        else out.open_group(e.delimiter, e.span);
        ends.push_back(i + 1 + e.extent);
    }
    for (; !ends.empty(); ends.pop_back()) out.close_group();
    return out.finish();
}

}  // namespace vexil::ffi
