// The engine's side of the C ABI in bridge_abi.h: flat token records to token
// streams and back. Exposed for tests; the plug-in only calls vexil_expand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ffi/bridge_abi.h"
#include "ffi/compact_output.h"
#include "tokens/error.h"
#include "tokens/token.h"

namespace vexil::ffi {

// Builds the stream that `count` records describe, in one pass. Every record is
// checked first (kind, delimiter, spacing, punctuation character, group extent
// within its parent, text range within `text` and on character boundaries, span ids
// below `span_count`); the error names the first bad record. `text` must be UTF-8:
// vexil_expand checks it once for both of its streams.
Result<TokenStream> read_records(const VexilTokenRecord* records, size_t count, std::string_view text,
                                 uint32_t span_count);

// Whether one of the records is a group whose contents are withheld.
bool has_withheld_group(const VexilTokens& tokens);
// Whether the item's one withheld group is `body`, the group whose contents an
// expansion left in place, known to `index` by its span (`stream` read from `item`).
bool only_body_withheld(const VexilTokens& item, const TokenStream& stream, const TokenTree& body,
                        const InputIndex& index);

// Writes `stream` into `*output` as records and text allocated for
// vexil_expand_output_free. Returns a VEXIL_STATUS_* value; on failure `*output`
// holds only the message.
int32_t write_records(const TokenStream& stream, VexilExpandOutput* output) noexcept;

}  // namespace vexil::ffi
