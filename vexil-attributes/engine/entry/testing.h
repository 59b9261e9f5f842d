// Each read of the entry on its own, for the tests (tool_sources.txt): the plug-in
// only ever calls instrument_within, which picks the read.
#pragma once

#include "attr/instrument_args.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace vexil {

// The strict read: the item must parse as a whole function item. Refuses `const fn`
// and instruments a desugared async method through its future.
Result<TokenStream> instrument_strict(attr::InstrumentArgs args, const TokenStream& item);
// The lenient read: only the function's head is parsed.
TokenStream instrument_lenient(attr::InstrumentArgs args, const TokenStream& item);

}  // namespace vexil
