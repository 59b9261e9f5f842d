// libFuzzer target for the C ABI entry, fed token records built directly, not
// through the lexer: invisible groups (which the lexer never makes), punctuation
// and texts in any order, and identifier and literal texts the lexer would not
// produce (`r#fn`, `-1`, texts with spaces), as a procedural macro may receive them.
//
// Build:  cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DVEXIL_FUZZ=ON
//         cmake --build build/fuzz --target fuzz_records
// Run:    build/fuzz/fuzz_records -max_len=4096 -timeout=5 fuzz/corpus-records fuzz/seeds/records
//
// Each input byte is one step: its low three bits choose what to append (open a
// group, close one, punctuation, an identifier or literal from a table, the switch
// from the arguments to the item, a text of the next bytes, a span id), the other
// bits which one. The target checks that the entry never reports an internal error,
// that it refuses only input it was given malformed (text that is not UTF-8), that
// its result's records are well formed, and that a second expansion gives the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ffi/bridge.h"
#include "ffi/bridge_abi.h"

namespace {

constexpr std::string_view punctuation = "=<>!~+-*/%^&|@.,;:#$?'";

// Identifiers: 32 reached by one step kind, 16 more by another.
constexpr std::string_view words[48] = {
    "fn", "async", "const", "unsafe", "pub", "self", "Self", "crate", "r#fn", "r#self", "_", "mut",
    "ref", "move", "let", "return", "impl", "dyn", "for", "if", "match", "as", "await", "Box",
    "pin", "__self", "_self", "x", "y", "u8", "Ok", "Err",
    "skip", "fields", "err", "ret", "level", "name", "target", "parent", "follows_from", "Debug",
    "Display", "Future", "Output", "Result", "a b", "\xC3\xA9t\xC3\xA9",
};

constexpr std::string_view literals[16] = {
    "1", "0u8", "-1", "1.5e3", "\"s\"", "\"debug\"", "\"info\"", "b'x'", "'c'", "r#\"raw\"#", "b\"x\"",
    "c\"x\"", "\"\\u{1F600}\"", "0x_ff", "1 + 1", "\"\"",
};

struct Builder {
    std::vector<VexilTokenRecord> records;
    std::vector<size_t> open;
    std::string text;
    size_t arg_records = 0;
    bool in_item = false;
    bool raw_text = false;  // a text came from the input bytes: may not be UTF-8
    uint32_t next_span = 1;

    static constexpr uint32_t span_count = 256;

    uint32_t span() {
        uint32_t s = next_span;
        next_span = next_span % (span_count - 1) + 1;
        return s;
    }
    void close_all() {
        while (!open.empty()) close();
    }
    void close() {
        size_t at = open.back();
        open.pop_back();
        records[at].count = uint32_t(records.size() - at - 1);
    }
    void with_text(uint8_t kind, std::string_view t) {
        VexilTokenRecord r{};
        r.kind = kind;
        r.text_offset = uint32_t(text.size());
        r.text_len = uint32_t(t.size());
        r.span = span();
        text.append(t);
        records.push_back(r);
    }

