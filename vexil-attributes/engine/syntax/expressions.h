// Expressions, with rustc's precedence and associativity.
//
// Shapes (children in order; `?` optional, `*` repeated; "group" means the node is a
// delimited group whose children are its contents):
//   LitExpr         literal | `true` | `false`
//   PathExpr        QualifiedSelf? Path
//   MacroExpr       Path `!` group-token              (the arguments stay one opaque token)
//   StructExpr      QualifiedSelf? Path StructExprFieldList
//   StructExprFieldList  brace group: (StructExprField `,`)* StructExprField? StructBase?
//   StructExprField Attr* name(Name) (`:` expr)?      (a tuple index name is a plain token)
//   StructBase      `.` `.` expr?
//   CallExpr        expr ArgList                      ArgList: parenthesis group: expr (`,` expr)* `,`?
//   MethodCallExpr  expr `.` name(Name) GenericArgList? ArgList
//   FieldExpr       expr `.` (name(Name) | integer | float)   (`x.0.1` keeps the float `0.1`;
//                   in `x.0. 1` the float `0.` also holds the dot of the outer FieldExpr,
//                   which has no `.` child of its own)
//   IndexExpr       expr IndexArg                     IndexArg: bracket group: expr
//   TryExpr         expr `?`                          AwaitExpr   expr `.` `await`
//   PrefixExpr      (`-` | `!` | `*`) expr
//   RefExpr         `&` (`mut` | `raw` (`const` | `mut`))? expr      (`&&x` is two RefExprs)
//   BinaryExpr      expr op-tokens expr               (assignments and compound assignments too)
//   CastExpr        expr `as` type
//   RangeExpr       expr? (`..` | `..=`) expr?
//   BlockExpr       Attr* Label? (`unsafe` | `const` | `async` `move`?)? Block
//   Label           `'` name(Name) `:`
//   ClosureExpr     `async`? `move`? ClosureParamList RetType? expr
//   ClosureParamList  `|` (ClosureParam `,`)* ClosureParam? `|`   (or `|` `|` from `||`)
//   ClosureParam    Attr* pattern (`:` type)?
//   IfExpr          `if` expr Block ElseBranch?       ElseBranch: `else` (Block | IfExpr)
//   LetExpr         `let` pattern `=` expr            (in conditions and let chains)
//   MatchExpr       `match` expr MatchArmList
//   MatchArmList    brace group: Attr* (inner) MatchArm*
//   MatchArm        Attr* pattern MatchGuard? `=` `>` expr `,`?
//   MatchGuard      `if` expr
//   LoopExpr        Label? `loop` Block
//   WhileExpr       Label? `while` expr Block
//   ForExpr         Label? `for` pattern `in` expr Block
//   BreakExpr       `break` Lifetime? expr?           ContinueExpr  `continue` Lifetime?
//   ReturnExpr      `return` expr?
//   TupleExpr       parenthesis group: (expr `,`)* expr?    (`()`, `(a,)`, `(a, b)`)
//   ParenExpr       parenthesis group: expr
//   ArrayExpr       bracket group: (expr `,`)* expr? | expr `;` expr
//   GroupExpr       invisible group: expr
//   UnderscoreExpr  `_`
//   AttrExpr        Attr+ expr        (outer attributes on an expression whose own node is a
//                   group: a tuple, array, parenthesised or invisible-group expression)
// Outer attributes on an expression belong to the operand they precede, as in rustc:
// in `#[a] x + y` they are children of the PathExpr `x`; in `#[a] x.f()?` of the TryExpr.
#pragma once

#include "syntax/parse.h"
#include "tokens/text.h"

namespace vexil {

// A full expression; struct literals allowed.
Result<NodeBox> parse_expr(ParseStream& input);
// An expression where a struct literal is barred at the top (conditions, scrutinees,
// `for` iterators): `if x == S {}` reads `S` as a path.
Result<NodeBox> parse_expr_no_struct(ParseStream& input);
// block := `{` inner-attrs statements `}`        -> Block (a brace group)
Result<NodeBox> parse_block(ParseStream& input);
// Whether the expression ends a statement without `;` (blocks, `if`, `match`, loops...),
// looking through invisible groups. Async blocks are not among them.
bool is_block_like(const Node& expr);

// The children of each node kind are read through the typed views of syntax/ast.h.

}  // namespace vexil
