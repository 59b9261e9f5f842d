// Items and whole source files. Function signatures are in items_fn.cpp.
#include "syntax/items.h"

#include "syntax/attributes.h"
#include "syntax/expressions.h"
#include "syntax/generics.h"
#include "syntax/paths.h"
#include "syntax/types.h"

namespace vexil {

namespace {

// Where an item stands, which decides the kinds allowed there.
enum class ItemContext { Module, Trait, Impl, Extern };

// The kinds classify can report. The value chosen there drives the rest: allowed_in checks it,
// node_kind_of maps it to a node kind, and parse_item_in switches on it. MacroCall is the fallback
// for anything that could begin a path, so it is a guess until a `!` has been seen.
enum class ItemStart {
    None, MacroRules, MacroCall, Fn, ExternCrate, ExternBlock, Use, Struct, Enum, Union,
    Mod, Trait, Impl, TypeAlias, Const, Static,
};

bool peek_underscore(const ParseStream& input, size_t n) { return input.peek_keyword("_", n); }

// const? async? (unsafe|safe)? (extern abi?)? fn, from the n-th tree ahead
bool peek_fn_front(const ParseStream& input, size_t n) {
    // The qualifiers are tried in one fixed order, each moving n past one tree. For `const unsafe
    // extern "C" fn`, n goes from 0 to 4 and `fn` is found there; for `async const fn` it stops at
    // 1, on `const`, and the answer is false.
    if (input.peek_keyword("const", n)) ++n;
    if (input.peek_keyword("async", n)) ++n;
    if (input.peek_keyword("unsafe", n) || input.peek_keyword("safe", n)) ++n;
    if (input.peek_keyword("extern", n)) {
        ++n;
        if (input.peek_string_literal(n)) ++n;
    }
    return input.peek_keyword("fn", n);
}

// `extern` abi? `{`, from the n-th tree ahead
bool peek_extern_block(const ParseStream& input, size_t n) {
    if (!input.peek_keyword("extern", n)) return false;
    // The ABI string is optional, so the brace is looked for one tree past `extern` in `extern {`
    // and two past it in `extern "C" {`.
    if (input.peek_string_literal(n + 1)) ++n;
    return input.peek_group(Delimiter::Brace, n + 1);
}

// The item that begins at the n-th tree ahead (attributes and visibility already
// passed), read from its leading keywords alone. Anything else that starts with an
// identifier or `::` may be a macro invocation.
ItemStart classify(const ParseStream& input, size_t n) {
    const TokenEntry* e = input.peek_entry(n);
    if (!e) return ItemStart::None;
    // Among punctuation only `::` can open an item, as the start of a global macro path such as
    // `::a::m!()`.
    if (e->kind == TokenKind::Punct) return input.peek_punct("::", n) ? ItemStart::MacroCall : ItemStart::None;
    if (e->kind != TokenKind::Ident) return ItemStart::None;
    // This has to come before the single-word tests, because a function can begin with `const`,
    // `unsafe`, `safe` or `extern` too. Tested later, `unsafe fn f()` would enter the `unsafe`
    // branch, match none of its cases and come out as None.
    if (peek_fn_front(input, n)) return ItemStart::Fn;
    StringView word = input.peek_tree(n).text();
    if (word == "use") return ItemStart::Use;
    if (word == "struct") return ItemStart::Struct;
    if (word == "enum") return ItemStart::Enum;
    if (word == "mod") return ItemStart::Mod;
    if (word == "trait") return ItemStart::Trait;
    if (word == "impl") return ItemStart::Impl;
    if (word == "type") return ItemStart::TypeAlias;
    // `union` may also be an ordinary name, so it opens a union only when another name follows.
    // `union U {}` is a Union, while `union!{}` stays a possible macro call.
    if (word == "union") return input.peek_non_reserved_ident(n + 1) ? ItemStart::Union : ItemStart::MacroCall;
    // `auto` is treated in the same way and counts only directly before `trait`.
    if (word == "auto") return input.peek_keyword("trait", n + 1) ? ItemStart::Trait : ItemStart::MacroCall;
    // Both the `!` and the name are required here, and parse_macro_rules relies on that to take
    // all three tokens unchecked.
    if (word == "macro_rules" && input.peek_punct("!", n + 1) && input.peek_ident(n + 2)) return ItemStart::MacroRules;
    if (word == "extern") {
        if (input.peek_keyword("crate", n + 1)) return ItemStart::ExternCrate;
        return peek_extern_block(input, n) ? ItemStart::ExternBlock : ItemStart::None;
    }
    if (word == "unsafe") {
        // Two forms lead to a trait: `unsafe trait` and `unsafe auto trait`, the second needing
        // one more tree of lookahead.
        if (input.peek_keyword("trait", n + 1) || (input.peek_keyword("auto", n + 1) && input.peek_keyword("trait", n + 2)))
            return ItemStart::Trait;
        if (input.peek_keyword("impl", n + 1)) return ItemStart::Impl;
        if (input.peek_keyword("mod", n + 1)) return ItemStart::Mod;
        if (input.peek_keyword("static", n + 1)) return ItemStart::Static;
        // The search starts at n + 1, so that `extern` is expected after the `unsafe`.
        return peek_extern_block(input, n + 1) ? ItemStart::ExternBlock : ItemStart::None;
    }
    if (word == "safe") return input.peek_keyword("static", n + 1) ? ItemStart::Static : ItemStart::MacroCall;
    // A name or `_` must follow, which keeps expressions such as `const { 1 }` from being taken
    // for a constant item.
    if (word == "const")
        return input.peek_non_reserved_ident(n + 1) || peek_underscore(input, n + 1) ? ItemStart::Const : ItemStart::None;
    // The next tree is checked here as well, since a closure may also start with `static`, as in
    // `static || {}`.
    if (word == "static")
        return input.peek_keyword("mut", n + 1) || input.peek_non_reserved_ident(n + 1) ? ItemStart::Static
                                                                                         : ItemStart::None;
    // Reserved words cannot start a macro path, except the four that are valid path segments:
    // `crate::m!()` gives MacroCall. No `!` is looked for here; parse_macro_call reports it when
    // it is absent.
    return is_reserved_word(word) && word != "self" && word != "super" && word != "crate" && word != "Self"
               ? ItemStart::None
               : ItemStart::MacroCall;
}

// `default` before an item (specialization): rustc's parser takes it before any
// item and leaves it to the compiler to refuse where it does not belong.
bool peek_default(const ParseStream& input, size_t n) {
    // `default` is an ordinary identifier as well, so it counts as a qualifier only when a
    // keyword-led item follows. In `default fn f()` the next tree gives Fn and the answer is true;
    // in `default!()` the next tree is `!`, which gives None, and `default` is then read as the
    // macro's path.
    if (!input.peek_keyword("default", n)) return false;
    ItemStart next = classify(input, n + 1);
    return next != ItemStart::None && next != ItemStart::MacroCall && next != ItemStart::MacroRules;
}

// Wording for the "is not supported in" message of parse_item_in. Functions, type aliases and
// macro calls have no case because allowed_in accepts them in every context.
StringView describe_kind(ItemStart kind) {
    switch (kind) {
        case ItemStart::MacroRules: return "macro definition";
        case ItemStart::ExternCrate: return "extern crate";
        case ItemStart::ExternBlock: return "extern block";
        case ItemStart::Use: return "import";
        case ItemStart::Struct: return "struct";
        case ItemStart::Enum: return "enum";
        case ItemStart::Union: return "union";
        case ItemStart::Mod: return "module";
        case ItemStart::Trait: return "trait";
        case ItemStart::Impl: return "implementation";
        case ItemStart::Const: return "constant item";
        case ItemStart::Static: return "static item";
        default: return "item";
    }
}

// Trait and impl bodies differ from extern blocks in one kind only: the former take constants, the
// latter statics. A macro definition is accepted in modules alone.
bool allowed_in(ItemStart kind, ItemContext context) {
    switch (context) {
        case ItemContext::Module: return true;
        case ItemContext::Trait:
        case ItemContext::Impl:
            return kind == ItemStart::Fn || kind == ItemStart::Const || kind == ItemStart::TypeAlias ||
                   kind == ItemStart::MacroCall;
        case ItemContext::Extern:
            return kind == ItemStart::Fn || kind == ItemStart::Static || kind == ItemStart::TypeAlias ||
                   kind == ItemStart::MacroCall;
    }
    return false;
}

SyntaxError expected_item(const ParseStream& input) { return expected_found(input, "item"); }

// These wrappers bind a parse function to a node, so that the item parsers below read like their
// grammar. The optional ones go through add_opt because their parsers return an empty box when the
// construct is absent.
Status add_name(ParseStream& input, Node& node) { return add(node, input, parse_ident, TokenRole::Name); }
Status add_opt_generics(ParseStream& input, Node& node) { return add_opt(node, input, parse_opt_generic_params); }
Status add_opt_where(ParseStream& input, Node& node) { return add_opt(node, input, parse_opt_where_clause); }
Status add_type(ParseStream& input, Node& node) { return add(node, input, parse_type); }
Status add_expr(ParseStream& input, Node& node) { return add(node, input, parse_expr); }

// `:` bounds?, where the bounds may be empty (`trait T: {}`)
Status add_opt_colon_bounds(ParseStream& input, Node& node) {
    // Without a colon nothing is consumed, so callers can run this unconditionally.
    if (!input.peek_punct(":")) return success();
    input.bump_into(node);
    // These are the tokens that can follow an empty bound list, and parse_type_bounds must not be
    // called on them. The set serves both callers: `{` ends the bounds of a trait, `=` and `;`
    // those of a type alias such as `type A: = u8;`.
    if (input.peek_group(Delimiter::Brace) || input.peek_keyword("where") || input.peek_punct("=") ||
        input.peek_punct(";") || input.is_empty())
        return success();
    VX_CHECK(add(node, input, parse_type_bounds));
    return success();
}

Status expect_semi(ParseStream& input, Node& node) { return expect_punct(input, node, ";"); }

// Declared early because the parsers are mutually recursive: an item may hold a brace group, whose
// contents are parsed as items again.
Result<NodeBox> parse_item_in(ParseStream& input, ItemContext context);

// Inner attributes, then items up to the end of `input`, appended to `list`.
Status parse_items_into(ParseStream& input, Node& list, ItemContext context) {
    // Inner attributes are read once, before the first item; from then on everything must parse as
    // an item.
    VX_CHECK(parse_inner_attrs(input, list));
    while (!input.is_empty()) {
        VX_CHECK(add(list, parse_item_in(input, context)));
    }
    return success();
}

// `{` inner-attrs items `}` as a node of `kind` (ItemList, AssocItemList, ExternItemList)
Result<NodeBox> parse_item_group(ParseStream& input, NodeKind kind, ItemContext context) {
    // The group's contents come as a stream of their own, so running out of input in
    // parse_items_into means the closing brace was reached, not the end of the file.
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Brace));
    NodeBox list = make_group_node(kind, group.tree);
    VX_CHECK(parse_items_into(group.contents, *list, context));
    return list;
}

