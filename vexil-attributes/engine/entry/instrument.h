// The attribute's expansion: argument tokens and item tokens in, the replacement out.
#pragma once

#include "attr/instrument_args.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace vexil {

// Expands `#[instrument(args)]` on `item`. Never fails: errors come out as tokens
// that raise compile errors at their spans.
TokenStream instrument(const TokenStream& args, const TokenStream& item);

// The strict path: the item must parse as a whole function item. Refuses `const fn`
// and instruments a desugared async method through its future.
Result<TokenStream> instrument_precise(attr::InstrumentArgs args, const TokenStream& item);
// The lenient path: only the function's head is parsed.
TokenStream instrument_speculative(attr::InstrumentArgs args, const TokenStream& item);

}  // namespace vexil
