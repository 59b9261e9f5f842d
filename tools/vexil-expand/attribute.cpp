/*
 * Finds the instrument attribute among the outer attributes of an item and separates it from the
 * rest. split_instrument_attribute walks the `#` and bracket pairs at the front, and
 * read_instrument_path decides whether a bracket's tokens begin with one of the accepted paths.
 * What follows the path becomes the arguments or an error. names_instrument asks the same question
 * of a single bracket and ignores what follows the path.
 */
#include "attribute.h"

#include <vector>

namespace vexil::tool {

namespace {

bool is_colon(const TokenTree& t, Spacing spacing) { return t.is_punct(':') && t.spacing() == spacing; }

// Whether `tokens` from `i` hold one of the attribute's paths; moves `i` past it.
bool read_instrument_path(const std::vector<TokenTree>& tokens, size_t& i) {
    std::vector<StringView> segments;
    size_t k = i;
    // `::` arrives as two tokens, a joint colon and then one that stands alone. The bound on `at +
    // 1` lets callers ask at any position, even past the end.
    auto separator_at = [&](size_t at) {
        return at + 1 < tokens.size() && is_colon(tokens[at], Spacing::Joint) && is_colon(tokens[at + 1], Spacing::Alone);
    };
    if (separator_at(k)) k += 2;
    for (;;) {
        if (k >= tokens.size() || !tokens[k].is_ident()) return false;
        segments.push_back(tokens[k].text());
        ++k;
        if (!separator_at(k)) break;
        k += 2;
    }
    // The whole path has to match, so `other::vexil::instrument`, with three segments, is refused.
    bool ours = (segments.size() == 1 && segments[0] == "instrument") ||
                (segments.size() == 2 && (segments[0] == "vexil" || segments[0] == "vexil_attributes") &&
                 segments[1] == "instrument");
    // `i` moves only on a match. For `vexil::instrument(x)` it goes from 0 to 4, the parenthesis
    // group.
    if (ours) i = k;
    return ours;
}

}  // namespace

bool names_instrument(const TokenStream& bracket_contents) {
    std::vector<TokenTree> inside;
    for (const TokenTree& t : bracket_contents) {
        inside.push_back(t);
        if (inside.size() > 8) break;  // longer than any of the paths
    }
    size_t k = 0;
    return read_instrument_path(inside, k);
}

Result<AttributeSplit> split_instrument_attribute(const TokenStream& item) {
    AttributeSplit split;
    std::vector<TokenTree> top(item.begin(), item.end());
    // Outer attributes come first: `#` and a bracket group, each.
    size_t found = top.size();
    // The walk ends at the first token that does not continue the pattern, so attributes deeper in
    // the item are not considered.
    for (size_t i = 0; i + 1 < top.size() && top[i].is_punct('#') && top[i + 1].is_group(Delimiter::Bracket); i += 2) {
        TokenStream contents = top[i + 1].contents();
        std::vector<TokenTree> inside(contents.begin(), contents.end());
        size_t k = 0;
        if (!read_instrument_path(inside, k)) continue;
        // An empty stream is still a value: it tells `#[instrument]` apart from an item without
        // the attribute, where `args` stays unset.
        if (k == inside.size()) {
            split.args = TokenStream();
        } else if (k + 1 == inside.size() && inside[k].is_group() && inside[k].delimiter() != Delimiter::None) {
            split.args = inside[k].contents();
        } else if (inside[k].is_punct('=')) {
            return SyntaxError(inside[k].span(), "key-value macro attributes are not supported");
        } else {
            return SyntaxError(inside[k].span(), "expected `(` after `instrument`, or the end of the attribute");
        }
        found = i;
        split.attribute_span = top[i].span();
        break;
    }
    if (!split.args) {
        split.item = item;
        return split;
    }
    TokenStreamBuilder rest;
    // Leaves out the `#` and its bracket group and keeps the other tokens in order. For `#[a]
    // #[instrument] fn f() {}`, `found` is 2, so tokens 2 and 3 go.
    for (size_t i = 0; i < top.size(); ++i)
        if (i != found && i != found + 1) rest.append(top[i]);
    split.item = rest.finish();
    return split;
}

}  // namespace vexil::tool