// ---- Structs, enums, unions -------------------------------------------------------

// record-field := attrs visibility name `:` type
Result<NodeBox> parse_record_field(ParseStream& input) {
    NodeBox field = make_node(NodeKind::RecordField);
    VX_CHECK(parse_outer_attrs(input, *field));
    // The visibility is added with the plain `add`, since parse_visibility returns a node even
    // when nothing is written. An empty one is recognised by its lack of children, as
    // parse_item_in does.
    VX_CHECK(add(*field, input, parse_visibility));
    VX_CHECK(add_name(input, *field));
    VX_CHECK(expect_punct(input, *field, ":"));
    VX_CHECK(add_type(input, *field));
    return field;
}

// tuple-field := attrs visibility type
Result<NodeBox> parse_tuple_field(ParseStream& input) {
    NodeBox field = make_node(NodeKind::TupleField);
    VX_CHECK(parse_outer_attrs(input, *field));
    VX_CHECK(add(*field, input, parse_visibility));
    VX_CHECK(add_type(input, *field));
    return field;
}

// A delimited list of `element`s separated by commas, a trailing comma allowed.
template <class F>
Result<NodeBox> parse_comma_group(ParseStream& input, Delimiter delimiter, NodeKind kind, F element) {
    VX_TRY(ParsedGroup&& group, input.parse_group(delimiter));
    NodeBox list = make_group_node(kind, group.tree);
    ParseStream& in = group.contents;
    // An empty group yields a list without elements, which is accepted for `struct S {}` and `enum
    // E {}` alike.
    while (!in.is_empty()) {
        VX_CHECK(add(*list, in, element));
        // This exit handles a last element with no comma after it. With a trailing comma, as in
        // `(u8, u16,)`, the comma is stored and the loop condition ends the list instead.
        if (in.is_empty()) break;
        VX_CHECK(expect_punct(in, *list, ","));
    }
    return list;
}

