// A synchronous function whose result events are asked for keeps its body as its own
// code, inside a block labelled `'__vexil_body` whose value the events see. The body's
// early exits, `return` and `?`, are rewritten to leave that block instead of the
// function, so that their value passes the events too:
//
//   return v        break '__vexil_body v
//   e?              (match ::vexil::__private::Branch::branch(e) {
//                       ControlFlow::Continue(v) => v,
//                       ControlFlow::Break(r) => break '__vexil_body FromResidual::from_residual(r),
//                   })
//
// Closures, async blocks, const blocks and nested items have exits of their own and
// are left alone; so are macro arguments, which are not code until they expand, except
// those of the standard macros that evaluate their arguments in place (`println!`,
// `format!`, `write!`, `vec!` and the like), read as expressions when they parse so.
#pragma once

#include "attr/instrument_args.h"
#include "syntax/ast.h"
#include "syntax/tree.h"

namespace vexil {

// The label the rewritten exits leave; the block that carries it is the caller's.
inline constexpr StringView kBodyLabel = "__vexil_body";

// Whether the function is declared to return `!`: it never returns, so `ret` and
// `err` have nothing to record and it takes the shape without events.
bool never_returns(ast::Signature signature);

// Whether the body runs in the labelled block: a synchronous function with `ret` or
// `err` that can return.
bool runs_in_labelled_block(ast::Signature signature, const attr::InstrumentArgs& args);

// `break '__vexil_body` at `span`, resolved at the call site, where the block that
// carries the label is: a `return` written by a declarative macro has that macro's
// hygiene, under which the label would not be found.
TokenStream leave_body(Span span);

// Rewrites the early exits of a function body (a Block node), in place.
void route_early_exits(Node& body);

// Whether `tokens` may hold an early exit: a `return` or a `?` token anywhere.
bool may_exit_early(const TokenStream& tokens) noexcept;

}  // namespace vexil
