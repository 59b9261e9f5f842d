// Items, function signatures, whole source files.
//
// The shapes of the nodes (their children, in order) are declared in node_kinds.def.
#pragma once

#include "syntax/parse.h"

namespace vexil {

// An item with its outer attributes and visibility (any kind), as in a module or a block.
Result<NodeBox> parse_item(ParseStream& input);
// Whether an item starts here, outer attributes skipped: used by statement parsing.
// Macro invocations other than `macro_rules!` are not reported (they are statements);
// `unsafe {`, `const {`, `async {`/`async move`/`async |` and `static ||` are expressions.
bool peek_item_start(const ParseStream& input);
// A function item with a body of statements -> Fn.
Result<NodeBox> parse_fn_item(ParseStream& input);
// signature := const? async? (unsafe|safe)? (extern abi?)? fn name generics? ( params ) ret? where?
// Stops right before the body: a following `{` is not consumed.
Result<NodeBox> parse_signature(ParseStream& input);
// A whole source file: inner attributes, then items -> SourceFile.
Result<NodeBox> parse_source_file(ParseStream& input);
// Whole-stream parse of a source file (leftover tokens are errors). Errors at the end
// of the input attach to `scope`. For the tool and the tests (tool_support.cpp).
Result<NodeBox> parse_file(const TokenStream& tokens, Span scope = Span::call_site());

// The children of each node kind are read through the typed views of syntax/ast.h.

}  // namespace vexil