Result<NodeBox> parse_record_fields(ParseStream& input) {
    return parse_comma_group(input, Delimiter::Brace, NodeKind::RecordFieldList, parse_record_field);
}

Result<NodeBox> parse_tuple_fields(ParseStream& input) {
    return parse_comma_group(input, Delimiter::Parenthesis, NodeKind::TupleFieldList, parse_tuple_field);
}

// struct := `struct` name generics? ( where? `{` fields `}` | where? `;` | `(` fields `)` where? `;` )
Status parse_struct(ParseStream& input, Node& item) {
    // The keyword is taken without a check because classify has already seen it. The other item
    // parsers depend on this too and must be called only for the kind that was classified.
    input.bump_into(item);
    VX_CHECK(add_name(input, item));
    VX_CHECK(add_opt_generics(input, item));
    // The where clause has a different place in each form: a tuple struct has it after the fields,
    // as in `struct S<T>(T) where T: Copy;`, and a record struct before them. The parenthesis must
    // therefore be tested before any where clause is read.
    if (input.peek_group(Delimiter::Parenthesis)) {
        VX_CHECK(add(item, input, parse_tuple_fields));
        VX_CHECK(add_opt_where(input, item));
        return expect_semi(input, item);
    }
    VX_CHECK(add_opt_where(input, item));
    if (input.peek_punct(";")) {
        input.bump_into(item);
        return success();
    }
    if (input.peek_group(Delimiter::Brace)) {
        VX_CHECK(add(item, input, parse_record_fields));
        return success();
    }
    // Nothing can match any more at this point. The calls only collect the alternatives to be
    // named in the error, with test(false, ...) supplying the text for the two groups.
    Lookahead look(input);
    look.peek_keyword("where");
    look.test(false, "`{`");
    look.test(false, "`(`");
    look.peek_punct(";");
    return look.error();
}

