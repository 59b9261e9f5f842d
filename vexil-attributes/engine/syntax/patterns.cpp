// Patterns.
#include "syntax/patterns.h"

#include "syntax/attributes.h"
#include "syntax/expressions.h"
#include "syntax/paths.h"

namespace vexil {

namespace {

// `allow_range` is false only for the operand of `&`. A bound read there is returned alone and the
// range operator after it stays unread.
Result<NodeBox> parse_pat(ParseStream& input, bool allow_range);

// The operator is matched whole, like `=` in the path parser, so the first half of a `||` does not
// count as a separator between alternatives.
bool peek_alt_bar(const ParseStream& input) { return input.peek_op("|"); }

// Matches exactly two dots. `..=` is a different operator, which is why parse_pat tests for it
// separately when a pattern opens with dots.
bool peek_rest(const ParseStream& input) {
    return input.peek_op("..");
}

// `..=` or `..` after a range bound, or `...`, the older editions' spelling of `..=`.
int range_op_width(const ParseStream& input) {
    // The result counts punctuation tokens, one per character, and finish_range bumps that many. A
    // width of 3 also tells it that an upper bound is required.
    if (input.peek_punct("..=") || input.peek_punct("...")) return 3;
    if (peek_rest(input)) return 2;
    return 0;
}

// Whether the n-th tree ahead can begin a range bound: a literal, `-` literal, a path.
bool peek_bound_start(const ParseStream& input, size_t n) {
    // This decides whether dots stand alone or belong to a range: in `[a, .., b]` a comma follows,
    // so there is no bound, while in `..5` the literal is one. `_` is ruled out explicitly.
    return input.peek_literal(n) || (input.peek_punct("-", n) && input.peek_literal(n + 1)) ||
           input.peek_group(Delimiter::None, n) ||
           (peek_path_start(input, n) && !input.peek_keyword("_", n));
}

// lit-pat := `-`? literal | `true` | `false`
NodeBox parse_lit_pat(ParseStream& input) {
    // Nothing is checked here, so callers must have peeked a literal, a `-` with a literal behind
    // it, or `true`/`false`. `-5` becomes one LitPat with two tokens.
    NodeBox lit = make_node(NodeKind::LitPat);
    if (input.peek_punct("-")) input.bump_into(*lit);
    input.bump_into(*lit);
    return lit;
}

// An invisible group (a macro's `$p:pat`, `$e:expr`, `$l:literal`) holding a pattern.
Result<NodeBox> parse_group_pat(ParseStream& input) {
    return parse_invisible_group(input, NodeKind::GroupPat, parse_pattern);
}

// bound := lit-pat | qpath | invisible group
Result<NodeBox> parse_range_bound(ParseStream& input) {
    if (input.peek_literal() || input.peek_punct("-")) {
        if (input.peek_punct("-") && !input.peek_literal(1)) {
            ParseStream after = input.fork();
            after.bump();
            return expected_found(after, "literal");
        }
        return parse_lit_pat(input);
    }
    if (input.peek_group(Delimiter::None)) return parse_group_pat(input);
    // A bare name used as an upper bound, as in `0..=MAX`, becomes a PathPat. It does not pass
    // through peek_binding, so it is not taken for a new variable.
    NodeBox path = make_node(NodeKind::PathPat);
    VX_CHECK(parse_qualified_path(input, PathStyle::Expr, *path));
    return path;
}

// range := bound (`..=` bound | `..` bound?)       (`'a'..='z'`, `0..10`, `1..`, `MIN..=x::MAX`)
Result<NodeBox> finish_range(ParseStream& input, NodeBox low, bool allow_range) {
    // Callers hand over any pattern that could be a lower bound and get it back unchanged when no
    // range operator follows. `low` is null for a range with no start, such as `..=9`.
    int width = range_op_width(input);
    if (!allow_range || width == 0) return low;
    NodeBox range = make_node(NodeKind::RangePat);
    if (low) range->add(std::move(low));
    // Saved before the operator is consumed, so that the error for a missing end points at the
    // operator and not at what comes after it.
    Span op_span = input.current_span();
    for (int k = 0; k < width; ++k) input.bump_into(*range);
    // `1..` is complete without an upper bound and yields a RangePat holding the bound and two
    // dots; `1..=` fails.
    if (peek_bound_start(input, 0)) {
        VX_CHECK(add(*range, input, parse_range_bound));
    } else if (width == 3) {
        return SyntaxError(op_span, "inclusive range with no end");
    }
    return range;
}

// Patterns separated by commas, an optional trailing comma, into `node` (a group node).
Status parse_pattern_list(ParseStream& contents, Node& node) {
    // `contents` covers only the inside of the group, so running out of tokens means the closing
    // delimiter was reached. After a trailing comma the loop condition ends the list; an empty
    // group adds nothing.
    while (!contents.is_empty()) {
        VX_CHECK(add(node, contents, parse_pattern));
        if (contents.is_empty()) break;
        if (!contents.peek_punct(",")) return expect_end(contents);
        contents.bump_into(node);
    }
    return success();
}

// tuple := `(` (pattern `,`)* pattern? `)`     paren := `(` pattern `)`   (`(..)` is a tuple)
Result<NodeBox> parse_paren_or_tuple(ParseStream& input) {
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Parenthesis));
    NodeBox node = make_group_node(NodeKind::TuplePat, group.tree);
    VX_CHECK(parse_pattern_list(group.contents, *node));
    // Commas are children too, so the count separates the forms: `(a)` has one child and becomes a
    // ParenPat, `(a,)` has two and `()` has none, so both stay tuples.
    if (node->children.size() == 1 && node->children[0].node().kind != NodeKind::RestPat)
        node->kind = NodeKind::ParenPat;
    return node;
}

