// The entry point as one stream, for the tool and the tests; the plug-in takes the
// slotted expansion and fills the body slot on the compiler's side. Built only with
// the tool's engine (tool_sources.txt), not into the plug-in.
#include "entry/instrument.h"

namespace vexil {

TokenStream instrument(const TokenStream& args, const TokenStream& item) {
    SlottedExpansion expansion = instrument_slotted(args, item);
    if (!expansion.body.valid()) return expansion.stream;
    return fill_body_slot(expansion.stream, expansion.body.contents());
}

}  // namespace vexil
