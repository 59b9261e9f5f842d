// The attribute's expansion: argument tokens and item tokens in, the replacement out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tokens/error.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil {

// Expands `#[instrument(args)]` on `item`. Never fails: errors come out as tokens
// that raise compile errors at their spans.
TokenStream instrument(const TokenStream& args, const TokenStream& item);

// The same expansion with the function body's statements left in the item: when
// `body` is valid (an input brace group), `stream` holds one body slot where that
// group's contents go, so that they are neither copied nor visited on the way out.
// instrument() is fill_body_slot(stream, body.contents()).
struct SlottedExpansion {
    TokenStream stream;
    TokenTree body;
};

// The stack an expansion may use. On the thread that calls the plug-in, the
// compiler's (8 MiB for rustc's main thread, 2 MiB at least for a thread that Rust
// spawns, such as those of rust-analyzer's proc-macro server), it takes at most
// `caller_stack_budget`, which holds every function but those nested a few hundred
// levels deep (a level costs 0.3 to 1.7 KiB optimised, up to 2.5 KiB unoptimised).
// Deeper input runs again on a thread with a stack of `deep_stack_size`: the nesting
// limit's worth of the costliest levels, twice over. Its budget leaves a margin for
// what runs below the deepest parse and above the expansion. Reserved address space;
// only what the input uses is ever touched.
inline constexpr size_t caller_stack_budget = 256 * 1024;
inline constexpr size_t deep_stack_size = 64 * 1024 * 1024;
inline constexpr size_t deep_stack_budget = deep_stack_size - 1024 * 1024;

// How the item's body came: whole, or (under the plug-in) withheld, its contents left
// with the compiler, with the compiler's print of them to decide from (bridge_abi.h).
struct ItemBody {
    bool withheld = false;
    StringView printed;
};

// The expansion, reading with at most `stack_budget` bytes of this thread's stack
// below the call. `out_of_stack` says that some read stopped at the budget's end and
// failed as input nested too deeply does: the same input may expand otherwise with
// more stack. `needs_contents`: the body is withheld and the expansion would read it
// (the strict read, or an item that is no function); nothing else is set then.
struct BudgetedExpansion {
    SlottedExpansion expansion;
    bool out_of_stack = false;
    bool needs_contents = false;
};
BudgetedExpansion instrument_within(const TokenStream& args, const TokenStream& item, size_t stack_budget,
                                    ItemBody body = {});

// For the tool and the tests (tool_sources.txt): the expansion under the caller's
// budget and, when that runs out, again on a thread of its own with the deep stack.
// Without such a thread the caller's budget decides.
SlottedExpansion instrument_slotted(const TokenStream& args, const TokenStream& item);

// For the tool and the tests (tool_sources.txt): runs `work(context)` on a thread of its
// own with a stack of `deep_stack_size`, under this thread's span table and edition,
// and waits for it. False when no such thread can be made: then nothing ran. An
// exception that `work` throws is thrown again here.
bool run_on_deep_stack(void (*work)(void* context), void* context);

// A body slot: an empty invisible group whose span id no token has.
inline constexpr uint32_t kBodySlotSpan = UINT32_MAX;
inline bool is_body_slot(const TokenEntry& e) {
    return e.kind == TokenKind::Group && e.span.id == kBodySlotSpan && e.delimiter == Delimiter::None && e.extent == 0;
}
// `stream` with `contents` in place of its body slots.
TokenStream fill_body_slot(const TokenStream& stream, const TokenStream& contents);

}  // namespace vexil
