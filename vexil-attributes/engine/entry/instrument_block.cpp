// `#[instrument]` on an `impl` block or a `trait`. The block's associated items are
// told apart by their tokens: a method's extent is found by reading its head
// (attributes, visibility, signature) and taking the body or `;` after it; anything
// else runs to its `;` or brace group and is passed on as written. Each method with
// a body goes through the function path with the block's arguments, so that it
// expands token for token as under its own attribute; only `skip` is narrowed to
// the names the method has, and unrecognised arguments warn once.
#include "entry/instrument_block.h"

#include <utility>

#include "attr/instrument_args.h"
#include "entry/instrument_internal.h"
#include "expand/params.h"
#include "quote/compile_error.h"
#include "syntax/ast.h"
#include "syntax/attributes.h"
#include "syntax/items.h"
#include "syntax/parse.h"
#include "syntax/tree.h"
#include "tokens/object_vector.h"
#include "tokens/pod_vector.h"
#include "tokens/text.h"

namespace vexil {

// Named, not anonymous: the plug-in is built as unity units.
namespace instrument_block_detail {

// The last segment of the path an attribute's brackets name, and whether anything
// follows the path (arguments, `= value`).
struct AttributePath {
    StringView last;
    bool has_arguments = false;
};

AttributePath attribute_path(const TokenTree& brackets) {
    TokenStream contents = brackets.contents();
    // `$(#[$m:meta])*` hands the contents over in an invisible group.
    for (;;) {
        TokenStream::iterator first = contents.begin();
        if (first == contents.end()) break;
        TokenTree only = *first;
        if (++first != contents.end() || !only.is_group(Delimiter::None)) break;
        contents = only.contents();
    }
    AttributePath path;
    bool ident_expected = true;
    for (TokenTree t : contents) {
        if (t.is_ident() && ident_expected) {
            path.last = t.text();
            ident_expected = false;
        } else if (t.is_punct(':') && t.spacing() == Spacing::Joint) {
            ident_expected = true;
        } else if (t.is_punct(':') && ident_expected) {
            // the second colon of `::`
        } else {
            path.has_arguments = true;
            break;
        }
    }
    return path;
}

// Whether a function signature starts here: its qualifiers, then `fn`.
bool starts_fn(const ParseStream& input) {
    for (size_t n = 0;; ++n) {
        if (input.peek_keyword("const", n) || input.peek_keyword("async", n) || input.peek_keyword("unsafe", n) ||
            input.peek_keyword("safe", n))
            continue;
        if (input.peek_keyword("extern", n)) {
            if (input.peek_string_literal(n + 1)) ++n;
            continue;
        }
        return input.peek_keyword("fn", n);
    }
}

// A function at the start of `input`, read up to its body or its `;`.
struct FnHead {
    NodeBox signature;
    bool has_body = false;
};

bool read_fn(ParseStream& input, FnHead& head) {
    Node holder(NodeKind::SourceFile);
    if (!parse_outer_attrs(input, holder).ok()) return false;
    if (!parse_visibility(input).ok() || !starts_fn(input)) return false;
    Result<NodeBox> signature = parse_signature(input);
    if (!signature.ok() || !parse_inner_attrs(input, holder).ok()) return false;
    TokenTree next = input.peek_tree();
    if (next.valid() && see_through(next).is_group(Delimiter::Brace))
        head.has_body = true;
    else if (!input.peek_punct(";"))
        return false;
    input.bump();
    head.signature = std::move(signature).value();
    return true;
}

enum class Action { Keep, Unmark, Instrument };

// One associated item (or a run of tokens that is none), by its entries in the block's buffer.
struct Piece {
    uint32_t begin = 0, end = 0;
    NodeBox signature;  // a function's; null for anything else
    bool has_body = false;
    Action action = Action::Keep;
    PodVector<uint32_t> markers;  // the `#` of each `#[no_instrument]` to remove
    PodVector<StringView> names;  // the parameter names, of a method to instrument
};

// The block's contents cut into pieces that, put back together, are its tokens.
ObjectVector<Piece> split(const TokenStream& body) {
    ObjectVector<Piece> pieces;
    uint32_t at = body.begin_index();
    const uint32_t end = body.end_index();
    while (at < end) {
        TokenStream rest(body.buffer(), at, end);
        ParseStream input(rest);
        FnHead head;
        Piece piece;
        piece.begin = at;
        if (read_fn(input, head)) {
            piece.end = input.is_empty() ? end : input.peek_tree().index();
            piece.signature = std::move(head.signature);
            piece.has_body = head.has_body;
        } else {
            TokenStream::iterator it = rest.begin();
            TokenTree first = *it;
            ++it;
            if (first.is_punct('#') && it != rest.end() && (*it).is_punct('!')) {
                // An inner attribute, `#` `!` `[...]`.
                ++it;
                if (it != rest.end()) ++it;
            } else {
                for (TokenTree t = first;; ++it) {
                    if (t.is_punct(';') || t.is_group(Delimiter::Brace) || it == rest.end()) break;
                    t = *it;
                }
            }
            piece.end = it.position();
        }
        at = piece.end;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

// What the block's attribute does to a function piece: a method with its own
// `#[instrument]`, with an opt-out marker, a declaration or a `const fn` stays as it is.
void decide(Piece& piece, const BufferRef& ref) {
    if (!piece.signature) return;
    bool own = false, marked = false, marker_with_arguments = false;
    for (uint32_t i = piece.begin; i + 1 < piece.end;) {
        TokenTree hash(ref, i), brackets(ref, i + 1);
        if (!hash.is_punct('#') || !brackets.is_group(Delimiter::Bracket)) break;
        AttributePath path = attribute_path(brackets);
        if (path.last == "instrument") own = true;
        if (path.last == "no_instrument") {
            marked = true;
            if (path.has_arguments)
                marker_with_arguments = true;
            else
                piece.markers.push_back(i);
        }
        i += 1 + brackets.width();
    }
    ast::Signature signature = ast::Signature::cast(piece.signature.get());
    if (own || marker_with_arguments) {
        // Its own attribute, or the marker's error, is expanded by the compiler next.
        piece.action = Action::Keep;
    } else if (marked) {
        piece.action = Action::Unmark;
    } else if (!piece.has_body || signature.const_token()) {
        piece.action = Action::Keep;
    } else {
        piece.action = Action::Instrument;
        for (ast::AstNode param : signature.param_list().children()) {
            if (ast::SelfParam::cast(param)) {
                piece.names.push_back("self");
            } else if (ast::Param typed = ast::Param::cast(param)) {
                if (ast::Pat pat = typed.pattern())
                    for (const ParamName& n : param_names(pat, RecordType::Debug)) piece.names.push_back(n.ident.text());
            }
        }
    }
}

bool has_name(const Piece& piece, StringView name) {
    for (StringView n : piece.names)
        if (n == name) return true;
    return false;
}

// The block as written, then the errors.
TokenStream kept_with_errors(const TokenStream& item, const ObjectVector<SyntaxError>& errors) {
    TokenStreamBuilder out;
    out.append(item);
    for (const SyntaxError& e : errors) append_compile_error(out, e);
    return out.finish();
}

void append_expansion(TokenStreamBuilder& out, const SlottedExpansion& expansion) {
    if (expansion.body.valid() && expansion.body.is_group())
        out.append(fill_body_slot(expansion.stream, expansion.body.contents()));
    else
        out.append(expansion.stream);
}

}  // namespace instrument_block_detail

bool is_impl_or_trait(const TokenStream& item) noexcept {
    bool decided = false, block = false;
    TokenTree before, last;
    for (TokenStream::iterator it = item.begin(); it != item.end(); ++it) {
        TokenTree t = *it;
        if (!decided) {
            bool prefix = t.is_punct('#') || (t.is_group(Delimiter::Bracket) && before.valid() && before.is_punct('#')) ||
                          (t.is_group(Delimiter::Parenthesis) && before.valid() && before.is_ident()) ||
                          t.is_group(Delimiter::None) || t.is_ident("pub") || t.is_ident("unsafe") ||
                          t.is_ident("auto");
            if (!prefix) {
                block = t.is_ident("impl") || t.is_ident("trait");
                decided = true;
            }
        }
        before = last = t;
    }
    return block && last.valid() && last.is_group(Delimiter::Brace);
}

TokenStream instrument_block(const TokenStream& args, const TokenStream& item) {
    using namespace instrument_block_detail;
    Result<attr::InstrumentArgs> parsed = attr::parse_instrument_args(args);
    if (!parsed.ok()) {
        ObjectVector<SyntaxError> errors;
        errors.push_back(std::move(parsed).error());
        return kept_with_errors(item, errors);
    }
    const attr::InstrumentArgs& arguments = parsed.value();
    TokenTree body;
    for (TokenTree t : item) body = t;
    const BufferRef& ref = item.buffer();
    ObjectVector<Piece> pieces = split(body.contents());
    for (Piece& piece : pieces) decide(piece, ref);

    // A skipped name that no instrumented method has is a mistake; one that only
    // some have is skipped where it is.
    ObjectVector<SyntaxError> errors;
    for (const TokenTree& skipped : arguments.skips) {
        bool found = false;
        for (const Piece& piece : pieces) found = found || (piece.action == Action::Instrument && has_name(piece, skipped.text()));
        if (!found)
            errors.push_back(SyntaxError(skipped.span(), String("no method of this block has a parameter `") +
                                                              skipped.text() + "` to skip"));
    }
    if (!errors.empty()) return kept_with_errors(item, errors);

    TokenStreamBuilder out;
    for (TokenStream::iterator it = item.begin(); it != item.end(); ++it)
        if ((*it).index() != body.index()) out.append(*it);
    out.open_group(Delimiter::Brace, body.span(), body.span_open(), body.span_close());
    bool warned = false;
    for (const Piece& piece : pieces) {
        TokenStream tokens(ref, piece.begin, piece.end);
        if (piece.action == Action::Keep) {
            out.append(tokens);
        } else if (piece.action == Action::Unmark) {
            size_t next_marker = 0;
            for (TokenStream::iterator it = tokens.begin(); it != tokens.end(); ++it) {
                if (next_marker < piece.markers.size() && it.position() == piece.markers[next_marker]) {
                    ++it;  // and its brackets
                    ++next_marker;
                    continue;
                }
                out.append(*it);
            }
        } else {
            attr::InstrumentArgs method_args = arguments;
            method_args.skips = attr::IdentSet();
            for (const TokenTree& skipped : arguments.skips)
                if (has_name(piece, skipped.text())) method_args.skips.insert(skipped);
            // The warnings of unrecognised arguments are the block's: given once.
            if (warned) method_args.parse_warnings.clear();
            warned = true;
            append_expansion(out, entry_detail::instrument_item_fn(std::move(method_args), tokens));
        }
    }
    out.close_group();
    return out.finish();
}

}  // namespace vexil