// union := `union` name generics? where? `{` fields `}`
Status parse_union(ParseStream& input, Node& item) {
    input.bump_into(item);
    VX_CHECK(add_name(input, item));
    VX_CHECK(add_opt_generics(input, item));
    VX_CHECK(add_opt_where(input, item));
    // Only braces are accepted, so a tuple-like or bodiless union fails here.
    VX_CHECK(add(item, input, parse_record_fields));
    return success();
}

// variant := attrs visibility name (`{` fields `}` | `(` fields `)`)? (`=` expr)?
Result<NodeBox> parse_variant(ParseStream& input) {
    NodeBox variant = make_node(NodeKind::Variant);
    VX_CHECK(parse_outer_attrs(input, *variant));
    VX_CHECK(add(*variant, input, parse_visibility));
    VX_CHECK(add_name(input, *variant));
    // Neither group is required, so a unit variant passes straight on to the discriminant. A value
    // may follow any of the three shapes, as in `A = 1` or `B(u8) = 2`.
    if (input.peek_group(Delimiter::Brace)) {
        VX_CHECK(add(*variant, input, parse_record_fields));
    } else if (input.peek_group(Delimiter::Parenthesis)) {
        VX_CHECK(add(*variant, input, parse_tuple_fields));
    }
    if (input.peek_punct("=")) {
        // The `=` and its expression are wrapped in a node of their own, which keeps them apart
        // from the variant's fields.
        NodeBox discriminant = input.bump_into_new(NodeKind::Discriminant);
        VX_CHECK(add_expr(input, *discriminant));
        variant->add(std::move(discriminant));
    }
    return variant;
}

// enum := `enum` name generics? where? `{` variants `}`
Status parse_enum(ParseStream& input, Node& item) {
    input.bump_into(item);
    VX_CHECK(add_name(input, item));
    VX_CHECK(add_opt_generics(input, item));
    VX_CHECK(add_opt_where(input, item));
    VX_CHECK(add(item, parse_comma_group(input, Delimiter::Brace, NodeKind::VariantList, parse_variant)));
    return success();
}

// ---- Traits and impls -------------------------------------------------------------

// trait := `unsafe`? `auto`? `trait` name generics? (`:` bounds?)? where? `{` assoc-items `}`
// trait-alias := `trait` name generics? `=` bounds? where? `;`         (TraitAlias)
Status parse_trait(ParseStream& input, Node& item) {
    // Both prefixes are optional, but classify has made sure that they appear in this order and
    // lead to `trait`.
    if (input.peek_keyword("unsafe")) input.bump_into(item);
    if (input.peek_keyword("auto")) input.bump_into(item);
    input.bump_into(item);  // `trait`
    VX_CHECK(add_name(input, item));
    VX_CHECK(add_opt_generics(input, item));
    VX_CHECK(add_opt_colon_bounds(input, item));
    if (input.peek_punct("=")) {
        // The node was created as a Trait, and only the `=` shows that it is an alias. The kind is
        // changed in place, so the children gathered so far, such as the name and generics, are
        // kept.
        item.kind = NodeKind::TraitAlias;
        input.bump_into(item);
        // The bounds of an alias may be empty, as in `trait A = ;`, so the type bounds parser is
        // skipped when the clause or the end follows directly.
        if (!input.peek_keyword("where") && !input.peek_punct(";")) {
            VX_CHECK(add(item, input, parse_type_bounds));
        }
        VX_CHECK(add_opt_where(input, item));
        return expect_semi(input, item);
    }
    VX_CHECK(add_opt_where(input, item));
    VX_CHECK(add(item, parse_item_group(input, NodeKind::AssocItemList, ItemContext::Trait)));
    return success();
}

// After `impl`, whether `<` opens generic parameters rather than a qualified path type
// (`impl <T as Trait>::Assoc {}`): `<>`, `<#`, `<'a`, `<T>`, `<T,`, `<T:`, `<T=`, `<const`.
bool peek_impl_generics(const ParseStream& input) {
    // Two trees past the `<` are enough to decide. In `impl<T> X` the tree after `T` is `>`, so
    // generics open; in `impl <T as Trait>::Assoc {}` it is `as`, so the `<` is left for
    // parse_type.
    if (!input.peek_punct("<")) return false;
    if (input.peek_punct(">", 1) || input.peek_punct("#", 1) || input.peek_lifetime(1) ||
        input.peek_keyword("const", 1))
        return true;
    return input.peek_ident(1) &&
           (input.peek_punct(">", 2) || input.peek_punct(",", 2) || input.peek_punct(":", 2) ||
            input.peek_punct("=", 2));
}

