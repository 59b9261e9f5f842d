// The `#[instrument(...)]` written on the function that the tool expands.
#pragma once

#include <optional>

#include "tokens/error.h"
#include "tokens/token.h"

namespace vexil::tool {

struct AttributeSplit {
    // The function without the attribute: the compiler hands a macro its item so.
    TokenStream item;
    // The tokens inside the attribute's delimiters (empty for `#[instrument]`), or
    // nothing when the function carries no such attribute.
    std::optional<TokenStream> args;
    // The attribute's `#`: where rustc reports what happens at the macro's call site.
    Span attribute_span;
};

// Whether the contents of an attribute's brackets name the attribute:
// `instrument`, `vexil::instrument` or `vexil_attributes::instrument` (a leading `::`
// allowed), with or without arguments.
bool names_instrument(const TokenStream& bracket_contents);

// Finds the first outer attribute `#[instrument]`, `#[vexil::instrument]` or
// `#[vexil_attributes::instrument]` (a leading `::` allowed) of the item and takes it
// out. `#[instrument = ...]` is an error, as rustc makes it for attribute macros.
Result<AttributeSplit> split_instrument_attribute(const TokenStream& item);

}  // namespace vexil::tool