// slice := `[` (pattern `,`)* pattern? `]`
Result<NodeBox> parse_slice(ParseStream& input) {
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Bracket));
    NodeBox node = make_group_node(NodeKind::SlicePat, group.tree);
    VX_CHECK(parse_pattern_list(group.contents, *node));
    return node;
}

// ident-pat := `ref`? `mut`? ident (`@` pattern-no-top-alt)?
Result<NodeBox> parse_ident_pat(ParseStream& input, bool allow_subpattern) {
    NodeBox node = make_node(NodeKind::IdentPat);
    if (input.peek_keyword("ref")) input.bump_into(*node);
    if (input.peek_keyword("mut")) input.bump_into(*node);
    VX_CHECK(add(*node, input, parse_ident, TokenRole::Name));
    // Struct shorthand fields pass false, leaving an `@` unread. The subpattern stops before a
    // bar, so `x @ 1 | 2` groups as `(x @ 1) | 2`, with the bar left to parse_pattern.
    if (allow_subpattern && input.peek_punct("@")) {
        input.bump_into(*node);
        VX_CHECK(add(*node, input, parse_pattern_no_top_alt));
    }
    return node;
}

// struct-fields := `{` (field `,`)* field? (`..`)? `}`
// field := attrs (name `:` pattern | `ref`? `mut`? ident)
Result<NodeBox> parse_struct_pat_fields(ParseStream& input) {
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Brace));
    NodeBox list = make_group_node(NodeKind::StructPatFieldList, group.tree);
    ParseStream& contents = group.contents;
    while (!contents.is_empty()) {
        NodeBox field = make_node(NodeKind::StructPatField);
        // Attributes come before the token that tells a field from `..`, so they are read into a
        // StructPatField whose kind is changed afterwards if it turns out to be the rest.
        VX_CHECK(parse_outer_attrs(contents, *field));
        if (peek_rest(contents)) {
            field->kind = NodeKind::RestPat;
            contents.bump_into(*field);
            contents.bump_into(*field);
            list->add(std::move(field));
            // `..` must be the last entry, so even a trailing comma after it is rejected, with its
            // own message.
            if (contents.peek_punct(",")) return contents.error("expected `}`, found `,`");
            VX_CHECK(expect_end(contents));
            break;
        }
        bool colon = contents.peek_op(":", 1);
        // An integer names a tuple field, as in `S { 0: a }`. It is stored with the plain Token
        // role, since only an identifier gets the Name role.
        if (colon && (contents.peek_non_reserved_ident() || contents.peek_integer_literal())) {
            bool named = contents.peek_ident();
            field->add(contents.bump(), named ? TokenRole::Name : TokenRole::Token);
            contents.bump_into(*field);
            VX_CHECK(add(*field, contents, parse_pattern));
        } else if (contents.peek_keyword("ref") || contents.peek_keyword("mut") || contents.peek_non_reserved_ident()) {
            // Shorthand such as `ref mut y` is kept as an IdentPat inside the field, so a field
            // without a colon has no Name token of its own.
            VX_CHECK(add(*field, parse_ident_pat(contents, false)));
        } else {
            return expected_found(contents, "identifier");
        }
        list->add(std::move(field));
        if (contents.is_empty()) break;
        if (!contents.peek_punct(",")) return expect_end(contents).error();
        contents.bump_into(*list);
    }
    return list;
}

