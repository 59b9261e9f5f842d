// Items, function signatures, whole source files.
#pragma once

#include "syntax/parse.h"

namespace vexil {

// An item with its outer attributes and visibility (any kind).
Result<NodeBox> parse_item(ParseStream& input);
// Whether an item starts here (after attributes): used by statement parsing.
bool peek_item_start(const ParseStream& input);
// A function item with a body of statements -> Fn.
Result<NodeBox> parse_fn_item(ParseStream& input);
// signature := const? async? unsafe? safe? (extern abi?)? fn name generics? ( params ) ret? where?
Result<NodeBox> parse_signature(ParseStream& input);
// A whole source file: inner attributes, then items -> SourceFile.
Result<NodeBox> parse_source_file(ParseStream& input);
// Whole-stream parse of a source file (leftover tokens are errors).
Result<NodeBox> parse_file(const TokenStream& tokens);

}  // namespace vexil
