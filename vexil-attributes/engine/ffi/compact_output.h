// The engine's result written for the plug-in with as little work as possible on the
// compiler's side: trees passed through unchanged become references to the
// compiler's own trees, and runs of generated tokens that all carry the call-site
// span become one piece of source text, which the compiler lexes in one call.
#pragma once

#include <cstdint>

#include "ffi/bridge_abi.h"
#include "tokens/pod_vector.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil::ffi {

// The record code (VEXIL_DELIMITER_*) of delimiter `d`.
uint8_t delimiter_code(Delimiter d);

// For each span id of the input, the input token or group that carries it (as its
// token span or its whole span). A hash table sized by the tokens added, not by the
// span ids: the ids are the caller's, and a few tokens may carry ids of any size.
class InputIndex {
public:
    void add(const TokenStream& stream);

    struct Owner {
        const TokenBuffer* buffer = nullptr;
        uint32_t index = 0;
    };
    // The owner of span id `span`; a null buffer when it has none. Inline: it runs per
    // output entry.
    Owner owner(uint32_t span) const {
        if (span == 0 || slots_.empty()) return Owner{};
        const Slot* slots = slots_.data();
        for (size_t i = slot_of(span);; i = (i + 1) & mask_) {
            if (slots[i].span == span) return Owner{slots[i].buffer, slots[i].index};
            if (slots[i].span == 0) return Owner{};
        }
    }
    // Slots held, for the tests: at most four per token added.
    size_t capacity() const { return slots_.size(); }

private:
    // Span 0 (the call site) is never a key: it marks an empty slot.
    struct Slot {
        uint32_t span;
        uint32_t index;
        const TokenBuffer* buffer;
    };
    size_t slot_of(uint32_t span) const { return size_t((uint64_t(span) * 0x9E3779B97F4A7C15ull) >> shift_); }
    void grow(size_t entries);

    PodVector<Slot> slots_;
    size_t used_ = 0;
    size_t mask_ = 0;
    unsigned shift_ = 64;
};

// Records and text of `stream` in the compact form (bridge_abi.h: VEXIL_TOKEN_ORIGINAL,
// VEXIL_TOKEN_SOURCE and VEXIL_TOKEN_CONTENTS besides the plain kinds). A body slot
// (entry/instrument.h) stands for the contents of `body`, an input group: one
// VEXIL_TOKEN_CONTENTS record when the index knows the group by its span, else its
// contents written out. Throws std::bad_alloc when memory runs out.
struct CompactOutput {
    PodVector<VexilTokenRecord> records;
    String text;
};
CompactOutput write_compact(const TokenStream& stream, const InputIndex& input, const TokenTree& body = {});

// What write_compact makes of each entry of `stream`, one flag byte per entry from the
// stream's first. kOriginal: the tree is the compiler's own, passed through unchanged
// (same spans and tokens all the way down), and goes back as a reference to it. This
// is the one rule for the delimiter spans of output groups: only such a group keeps
// the compiler's spans for its delimiters, since stable rustc cannot give a group the
// plug-in builds separate ones, so that any other group has its whole span on both.
// kSource: the tree can be written as source text (call-site spans, and text that
// lexes back to exactly these tokens).
enum EntryFlag : uint8_t { kOriginal = 1, kSource = 2 };
PodVector<uint8_t> flag_entries(const TokenStream& stream, const InputIndex& input);

// `output`, an expansion of `args` and `item` with its body slots filled, as the
// compiler holds it once the plug-in has handed it back: groups that are not
// kOriginal get their whole span on both delimiters. For the tool
// (tool_sources.txt), which shows the spans the compiler sees.
TokenStream as_the_compiler_builds(const TokenStream& output, const TokenStream& args, const TokenStream& item);

}  // namespace vexil::ffi
