/*
 * Turns the argument tokens into one InstrumentArgs record in a single pass from left to right.
 * Each turn of the main loop tests the next token against the known arguments, then either
 * consumes input or returns an error. The names of a skip list go through IdentSet, a hash index
 * over a vector, which finds repeats without comparing every pair. Unknown tokens pile up in the
 * record as warnings, and the level and target getters fill in for arguments that were not given.
 */
#include "attr/instrument_args.h"

namespace vexil::attr {

namespace {

uint64_t text_hash(StringView text) noexcept {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    // The cast keeps a byte above 127 from being sign-extended into the high bits. The product
    // wraps modulo 2^64, as unsigned arithmetic defines.
    for (size_t i = 0; i < text.size(); ++i) h = (h ^ uint8_t(text[i])) * 1099511628211ull;
    return h;
}

}  // namespace

// The slot holding `text`, or the free slot where it would go.
size_t IdentSet::slot_of(StringView text) const noexcept {
    // Needs a non-empty table with a free slot, as an absent text ends the probe only there. The
    // power-of-two size lets the mask wrap it: in 8 slots, slot 7 is followed by slot 0.
    size_t mask = slots_.size() - 1;
    for (size_t at = size_t(text_hash(text)) & mask;; at = (at + 1) & mask)
        if (slots_[at] == 0 || idents_[slots_[at] - 1].text() == text) return at;
}

void IdentSet::rehash() {
    size_t capacity = slots_.empty() ? 8 : 2 * slots_.size();
    // Slots found with the old mask mean nothing in the larger table, so it is zeroed and refilled
    // from idents_, whose order stays as it was.
    slots_.clear();
    slots_.resize(capacity, 0);
    for (size_t i = 0; i < idents_.size(); ++i) slots_[slot_of(idents_[i].text())] = uint32_t(i + 1);
}

bool IdentSet::insert(TokenTree ident) {
    // Growth comes before the lookup, because a rehash would make the slot found stale. With 8
    // slots the fifth insert gives 2 * 5 > 8 and doubles them to 16.
    if (2 * (idents_.size() + 1) > slots_.size()) rehash();
    size_t at = slot_of(ident.text());
    if (slots_[at] != 0) return false;
    idents_.push_back(std::move(ident));
    // Read after the push, the size is the new identifier's index plus one, which keeps 0 for free
    // slots.
    slots_[at] = uint32_t(idents_.size());
    return true;
}

bool IdentSet::contains(StringView text) const noexcept {
    // Before the first insert there are no slots, and slot_of would compute its mask from a size
    // of zero.
    return !slots_.empty() && slots_[slot_of(text)] != 0;
}

Result<Skips> Skips::parse(ParseStream& input) {
    VX_CHECK(kw::skip.parse(input));
    VX_TRY(ParsedGroup&& group, input.parse_group(Delimiter::Parenthesis));
    ParseStream& content = group.contents;
    // The whole list is read before duplicates are looked for, so a malformed list
    // is reported ahead of a repeated name.
    ObjectVector<TokenTree> idents;
    while (!content.is_empty()) {
        VX_TRY(TokenTree&& ident, parse_any_ident(content));
        idents.push_back(see_through(ident));
        // Ends a list without a trailing comma; after a trailing comma the loop condition ends it.
        if (content.is_empty()) break;
        VX_CHECK(parse_punct(content, ','));
    }
    Skips skips;
    for (TokenTree& ident : idents) {
        // Read before the move below, since a repeated name is reported at its own span.
        Span span = ident.span();
        if (!skips.idents.insert(std::move(ident))) return SyntaxError(span, "tried to skip the same field twice");
    }
    return skips;
}

Result<InstrumentArgs> InstrumentArgs::parse(ParseStream& input) {
    InstrumentArgs args;
    while (!input.is_empty()) {
        // Every check below runs before its argument is consumed, so its error points
        // at the keyword (or string literal) that starts the argument.
        Lookahead lookahead(input);
        if (kw::name.peek(lookahead, input)) {
            if (args.name) return input.error("expected only a single `name` argument");
            VX_TRY(LitStrOrIdent&& value, parse_str_arg(input, kw::name));
            args.name = std::move(value);
        } else if (lookahead.peek_string_literal()) {
            // A bare string fills the same field as `name = ...`, so `"a", name = "b"` is refused
            // as a repeat.
            if (args.name) return input.error("expected only a single `name` argument");
            VX_TRY(LitStrOrIdent&& name, LitStrOrIdent::parse(input));
            args.name = std::move(name);
        } else if (kw::target.peek(lookahead, input)) {
            if (args.target_arg) return input.error("expected only a single `target` argument");
            VX_TRY(LitStrOrIdent&& value, parse_str_arg(input, kw::target));
            args.target_arg = std::move(value);
        } else if (kw::parent.peek(lookahead, input)) {
            if (args.parent) return input.error("expected only a single `parent` argument");
            VX_TRY(OwnedNode&& value, parse_expr_arg(input, kw::parent));
            args.parent = std::move(value);
        } else if (kw::follows_from.peek(lookahead, input)) {
            if (args.follows_from) return input.error("expected only a single `follows_from` argument");
            VX_TRY(OwnedNode&& value, parse_expr_arg(input, kw::follows_from));
            args.follows_from = std::move(value);
        } else if (kw::level.peek(lookahead, input)) {
            if (args.level_arg) return input.error("expected only a single `level` argument");
            VX_TRY(Level&& level, Level::parse(input));
            args.level_arg = std::move(level);
        } else if (kw::skip.peek(lookahead, input)) {
            // A repeat shows only as a non-empty set, so `skip(), skip(a)` parses.
            if (!args.skips.empty()) return input.error("expected only a single `skip` argument");
            if (args.skip_all) return input.error("expected either `skip` or `skip_all` argument");
            VX_TRY(Skips&& skips, Skips::parse(input));
            args.skips = std::move(skips.idents);
        } else if (kw::skip_all.peek(lookahead, input)) {
            if (args.skip_all) return input.error("expected only a single `skip_all` argument");
            // Mirrors the test in the `skip` branch, so that the conflict is found in either
            // order.
            if (!args.skips.empty()) return input.error("expected either `skip` or `skip_all` argument");
            VX_CHECK(kw::skip_all.parse(input));
            args.skip_all = true;
        } else if (kw::fields.peek(lookahead, input)) {
            if (args.fields) return input.error("expected only a single `fields` argument");
            VX_TRY(Fields&& fields, Fields::parse(input));
            args.fields = std::move(fields);
        } else if (kw::err.peek(lookahead, input)) {
            // EventArgs::parse starts after the keyword, so it is consumed here, whereas Level,
            // Skips and Fields read their own.
            VX_CHECK(kw::err.parse(input));
            VX_TRY(EventArgs&& event, EventArgs::parse(input));
            args.err_args = std::move(event);
        } else if (kw::ret.peek(lookahead, input)) {
            VX_CHECK(kw::ret.parse(input));
            VX_TRY(EventArgs&& event, EventArgs::parse(input));
            args.ret_args = std::move(event);
        } else if (lookahead.peek_punct(",")) {
            // Commas are an alternative like any other, so missing, doubled or leading ones
            // between arguments raise no warning.
            input.bump();
        } else {
            // Unrecognised: remembered as a warning, and skipped as one token tree
            // (a whole group at once).
            args.parse_warnings.push_back(lookahead.error());
            // Without this step the loop would meet the same token forever. `foo = 1` takes three
            // turns and leaves three warnings.
            input.bump();
        }
    }
    return args;
}

Level InstrumentArgs::level() const { return level_arg ? *level_arg : Level(Level::Info); }

TokenStream InstrumentArgs::target() const {
    TokenStreamBuilder out;
    if (target_arg) {
        target_arg->print(out);
    } else {
        // By its absolute path: a `module_path` macro of the user's may be in scope.
        const Span cs = Span::call_site();
        out.puncts("::", cs);
        out.ident("core", cs);
        out.puncts("::", cs);
        out.ident("module_path", cs);
        out.punct('!', Spacing::Alone, cs);
        out.group(Delimiter::Parenthesis, TokenStream(), cs);
    }
    return out.finish();
}

// The parser loops until its input is empty, so a successful parse leaves no tokens at the top
// level.
Result<InstrumentArgs> parse_instrument_args(const TokenStream& args) {
    return parse_whole<InstrumentArgs>(args, Span::call_site(),
                                       [](ParseStream& input) { return InstrumentArgs::parse(input); });
}

}  // namespace vexil::attr
