// Unrecognised arguments as compiler warnings: per warning, a block declaring a
// deprecated constant whose note is the warning's message, used at once, so that the
// compiler's deprecation lint reports the note at the unrecognised input.

#include "attr/instrument_args.h"
#include "quote/quote.h"
#include "tokens/text.h"

namespace vexil::attr {

const SourceTemplate warning_template("argument warning", R"(
    #[warn(deprecated)]
    {
        #[deprecated(since = "not actually deprecated", note = #note)]
        const VEXIL_INSTRUMENT_WARNING: () = ();
        let _ = VEXIL_INSTRUMENT_WARNING;
    }
)");

TokenStream InstrumentArgs::warnings() const {
    TokenStreamBuilder out;
    out.open_group(Delimiter::Brace, Span::call_site());
    for (const SyntaxError& warning : parse_warnings) {
        for (const ErrorMessage& message : warning.messages()) {
            // Every token of the item, the note literal included, takes the span of the
            // unrecognised input.
            Binding bindings[] = {Binding{"note", concat("found unrecognized input, ", message.text)}};
            (void)warning_template.expand_into(out, message.start, bindings);
        }
    }
    out.close_group();
    return out.finish();
}

}  // namespace vexil::attr