// impl := `unsafe`? `impl` generics? `!`? type (`for` type)? where? `{` assoc-items `}`
// e.g. `unsafe impl<T: Send> !Sync for Wrapper<T> {}`
Status parse_impl(ParseStream& input, Node& item) {
    if (input.peek_keyword("unsafe")) input.bump_into(item);
    input.bump_into(item);  // `impl`
    if (peek_impl_generics(input)) VX_CHECK(add_opt_generics(input, item));
    // `!` is a negative polarity when a type follows it; otherwise it is the never
    // type itself (`impl ! {}`). Only a trait implementation may be negative.
    bool negative = input.peek_punct("!") && !input.peek_group(Delimiter::Brace, 1) &&
                    !input.peek_keyword("where", 1) && input.peek_entry(1);
    // In `impl !Sync for X {}` the `!` is stored on the item as a token. In `impl ! {}` it stays
    // in the input and parse_type reads it as the type.
    if (negative) input.bump_into(item);
    // Whether this type is the trait or the implementing type is not known until `for` is or is
    // not found, so it is held back rather than added at once.
    VX_TRY(NodeBox&& first, parse_type(input));
    if (negative && !input.peek_keyword("for")) return SyntaxError(first->span(), "inherent impls cannot be negative");
    if (input.peek_keyword("for")) {
        // A trait can only be named by a path, so something like `impl (u8, u8) for X {}` is
        // refused, with the error placed on the type itself.
        if (first->kind != NodeKind::PathType) return SyntaxError(first->span(), "expected a trait, found type");
        item.add(std::move(first));
        input.bump_into(item);
        VX_CHECK(add_type(input, item));
    } else {
        item.add(std::move(first));
    }
    VX_CHECK(add_opt_where(input, item));
    VX_CHECK(add(item, parse_item_group(input, NodeKind::AssocItemList, ItemContext::Impl)));
    return success();
}

// ---- Modules, imports, extern -----------------------------------------------------

// mod := `unsafe`? `mod` name (`;` | `{` inner-attrs items `}`)
Status parse_mod(ParseStream& input, Node& item) {
    if (input.peek_keyword("unsafe")) input.bump_into(item);
    input.bump_into(item);  // `mod`
    VX_CHECK(add_name(input, item));
    // A `;` means that the module has no body here and the node ends with that token. Otherwise
    // the body is parsed recursively, again with all kinds of item allowed.
    if (input.peek_punct(";")) {
        input.bump_into(item);
        return success();
    }
    if (!input.peek_group(Delimiter::Brace)) return input.error("expected `;` or `{`");
    VX_CHECK(add(item, parse_item_group(input, NodeKind::ItemList, ItemContext::Module)));
    return success();
}

// rename := `as` (name | `_`)
Result<NodeBox> parse_rename(ParseStream& input) {
    NodeBox rename = input.bump_into_new(NodeKind::Rename);  // `as`
    // An underscore is stored without the Name role, since it introduces no name.
    if (peek_underscore(input, 0)) {
        input.bump_into(*rename);
        return rename;
    }
    VX_CHECK(add(*rename, input, parse_ident, TokenRole::Name));
    return rename;
}

// Keywords are refused as segments apart from the four path keywords, which is what lets `{self,
// Debug}` and `super::x` through.
bool peek_use_segment(const ParseStream& input, size_t n) {
    if (!input.peek_ident(n)) return false;
    if (input.peek_non_reserved_ident(n)) return true;
    return input.peek_keyword("self", n) || input.peek_keyword("super", n) || input.peek_keyword("crate", n) ||
           input.peek_keyword("Self", n);
}

Result<NodeBox> parse_use_tree(ParseStream& input);

