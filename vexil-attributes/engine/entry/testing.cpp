// Each read of the entry on its own, for the tests; built only with the tool's engine
// (tool_sources.txt), not into the plug-in.
#include "entry/testing.h"

#include <utility>

#include "entry/instrument_internal.h"
#include "expand/maybe_item_fn.h"
#include "syntax/items.h"
#include "syntax/parse.h"
#include "tokens/span.h"

namespace vexil {

Result<TokenStream> instrument_strict(attr::InstrumentArgs args, const TokenStream& item) {
    VX_TRY(NodeBox fn_item, parse_whole<NodeBox>(item, Span::call_site(), parse_fn_item));
    return entry_detail::expand_strict(std::move(fn_item), args);
}

TokenStream instrument_lenient(attr::InstrumentArgs args, const TokenStream& item) {
    Result<MaybeItemFn> fn = MaybeItemFn::parse(item);
    if (!fn.ok()) return entry_detail::unreadable(fn.error(), item);
    return entry_detail::expand_lenient(*fn, std::move(args));
}

}  // namespace vexil