    void step(uint8_t byte, const uint8_t*& data, const uint8_t* end) {
        uint8_t which = byte >> 3;
        switch (byte & 7) {
            case 0: {
                VexilTokenRecord r{};
                r.kind = VEXIL_TOKEN_GROUP;
                r.delimiter = which % 4;  // None included: invisible groups
                r.span = span();
                r.span_open = span();
                r.span_close = span();
                open.push_back(records.size());
                records.push_back(r);
                break;
            }
            case 1:
                if (!open.empty()) close();
                break;
            case 2:
            case 3: {
                VexilTokenRecord r{};
                r.kind = VEXIL_TOKEN_PUNCT;
                r.ch = static_cast<uint8_t>(punctuation[which % punctuation.size()]);
                r.spacing = (byte & 1) ? VEXIL_SPACING_JOINT : VEXIL_SPACING_ALONE;
                r.span = span();
                records.push_back(r);
                break;
            }
            case 4:
                with_text(VEXIL_TOKEN_IDENT, words[which]);
                break;
            case 5:
                if (which < 16)
                    with_text(VEXIL_TOKEN_LITERAL, literals[which]);
                else
                    with_text(VEXIL_TOKEN_IDENT, words[which + 16]);
                break;
            case 6: {
                // A text of the next `which % 8 + 1` bytes, as an identifier or a literal.
                size_t n = std::min<size_t>(which % 8 + 1, size_t(end - data));
                if (n == 0) break;
                raw_text = true;
                with_text(which & 1 ? VEXIL_TOKEN_LITERAL : VEXIL_TOKEN_IDENT,
                          std::string_view(reinterpret_cast<const char*>(data), n));
                data += n;
                break;
            }
            default:
                if (which & 1) {
                    next_span = which % (span_count - 1) + 1;
                } else if (!in_item) {
                    close_all();
                    arg_records = records.size();
                    in_item = true;
                }
                break;
        }
    }
};

struct Outcome {
    int32_t status;
    std::vector<unsigned char> bytes;
};

// What is wrong with the result's records, or null: kinds, span ids, group counts
// within their parent, texts within the result's text.
const char* malformed_output(const VexilExpandOutput& out, uint32_t span_count) {
    std::vector<size_t> group_ends;
    for (size_t i = 0; i < out.record_count; ++i) {
        while (!group_ends.empty() && group_ends.back() == i) group_ends.pop_back();
        const VexilTokenRecord& r = out.records[i];
        if (r.kind > VEXIL_TOKEN_CONTENTS) return "unknown record kind";
        // An id resolved at the call site stands at an input span; an input tree is
        // referred to by its own id.
        uint32_t location = r.span & ~VEXIL_SPAN_AT_CALL_SITE;
        if (location >= span_count) return "span id out of range";
        if (location != r.span && (r.kind == VEXIL_TOKEN_ORIGINAL || r.kind == VEXIL_TOKEN_CONTENTS))
            return "input tree referred to by a span resolved at the call site";
        size_t limit = group_ends.empty() ? out.record_count : group_ends.back();
        if (r.kind == VEXIL_TOKEN_GROUP) {
            if (r.count > limit - i - 1) return "group extends past its parent";
            group_ends.push_back(i + 1 + r.count);
        }
        bool has_text = r.kind == VEXIL_TOKEN_IDENT || r.kind == VEXIL_TOKEN_LITERAL || r.kind == VEXIL_TOKEN_SOURCE;
        if (has_text && (r.text_len == 0 || uint64_t(r.text_offset) + r.text_len > out.text_len))
            return "text out of range";
    }
    return nullptr;
}

// As the plug-in calls the engine, without its deep thread: input too deep for the
// default budget is asked again with that budget named, which reads it as far as it can.
Outcome expand(const VexilExpandInput& request) {
    VexilExpandInput input = request;
    VexilExpandOutput out{};
    int32_t status = vexil_expand(&input, &out);
    if (status == VEXIL_STATUS_NEEDS_DEEP_STACK) {
        if (out.record_count != 0) {
            std::fprintf(stderr, "fuzz_records: output beside a request for a deep stack\n");
            std::abort();
        }
        vexil_expand_output_free(&out);
        input.stack_budget = VEXIL_CALLER_STACK_BUDGET;
        status = vexil_expand(&input, &out);
    }
    Outcome o{status, {}};
    auto* records = reinterpret_cast<const unsigned char*>(out.records);
    o.bytes.assign(records, records + out.record_count * sizeof(VexilTokenRecord));
    o.bytes.insert(o.bytes.end(), out.text, out.text + out.text_len);
    if (status == VEXIL_STATUS_OK) {
        if (const char* problem = malformed_output(out, input.span_count)) {
            std::fprintf(stderr, "fuzz_records: malformed output: %s\n", problem);
            std::abort();
        }
    }
    vexil_expand_output_free(&out);
    return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Builder b;
    const uint8_t* end = data + size;
    while (data < end) {
        uint8_t byte = *data++;
        b.step(byte, data, end);
    }
    b.close_all();
    if (!b.in_item) b.arg_records = 0;  // no switch: every record is the item

    VexilExpandInput input{{b.records.data(), b.arg_records},
                           {b.records.data() + b.arg_records, b.records.size() - b.arg_records},
                           reinterpret_cast<const uint8_t*>(b.text.data()),
                           b.text.size(),
                           Builder::span_count,
                           0};
    Outcome first = expand(input);
    if (first.status == VEXIL_STATUS_INTERNAL_ERROR) {
        std::fprintf(stderr, "fuzz_records: internal error\n");
        std::abort();
    }
    if (first.status == VEXIL_STATUS_MALFORMED_INPUT && !b.raw_text) {
        std::fprintf(stderr, "fuzz_records: well-formed records refused\n");
        std::abort();
    }
    Outcome second = expand(input);
    if (second.status != first.status || second.bytes != first.bytes) {
        std::fprintf(stderr, "fuzz_records: two expansions differ\n");
        std::abort();
    }
    return 0;
}
