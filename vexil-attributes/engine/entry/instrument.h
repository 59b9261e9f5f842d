// The attribute's expansion: argument tokens and item tokens in, the replacement out.
#pragma once

#include <cstdint>

#include "attr/instrument_args.h"
#include "tokens/error.h"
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
SlottedExpansion instrument_slotted(const TokenStream& args, const TokenStream& item);

// A body slot: an empty invisible group whose span id no token has.
inline constexpr uint32_t kBodySlotSpan = UINT32_MAX;
inline bool is_body_slot(const TokenEntry& e) {
    return e.kind == TokenKind::Group && e.span.id == kBodySlotSpan && e.delimiter == Delimiter::None && e.extent == 0;
}
// `stream` with `contents` in place of its body slots.
TokenStream fill_body_slot(const TokenStream& stream, const TokenStream& contents);

// The strict path: the item must parse as a whole function item. Refuses `const fn`
// and instruments a desugared async method through its future.
Result<TokenStream> instrument_precise(attr::InstrumentArgs args, const TokenStream& item);
// The lenient path: only the function's head is parsed.
TokenStream instrument_speculative(attr::InstrumentArgs args, const TokenStream& item);

}  // namespace vexil
