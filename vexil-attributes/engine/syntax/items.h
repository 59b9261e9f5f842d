// Items, function signatures, whole source files.
//
// Tree shapes (children in order; `?` optional, `*` repeated):
//   Fn          Attr* Visibility `default`? Signature (Block | `;`)
//   Signature   `const`? `async`? (`unsafe` | `safe`)? Abi? `fn` name GenericParamList?
//               ParamList RetType? WhereClause?
//   Abi         `extern` string-literal?
//   ParamList   ( (SelfParam | Param | VariadicParam) (`,` ...)* `,`? )   a parenthesis group
//   Param       Attr* pattern `:` type
//   SelfParam   Attr* (`&` Lifetime? `mut`? `self` | `mut`? `self` (`:` type)?)
//   VariadicParam  Attr* (pattern `:`)? `.` `.` `.`
// A `$i:item` fragment is a GroupItem: an invisible group holding the item.
// Every item starts with its outer attributes and a Visibility node (empty when none is
// written; macro invocations and `macro_rules!` have none).
#pragma once

#include <vector>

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
// of the input attach to `scope`.
Result<NodeBox> parse_file(const TokenStream& tokens, Span scope = Span::call_site());

// ---- Read-only views for the code generator --------------------------------------
// Pointers point into the node given and live as long as it does; nullptr means absent.

// The outer attributes of an item (Attr nodes before its visibility), in order.
std::vector<const Node*> item_attrs(const Node& item);
// The item's Visibility node (empty when inherited), or nullptr for kinds without one.
const Node* item_visibility(const Node& item);

// Fn
const Node* fn_signature(const Node& fn);
// The body Block, or nullptr for a function declared with `;`.
const Node* fn_body(const Node& fn);

// Signature
const TokenTree* signature_const(const Node& sig);
const TokenTree* signature_async(const Node& sig);
const TokenTree* signature_unsafe(const Node& sig);
const TokenTree* signature_safe(const Node& sig);
inline bool signature_is_const(const Node& sig) { return signature_const(sig) != nullptr; }
inline bool signature_is_async(const Node& sig) { return signature_async(sig) != nullptr; }
inline bool signature_is_unsafe(const Node& sig) { return signature_unsafe(sig) != nullptr; }
const Node* signature_abi(const Node& sig);       // Abi: `extern` and its string, if any
const TokenTree* signature_fn_token(const Node& sig);
const TokenTree* signature_name(const Node& sig);
const Node* signature_generics(const Node& sig);  // GenericParamList
const Node* signature_param_list(const Node& sig);  // ParamList, the parenthesis group
// The parameters (SelfParam and Param nodes) in order, the variadic part excluded.
std::vector<const Node*> signature_params(const Node& sig);
// The commas of the parameter list in order (also the one after the variadic part).
std::vector<const TokenTree*> signature_param_commas(const Node& sig);
const Node* signature_variadic(const Node& sig);  // VariadicParam
const Node* signature_ret(const Node& sig);       // RetType: `->` type
const Node* signature_where(const Node& sig);     // WhereClause

// Parameters
bool is_receiver(const Node& param);  // a SelfParam
std::vector<const Node*> param_attrs(const Node& param);  // Param, SelfParam or VariadicParam
const Node* param_pattern(const Node& param);  // Param (and a named VariadicParam)
const Node* param_type(const Node& param);     // Param, or a typed SelfParam (`self: Box<Self>`)
const TokenTree* self_param_token(const Node& self_param);  // the `self` keyword
bool self_param_is_reference(const Node& self_param);       // `&self`, `&'a mut self`
bool self_param_is_mut(const Node& self_param);             // `mut self`, `&mut self`

}  // namespace vexil
