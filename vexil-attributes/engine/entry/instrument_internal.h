// The entry's two reads of an item, each on its own, and the function path: shared by
// the entry (instrument.cpp, instrument_block.cpp) and the tests' entry points
// (testing.cpp). Not for other callers.
#pragma once

#include "attr/instrument_args.h"
#include "entry/instrument.h"
#include "expand/maybe_item_fn.h"
#include "syntax/tree.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace vexil::entry_detail {

// The strict read's expansion of a whole function item. Takes `args` only when it
// succeeds, so that a failure leaves them to the lenient read.
Result<TokenStream> expand_strict(NodeBox&& fn_item, attr::InstrumentArgs& args);

// The lenient read's expansion: the body stays as raw tokens.
TokenStream expand_lenient(const MaybeItemFn& fn, attr::InstrumentArgs&& args);

// The function path under arguments already parsed, the body given whole: what the
// attribute on `item` gives once its arguments have parsed. A block's methods each go
// through it.
SlottedExpansion instrument_item_fn(attr::InstrumentArgs args, const TokenStream& item);

// What an item that cannot be read at all becomes.
TokenStream unreadable(const SyntaxError& error, const TokenStream& item);

}  // namespace vexil::entry_detail