// path-pat := qpath (`!` group | `(` patterns `)` | struct-fields | range)?
Result<NodeBox> parse_path_pat(ParseStream& input, bool allow_range) {
    NodeBox node = make_node(NodeKind::PathPat);
    VX_CHECK(parse_qualified_path(input, PathStyle::Expr, *node));
    // A path with a qualified self cannot name a macro, so a `!` after `<T>::f` is left unread.
    bool qualified = node->child(NodeKind::QualifiedSelf) != nullptr;
    if (!qualified && input.peek_op("!")) {
        if (input.peek_delimited_group(1)) {
            node->kind = NodeKind::MacroPat;
            // The first bump takes `!` and the second the whole delimited group as a single tree;
            // the macro's arguments are not parsed as patterns.
            input.bump_into(*node);
            input.bump_into(*node);
            return node;
        }
    }
    if (input.peek_group(Delimiter::Parenthesis)) {
        // The kind is changed in place, so the path already read stays as the leading children and
        // the field list follows it.
        node->kind = NodeKind::TupleStructPat;
        VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Parenthesis));
        NodeBox fields = make_group_node(NodeKind::TupleStructPatFieldList, group.tree);
        VX_CHECK(parse_pattern_list(group.contents, *fields));
        node->add(std::move(fields));
        return node;
    }
    if (input.peek_group(Delimiter::Brace)) {
        node->kind = NodeKind::StructPat;
        VX_CHECK(add(*node, input, parse_struct_pat_fields));
        return node;
    }
    return finish_range(input, std::move(node), allow_range);
}

// An identifier that binds rather than names: not followed by what makes it a path
// (`::`, `(`, `{`, `!`) or a range bound.
bool peek_binding(const ParseStream& input) {
    // The test is purely syntactic: a lone `None` also counts as a binding. The check for `..`
    // covers `..=` as well, so `A..=B` goes to the path parser, where `A` can become a lower
    // bound.
    if (!input.peek_non_reserved_ident()) return false;
    if (input.peek_group(Delimiter::Parenthesis, 1) || input.peek_group(Delimiter::Brace, 1)) return false;
    if (input.peek_punct("::", 1) || input.peek_punct("!", 1) || input.peek_punct("..", 1)) return false;
    return true;
}

