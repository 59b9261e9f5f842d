// The engine's side of the C ABI in bridge_abi.h: flat token records to token
// streams and back. Exposed for tests; the plug-in only calls vexil_expand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ffi/bridge_abi.h"
#include "ffi/compact_output.h"
#include "tokens/error.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil::ffi {

// Builds the stream that `count` records describe, in one pass. Every record is
// checked first (kind, delimiter, spacing, punctuation character, group extent
// within its parent, text range within `text` and on character boundaries, span ids
// below `span_count`); the error names the first bad record. `text` must be UTF-8:
// vexil_expand checks it once for both of its streams.
Result<TokenStream> read_records(const VexilTokenRecord* records, size_t count, StringView text,
                                 uint32_t span_count);

// Whether the expansion can stand for `tokens` (read as `stream`) although some of
// their groups came without contents: true when none did, or only `body`, the group
// whose contents the expansion left in place, known to `index` by its span.
bool withheld_groups_placed(const VexilTokens& tokens, const TokenStream& stream, const TokenTree& body,
                            const InputIndex& index);

// Replaces `*output` by a failure carrying `message`, and returns `status`.
// Allocation failure here only loses the message; the status still tells what
// happened.
int32_t fail_output(VexilExpandOutput* output, int32_t status, StringView message) noexcept;

// Writes `stream` into `*output` as records and text allocated for
// vexil_expand_output_free. Returns a VEXIL_STATUS_* value; on failure `*output`
// holds only the message. For the tests (tool_sources.txt): the plug-in writes the
// compact form.
int32_t write_records(const TokenStream& stream, VexilExpandOutput* output) noexcept;

}  // namespace vexil::ffi
