// `#[instrument]` on an `impl` block or a `trait`: every method with a body is
// expanded as if it carried the block's attribute itself.
#pragma once

#include "tokens/token.h"

namespace vexil {

// Whether `item` is an `impl` block or a `trait` definition with a body: outer
// attributes, a visibility, `unsafe` or `auto`, then `impl` or `trait`, and a brace
// group last. Reads only the top-level tokens, for every expansion.
bool is_impl_or_trait(const TokenStream& item) noexcept;

// The block with each of its methods instrumented under `args`. A method that carries
// its own `#[instrument]`, a `const fn` and a method marked `#[no_instrument]` (the
// marker is removed) stay as written, and so does every other associated item. An
// argument error leaves the whole block as written, followed by the error.
TokenStream instrument_block(const TokenStream& args, const TokenStream& item);

}  // namespace vexil
