// Patterns.
//
// Shapes (children in order; `?` optional, `*` repeated; "group" means the node is a
// delimited group whose children are its contents):
//   IdentPat        `ref`? `mut`? name(Name) (`@` pattern)?
//   WildcardPat     `_`                          RestPat   `.` `.`
//   LitPat          `-`? literal | `true` | `false`
//   RangePat        bound? (`..=` | `..`) bound?  bound: LitPat or PathPat
//   RefPat          `&` `mut`? pattern           (`&&p` is two RefPats)
//   PathPat         QualifiedSelf? Path
//   StructPat       QualifiedSelf? Path StructPatFieldList
//   StructPatFieldList  brace group: (StructPatField `,`)* StructPatField? (`,` RestPat)?
//   StructPatField  Attr* (name(Name) | integer) `:` pattern     (`b: p`, `0: p`)
//                 | Attr* IdentPat                               (shorthand `a`, `ref mut a`)
//   RestPat         Attr* `.` `.`               (in struct patterns)
//   TupleStructPat  QualifiedSelf? Path TupleStructPatFieldList
//   TupleStructPatFieldList  parenthesis group: (pattern `,`)* pattern?
//   TuplePat        parenthesis group: (pattern `,`)* pattern?    (`()`, `(a,)`, `(..)`)
//   ParenPat        parenthesis group: pattern
//   SlicePat        bracket group: (pattern `,`)* pattern?
//   OrPat           `|`? pattern (`|` pattern)+ , or `|` pattern (a leading `|` alone)
//   MacroPat        Path `!` group-token
//   ConstBlockPat   `const` Block
//   GroupPat        invisible group: pattern
#pragma once

#include "syntax/parse.h"

namespace vexil {

// pattern := `|`? pattern-no-top-alt (`|` pattern-no-top-alt)*
Result<NodeBox> parse_pattern(ParseStream& input);
// A single alternative (function and closure parameters, `let`).
Result<NodeBox> parse_pattern_no_top_alt(ParseStream& input);

// The children of each node kind are read through the typed views of syntax/ast.h.

}  // namespace vexil
