// The arguments of `#[instrument(...)]` and the record they are parsed into.
//
//   #[instrument(skip(self), level = "debug", fields(user.id = id), err)]
//
// Unknown input is skipped one token tree at a time and kept as warnings; a known
// argument that is malformed, repeated or in conflict with another ends the parse.
#pragma once

#include "attr/fields.h"
#include "attr/keywords.h"
#include "attr/level.h"
#include "attr/owned_node.h"
#include "syntax/parse.h"
#include "tokens/error.h"
#include "tokens/object_vector.h"
#include "tokens/pod_vector.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil::attr {

// A set of identifiers keyed by their text, iterated in the order they were
// inserted (the order written), so that whatever walks it is deterministic.
class IdentSet {
public:
    // False, and nothing inserted, when an identifier of the same text is present.
    bool insert(TokenTree ident);
    bool contains(StringView text) const noexcept;

    bool empty() const { return idents_.empty(); }
    size_t size() const { return idents_.size(); }
    const TokenTree* begin() const { return idents_.begin(); }
    const TokenTree* end() const { return idents_.end(); }

private:
    size_t slot_of(StringView text) const noexcept;
    void rehash();

    ObjectVector<TokenTree> idents_;  // in insertion order
    // Open addressing over the texts, so that a list of any length costs linear time:
    // each slot 0 (free) or an index into idents_ plus one; a power of two, at most
    // half full.
    PodVector<uint32_t> slots_;
};

// The identifiers of one `skip(...)` argument.
struct Skips {
    IdentSet idents;

    // skip := `skip` `(` ( any-ident ( `,` any-ident )* `,`? )? `)`
    static Result<Skips> parse(ParseStream& input);
};

struct InstrumentArgs {
    ObjectOptional<Level> level_arg;           // `level = ...`
    ObjectOptional<LitStrOrIdent> name;        // `name = ...` or a bare string literal
    ObjectOptional<LitStrOrIdent> target_arg;  // `target = ...`
    ObjectOptional<OwnedNode> parent;          // `parent = expression`
    ObjectOptional<OwnedNode> follows_from;    // `follows_from = expression`
    IdentSet skips;                           // `skip(...)`; empty counts as no `skip`
    bool skip_all = false;                    // `skip_all`
    ObjectOptional<Fields> fields;             // `fields(...)`
    ObjectOptional<EventArgs> err_args;        // `err` or `err(...)`; a later one wins
    ObjectOptional<EventArgs> ret_args;        // `ret` or `ret(...)`; a later one wins
    // One entry per unrecognised token tree, in source order: the lookahead's
    // message at that token (the opening delimiter of a group).
    ObjectVector<SyntaxError> parse_warnings;

    // args := ( `name` = ... | STRING | `target` = ... | `parent` = expr
    //         | `follows_from` = expr | level | skip | `skip_all` | fields
    //         | `err` event-args | `ret` event-args | `,` | <any token tree> )*
    static Result<InstrumentArgs> parse(ParseStream& input);

    // The span level: `level` when given, else `Level::Info`.
    Level level() const;
    // The span target: the `target` token when given, else `module_path!()` with the
    // call-site span.
    TokenStream target() const;
    // One brace group with the call-site span holding, per warning, a block that
    // makes the compiler report the warning's message at its span.
    TokenStream warnings() const;
};

// The entry's first step: the whole argument stream parsed as InstrumentArgs, errors
// at its end attached to the call site; tokens a nested parse left in a group fail it.
Result<InstrumentArgs> parse_instrument_args(const TokenStream& args);

}  // namespace vexil::attr
