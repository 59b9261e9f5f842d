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

#include <string>
#include <vector>

#include "syntax/parse.h"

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

// ---- Read-only views for the code generator --------------------------------------
// Pointers point into the node given and live as long as it does; nullptr means absent.

// The outer attributes written on the expression itself (AttrExpr included), in order.
std::vector<const Node*> expr_attrs(const Node& expr);
// The expression under an AttrExpr; the expression itself otherwise.
const Node& expr_without_attrs(const Node& expr);

// BlockExpr
bool is_async_block(const Node& expr);           // `async { }` or `async move { }`
bool block_expr_is_move(const Node& expr);       // `async move { }`
bool block_expr_is_unsafe(const Node& expr);
bool block_expr_is_const(const Node& expr);
const Node* block_expr_label(const Node& expr);  // Label
const Node* block_expr_block(const Node& expr);  // the Block (braces and statements)

// CallExpr
const Node* call_callee(const Node& call);
// The argument expressions of a call or method call, in order.
std::vector<const Node*> call_args(const Node& call);
const Node* call_arg_list(const Node& call);     // the ArgList group

// MethodCallExpr
const Node* method_receiver(const Node& call);
const TokenTree* method_name(const Node& call);
const Node* method_turbofish(const Node& call);  // GenericArgList

// PathExpr: its Path, and the QualifiedSelf of `<T as Tr>::f`.
const Node* path_expr_path(const Node& expr);
const Node* path_expr_qualified_self(const Node& expr);
// The Path of a StructExpr.
const Node* struct_expr_path(const Node& expr);
// The Path of a MacroExpr, MacroStmt or MacroPat.
const Node* macro_path(const Node& macro);

// FieldExpr and friends
const Node* field_base(const Node& expr);
// The field token: an identifier, an integer, or a float holding two indices (`0.1`).
const TokenTree* field_token(const Node& expr);

// Operators
// The operand of a PrefixExpr, RefExpr, TryExpr, AwaitExpr, CastExpr or GroupExpr or
// ParenExpr (the one inner expression).
const Node* unary_operand(const Node& expr);
const Node* binary_lhs(const Node& expr);
const Node* binary_rhs(const Node& expr);
// The operator of a BinaryExpr as text (`+`, `&&`, `<<=`, `=`), empty for other nodes.
std::string binary_op(const Node& expr);
const Node* cast_type(const Node& expr);

// Elements of a TupleExpr or an ArrayExpr written as a list; the value and the length
// of `[x; N]` are its two elements.
std::vector<const Node*> sequence_elements(const Node& expr);

// Closures
const Node* closure_params(const Node& expr);    // ClosureParamList
std::vector<const Node*> closure_param_nodes(const Node& expr);  // ClosureParam nodes
const Node* closure_ret(const Node& expr);       // RetType
const Node* closure_body(const Node& expr);
bool closure_is_async(const Node& expr);
bool closure_is_move(const Node& expr);

// The argument group of a MacroExpr, MacroStmt or MacroPat, as one token.
const TokenTree* macro_args(const Node& macro);

}  // namespace vexil