// use-tree := (path? `::`)? (`*` | `{` trees `}`) | path rename?
// path := `::`? segment (`::` segment)*, a segment being an identifier, `self`, `super` or `crate`
// e.g. `std::{fmt::{self, Debug}, io::*, mem as m}`, `::x`, `a as _`
Result<NodeBox> parse_use_tree(ParseStream& input) {
    // Braced lists lead back here through parse_comma_group, so the nesting depth is limited, and
    // excessive nesting ends in an error instead of exhausting the stack.
    NestingGuard guard(input);
    if (guard.exceeded()) return guard.error();
    NodeBox tree = make_node(NodeKind::UseTree);
    bool leading = input.peek_punct("::");
    // A `::` takes up two trees, one for each colon, hence the offset of 2. When no segment
    // follows a leading `::`, as in `::*`, no path is built and the `::` is added to the tree
    // further down.
    if (peek_use_segment(input, leading ? 2 : 0)) {
        NodeBox path = make_node(NodeKind::Path);
        if (leading) VX_CHECK(expect_punct(input, *path, "::"));
        while (true) {
            NodeBox segment = make_node(NodeKind::PathSegment);
            input.bump_into(*segment, TokenRole::Name);
            path->add(std::move(segment));
            // The separator is consumed only if another segment follows it. For `std::io::*` the
            // path becomes `std::io`, and the last `::` is left to be stored on the tree beside
            // the `*`.
            if (!input.peek_punct("::") || !peek_use_segment(input, 2)) break;
            VX_CHECK(expect_punct(input, *path, "::"));
        }
        tree->add(std::move(path));
        // Without a further `::` the path names the import itself, and this is the only form that
        // can take a rename. After a glob or a list an `as` stays unread, and the caller fails on
        // it when it expects `;` or `,`.
        if (!input.peek_punct("::")) {
            if (input.peek_keyword("as")) {
                VX_CHECK(add(*tree, input, parse_rename));
            }
            return tree;
        }
    }
    // Serves two cases: the `::` left over after a path, and a leading one with no path behind it.
    if (input.peek_punct("::")) VX_CHECK(expect_punct(input, *tree, "::"));
    if (input.peek_punct("*")) {
        input.bump_into(*tree);
        return tree;
    }
    if (input.peek_group(Delimiter::Brace)) {
        VX_CHECK(add(*tree, parse_comma_group(input, Delimiter::Brace, NodeKind::UseTreeList, parse_use_tree)));
        return tree;
    }
    // Reached when nothing usable follows, for example in `use a::;` or `use ;`. The peeks serve
    // to list what was expected.
    Lookahead look(input);
    look.peek_ident();
    look.peek_punct("*");
    look.test(false, "`{`");
    return look.error();
}

// use := `use` use-tree `;`
Status parse_use(ParseStream& input, Node& item) {
    input.bump_into(item);
    VX_CHECK(add(item, input, parse_use_tree));
    return expect_semi(input, item);
}

// extern-crate := `extern` `crate` (name | `self`) rename? `;`
Status parse_extern_crate(ParseStream& input, Node& item) {
    input.bump_into(item);
    input.bump_into(item);
    // `self` is handled apart from other names, for `extern crate self as x;`, but it gets the
    // same Name role.
    if (input.peek_keyword("self")) {
        input.bump_into(item, TokenRole::Name);
    } else {
        VX_CHECK(add_name(input, item));
    }
    if (input.peek_keyword("as")) {
        VX_CHECK(add(item, input, parse_rename));
    }
    return expect_semi(input, item);
}

// extern-block := `unsafe`? `extern` abi? `{` inner-attrs extern-items `}`
Status parse_extern_block(ParseStream& input, Node& item) {
    if (input.peek_keyword("unsafe")) input.bump_into(item);
    // The `extern` keyword goes into the Abi node, not directly onto the item, so the node exists
    // even for a plain `extern {}`; the string is added only if present.
    NodeBox abi = input.bump_into_new(NodeKind::Abi);
    if (input.peek_string_literal()) input.bump_into(*abi);
    item.add(std::move(abi));
    VX_CHECK(add(item, parse_item_group(input, NodeKind::ExternItemList, ItemContext::Extern)));
    return success();
}

// ---- Values and types -------------------------------------------------------------

// const := `const` (name | `_`) `:` type (`=` expr)? `;`
Status parse_const(ParseStream& input, Node& item) {
    input.bump_into(item);
    // `_` is kept as a bare token without the Name role, so an unnamed constant has no Name child.
    if (peek_underscore(input, 0))
        input.bump_into(item);
    else
        VX_CHECK(add_name(input, item));
    VX_CHECK(expect_punct(input, item, ":"));
    VX_CHECK(add_type(input, item));
    // The value is optional wherever the constant stands. A trait may declare `const N: usize;`,
    // and the context is not known here.
    if (input.peek_punct("=")) {
        input.bump_into(item);
        VX_CHECK(add_expr(input, item));
    }
    return expect_semi(input, item);
}

// static := (`safe` | `unsafe`)? `static` `mut`? name `:` type (`=` expr)? `;`
Status parse_static(ParseStream& input, Node& item) {
    // At most one of the two words is taken; classify has checked that `static` comes next.
    if (input.peek_keyword("safe") || input.peek_keyword("unsafe")) input.bump_into(item);
    input.bump_into(item);  // `static`
    if (input.peek_keyword("mut")) input.bump_into(item);
    VX_CHECK(add_name(input, item));
    VX_CHECK(expect_punct(input, item, ":"));
    VX_CHECK(add_type(input, item));
    // The value may be left out, as in declarations inside an extern block: `static X: u8;`.
    if (input.peek_punct("=")) {
        input.bump_into(item);
        VX_CHECK(add_expr(input, item));
    }
    return expect_semi(input, item);
}