// pattern-no-top-alt, with range patterns where `allow_range` (not under `&`).
Result<NodeBox> parse_pat(ParseStream& input, bool allow_range) {
    // parse_pat needs its own guard besides the one in parse_pattern, because chains of `&` or `@`
    // recurse through here without passing through parse_pattern.
    NestingGuard guard(input);
    if (guard.exceeded()) return guard.error();
    const TokenEntry* e = input.peek_entry();
    if (!e) return expected_found(input, "pattern");
    switch (e->kind) {
        case TokenKind::Group:
            switch (e->delimiter) {
                case Delimiter::Parenthesis: return parse_paren_or_tuple(input);
                case Delimiter::Bracket: return parse_slice(input);
                case Delimiter::None: {
                    // The fragment may itself be the lower bound of a range, so the operator after
                    // the group still has to be looked for.
                    VX_TRY(NodeBox&& group, parse_group_pat(input));
                    return finish_range(input, std::move(group), allow_range);
                }
                case Delimiter::Brace: break;
            }
            break;
        case TokenKind::Literal: return finish_range(input, parse_lit_pat(input), allow_range);
        case TokenKind::Punct:
            if (e->ch == '-' && input.peek_literal(1)) return finish_range(input, parse_lit_pat(input), allow_range);
            if (e->ch == '&') {
                // Each `&` is one token and one node, so `&&x` gives two nested RefPat nodes. A
                // `mut` directly after it belongs to the reference, not to the binding.
                NodeBox node = input.bump_into_new(NodeKind::RefPat);
                if (input.peek_keyword("mut")) input.bump_into(*node);
                VX_CHECK(add(*node, parse_pat(input, false)));
                return node;
            }
            if (e->ch == '.') {
                // The offset 2 looks past both dots: `..` before a comma or the end is a RestPat,
                // while `..5` goes on to finish_range with no lower bound.
                if (peek_rest(input) && !peek_bound_start(input, 2)) {
                    NodeBox rest = input.bump_into_new(NodeKind::RestPat);
                    input.bump_into(*rest);
                    return rest;
                }
                if (input.peek_punct("..=") || peek_rest(input)) return finish_range(input, NodeBox(), true);
                break;
            }
            if (e->ch == '<' || input.peek_punct("::")) return parse_path_pat(input, allow_range);
            break;
        case TokenKind::Ident: {
            StringView word = input.peek_text();
            if (word == "_") {
                NodeBox wild = input.bump_into_new(NodeKind::WildcardPat);
                return wild;
            }
            // These words are tested before bindings and paths so that they become literals; no
            // range operator is looked for after them.
            if (word == "true" || word == "false") return parse_lit_pat(input);
            if (word == "ref" || word == "mut") return parse_ident_pat(input, true);
            if (word == "const" && input.peek_group(Delimiter::Brace, 1)) {
                NodeBox node = input.bump_into_new(NodeKind::ConstBlockPat);
                VX_CHECK(add(*node, input, parse_block));
                return node;
            }
            // The order matters, since a plain identifier passes both tests. What remains for the
            // path parser is `self`, `Self`, `super`, `crate` and names followed by `::`, `(`,
            // `{`, `!` or `..`.
            if (peek_binding(input)) return parse_ident_pat(input, true);
            if (peek_path_segment_ident(input)) return parse_path_pat(input, allow_range);
            break;
        }
    }
    // Reached by the cases that break out of the switch, such as a brace group or a `-` with no
    // literal after it.
    return expected_found(input, "pattern");
}

}  // namespace

Result<NodeBox> parse_pattern(ParseStream& input) {
    NestingGuard guard(input);
    if (guard.exceeded()) return guard.error();
    NodeBox alternatives;
    // A leading bar forces an OrPat even when one alternative follows, so that the bar token has a
    // node to live in.
    if (peek_alt_bar(input)) {
        alternatives = make_node(NodeKind::OrPat);
        input.bump_into(*alternatives);
    }
    VX_TRY(NodeBox&& first, parse_pat(input, true));
    // Without any bar the pattern is returned unwrapped, so `a` stays an IdentPat and `a | b`
    // becomes an OrPat with three children in source order.
    if (!alternatives && !peek_alt_bar(input)) return first;
    if (!alternatives) alternatives = make_node(NodeKind::OrPat);
    alternatives->add(std::move(first));
    while (peek_alt_bar(input)) {
        input.bump_into(*alternatives);
        VX_CHECK(add(*alternatives, parse_pat(input, true)));
    }
    return alternatives;
}

// Any `|` after the pattern is left for the caller; ranges are still accepted, as in `n @ 1..=9`.
Result<NodeBox> parse_pattern_no_top_alt(ParseStream& input) { return parse_pat(input, true); }

}  // namespace vexil
