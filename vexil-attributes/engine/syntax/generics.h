// Generic parameters, where clauses, lifetimes.
#pragma once

#include "syntax/parse.h"

namespace vexil {

// `<` params `>`  -> GenericParamList, or an empty box when no `<` follows.
Result<NodeBox> parse_opt_generic_params(ParseStream& input);
// `where` preds   -> WhereClause, or an empty box.
Result<NodeBox> parse_opt_where_clause(ParseStream& input);
// `'` ident       -> Lifetime (the identifier has the Name role)
Result<NodeBox> parse_lifetime(ParseStream& input);
// `for` `<` lifetimes `>` -> ForBinder (holding a GenericParamList), or an empty box.
Result<NodeBox> parse_opt_for_binder(ParseStream& input);

}  // namespace vexil