// type-alias := `type` name generics? (`:` bounds?)? where? (`=` type where?)? `;`
// e.g. `type Item<'a> = &'a T where Self: 'a;`
Status parse_type_alias(ParseStream& input, Node& item) {
    input.bump_into(item);
    VX_CHECK(add_name(input, item));
    VX_CHECK(add_opt_generics(input, item));
    VX_CHECK(add_opt_colon_bounds(input, item));
    // The clause may stand before the `=` or after the type, and it is looked for in both places.
    // With no `=`, as in an associated type declared in a trait, only this first place applies.
    VX_CHECK(add_opt_where(input, item));
    if (input.peek_punct("=")) {
        input.bump_into(item);
        VX_CHECK(add_type(input, item));
        VX_CHECK(add_opt_where(input, item));
    }
    return expect_semi(input, item);
}

// fn := signature (block | `;`)
Status parse_fn_rest(ParseStream& input, Node& item) {
    VX_CHECK(add(item, input, parse_signature));
    if (input.peek_punct(";")) {
        input.bump_into(item);
        return success();
    }
    // The body may be a `$body:block` fragment.
    bool block = input.peek_group(Delimiter::Brace) ||
                 (input.peek_group(Delimiter::None) && see_through(input.peek_tree()).is_group(Delimiter::Brace));
    // A None-delimited group passes only when see_through finds a brace group in it; any other
    // fragment is reported as a missing body.
    if (!block) return input.error("expected `;` or `{`");
    VX_CHECK(add(item, input, parse_block));
    return success();
}

// ---- Macros -------------------------------------------------------------------------

// The invocation's group, kept whole; a `;` must follow unless it is a brace group.
Status add_macro_group(ParseStream& input, Node& item) {
    if (!input.peek_group(Delimiter::Parenthesis) && !input.peek_group(Delimiter::Bracket) &&
        !input.peek_group(Delimiter::Brace))
        return input.error("expected one of: `(`, `[`, `{`");
    TokenTree group = input.bump();
    // The delimiter has to be read now, because the next statement moves the group into the node.
    bool braces = group.delimiter() == Delimiter::Brace;
    item.add(std::move(group));
    if (!braces) return expect_semi(input, item);
    return success();
}

// macro-rules := `macro_rules` `!` name group `;`?     (the body is kept as tokens)
Status parse_macro_rules(ParseStream& input, Node& item) {
    // These three tokens are `macro_rules`, `!` and the name, all confirmed by classify, so no
    // check is repeated.
    input.bump_into(item);
    input.bump_into(item);
    input.bump_into(item, TokenRole::Name);
    return add_macro_group(input, item);
}

// macro-call := path `!` group `;`?
Status parse_macro_call(ParseStream& input, Node& item) {
    VX_CHECK(add(item, parse_path(input, PathStyle::Mod)));
    // Any leading identifier that is no item keyword ends up here, so this is where stray text
    // such as `foo bar` is rejected.
    if (!input.peek_punct("!")) return input.error("expected `!` or `::`");
    input.bump_into(item);
    return add_macro_group(input, item);
}

// None is turned away by parse_item_in before this is called. TraitAlias does not appear because
// parse_trait sets it later.
NodeKind node_kind_of(ItemStart start) {
    switch (start) {
        case ItemStart::MacroRules: return NodeKind::MacroRules;
        case ItemStart::MacroCall: return NodeKind::MacroCall;
        case ItemStart::Fn: return NodeKind::Fn;
        case ItemStart::ExternCrate: return NodeKind::ExternCrate;
        case ItemStart::ExternBlock: return NodeKind::ExternBlock;
        case ItemStart::Use: return NodeKind::Use;
        case ItemStart::Struct: return NodeKind::Struct;
        case ItemStart::Enum: return NodeKind::Enum;
        case ItemStart::Union: return NodeKind::Union;
        case ItemStart::Mod: return NodeKind::Module;
        case ItemStart::Trait: return NodeKind::Trait;
        case ItemStart::Impl: return NodeKind::Impl;
        case ItemStart::TypeAlias: return NodeKind::TypeAlias;
        case ItemStart::Const: return NodeKind::Const;
        case ItemStart::Static: return NodeKind::Static;
        case ItemStart::None: break;
    }
    return NodeKind::MacroCall;
}

