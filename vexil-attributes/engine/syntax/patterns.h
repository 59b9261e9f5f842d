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

#include <vector>

#include "syntax/parse.h"

namespace vexil {

// pattern := `|`? pattern-no-top-alt (`|` pattern-no-top-alt)*
Result<NodeBox> parse_pattern(ParseStream& input);
// A single alternative (function and closure parameters, `let`).
Result<NodeBox> parse_pattern_no_top_alt(ParseStream& input);

// ---- Read-only views for the code generator --------------------------------------
// Pointers point into the node given and live as long as it does; nullptr means absent.

// IdentPat
const TokenTree* ident_pat_name(const Node& pat);
bool ident_pat_is_ref(const Node& pat);
bool ident_pat_is_mut(const Node& pat);
const Node* ident_pat_subpattern(const Node& pat);  // the pattern after `@`

// RefPat
const Node* ref_pat_inner(const Node& pat);
bool ref_pat_is_mut(const Node& pat);

// StructPat: the pattern of each field in written order; a shorthand field gives its
// IdentPat, `b: q` gives `q`, and `..` gives nothing.
std::vector<const Node*> struct_pat_field_patterns(const Node& pat);
bool struct_pat_has_rest(const Node& pat);

// TuplePat, TupleStructPat, SlicePat: the element patterns in order.
std::vector<const Node*> pat_elements(const Node& pat);

// PathPat, StructPat, TupleStructPat, MacroPat: the Path.
const Node* pat_path(const Node& pat);

// OrPat: the alternatives in order.
std::vector<const Node*> or_pat_alternatives(const Node& pat);

}  // namespace vexil