// item := outer-attrs (macro-rules | macro-call | visibility `default`? vis-item)
Result<NodeBox> parse_item_in(ParseStream& input, ItemContext context) {
    // Items nest through modules, traits, impls and extern blocks, so each level is counted to
    // bound the recursion.
    NestingGuard guard(input);
    if (guard.exceeded()) return guard.error();
    // A `$i:item` fragment; a group that holds a visibility begins the item instead.
    if (input.peek_group(Delimiter::None) && !peek_invisible_group_holding(input, parse_visibility))
        return parse_invisible_group(input, NodeKind::GroupItem,
                                     [context](ParseStream& in) { return parse_item_in(in, context); });
    // Attributes come before the keyword that decides the node kind, so they are collected in a
    // temporary node, and only its children are moved to the real one.
    Node head(NodeKind::Attr);
    VX_CHECK(parse_outer_attrs(input, head));
    VX_TRY(NodeBox&& vis, parse_visibility(input));
    bool has_vis = !vis->children.empty();
    // Must be known before classifying: with `default fn f()` the kind is read at offset 1,
    // otherwise at 0. The token itself is consumed later, once the item has been accepted.
    bool has_default = peek_default(input, 0);
    ItemStart start = classify(input, has_default ? 1 : 0);
    if (start == ItemStart::None) {
        if (has_vis && input.is_empty()) return input.error("expected item after visibility");
        return expected_item(input);
    }
    // Macros are refused a visibility in every context, and the error points at the visibility,
    // not at the macro.
    if ((start == ItemStart::MacroCall || start == ItemStart::MacroRules) && has_vis)
        return SyntaxError(vis->span(), "can't qualify macro invocation with `pub`");
    // A module accepts every kind, so only the two wordings below are needed. `impl X { struct Y;
    // }` gives "struct is not supported in `trait`s or `impl`s".
    if (!allowed_in(start, context)) {
        StringView where = context == ItemContext::Extern ? "`extern` blocks" : "`trait`s or `impl`s";
        return input.error(concat(describe_kind(start), " is not supported in ", where));
    }

    NodeBox item = make_node(node_kind_of(start));
    // Children are added in source order: attributes, visibility, `default`, then what the
    // specific parser adds.
    item->children = std::move(head.children);
    // Every item that is not a macro gets a visibility node, even an empty one; macro nodes have
    // none, so code that walks the children cannot expect it there.
    if (start != ItemStart::MacroCall && start != ItemStart::MacroRules) item->add(std::move(vis));
    if (has_default) input.bump_into(*item);
    Node& node = *item;
    Status status = success();
    switch (start) {
        case ItemStart::MacroRules: status = parse_macro_rules(input, node); break;
        case ItemStart::MacroCall: status = parse_macro_call(input, node); break;
        case ItemStart::Fn: status = parse_fn_rest(input, node); break;
        case ItemStart::ExternCrate: status = parse_extern_crate(input, node); break;
        case ItemStart::ExternBlock: status = parse_extern_block(input, node); break;
        case ItemStart::Use: status = parse_use(input, node); break;
        case ItemStart::Struct: status = parse_struct(input, node); break;
        case ItemStart::Enum: status = parse_enum(input, node); break;
        case ItemStart::Union: status = parse_union(input, node); break;
        case ItemStart::Mod: status = parse_mod(input, node); break;
        case ItemStart::Trait: status = parse_trait(input, node); break;
        case ItemStart::Impl: status = parse_impl(input, node); break;
        case ItemStart::TypeAlias: status = parse_type_alias(input, node); break;
        case ItemStart::Const: status = parse_const(input, node); break;
        case ItemStart::Static: status = parse_static(input, node); break;
        case ItemStart::None: break;
    }
    // The partly built node is dropped on failure, and only the error is passed on.
    if (!status.ok()) return std::move(status).error();
    return item;
}

}  // namespace

Result<NodeBox> parse_item(ParseStream& input) { return parse_item_in(input, ItemContext::Module); }

bool peek_item_start(const ParseStream& input) {
    // The attributes are skipped on a separate stream, so the caller's position does not change.
    ParseStream ahead = skip_outer_attrs(input);
    // `pub` settles the question by itself, without a look at what follows; a malformed item is
    // then reported by the item parser.
    if (ahead.peek_keyword("pub")) return true;
    if (peek_default(ahead, 0)) return true;
    ItemStart start = classify(ahead, 0);
    // A possible macro call does not count, because classify returns MacroCall for nearly any
    // leading identifier. `#[a] struct S;` gives true, while `foo(1)` and `foo!()` give false.
    return start != ItemStart::None && start != ItemStart::MacroCall;
}

// source-file := inner-attrs items
Result<NodeBox> parse_source_file(ParseStream& input) {
    // Inner attributes and items become direct children of the file node, with no group in between
    // as there is for an inline module.
    NodeBox file = make_node(NodeKind::SourceFile);
    VX_CHECK(parse_items_into(input, *file, ItemContext::Module));
    return file;
}

}  // namespace vexil
