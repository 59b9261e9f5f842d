#include "file_expansion.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "attribute.h"
#include "entry/instrument.h"
#include "entry/instrument_block.h"
#include "ffi/compact_output.h"
#include "tokens/literal.h"

namespace vexil::tool {

namespace {

// rustc stops a chain of expansions that produce more expansions at this depth too.
constexpr int recursion_limit = 128;

const TokenEntry& entry_at(const TokenStream& s, uint32_t i) { return s.buffer()->entries[i]; }
std::string_view text_at(const TokenStream& s, uint32_t i) { return std::string_view(s.buffer()->text_of(entry_at(s, i))); }

bool is_ident_at(const TokenStream& s, uint32_t i, std::string_view text) {
    return i < s.end_index() && entry_at(s, i).kind == TokenKind::Ident && text_at(s, i) == text;
}
bool is_punct_at(const TokenStream& s, uint32_t i, char ch) {
    return i < s.end_index() && entry_at(s, i).kind == TokenKind::Punct && entry_at(s, i).ch == ch;
}
bool is_group_at(const TokenStream& s, uint32_t i, Delimiter d) {
    return i < s.end_index() && entry_at(s, i).kind == TokenKind::Group && entry_at(s, i).delimiter == d;
}

// Whether `#[instrument...]` is written anywhere in the stream, at any depth.
bool mentions_attribute(const TokenStream& s) {
    for (uint32_t i = s.begin_index(); i + 1 < s.end_index(); ++i)
        if (is_punct_at(s, i, '#') && is_group_at(s, i + 1, Delimiter::Bracket) &&
            names_instrument(TokenTree(s.buffer(), i + 1).contents()))
            return true;
    return false;
}

// The output as the compiler's bridge hands it to rustc: the plug-in's own rule for
// which groups keep their delimiters' spans.
using ffi::as_the_compiler_builds;

bool is_attribute_at(const std::vector<TokenTree>& trees, size_t i) {
    return i + 1 < trees.size() && trees[i].is_punct('#') && trees[i + 1].is_group(Delimiter::Bracket);
}

// One past the run of outer attributes that starts at `i`; `ours` says whether one of
// them is `#[instrument]`.
size_t attribute_run_end(const std::vector<TokenTree>& trees, size_t i, bool& ours) {
    ours = false;
    for (; is_attribute_at(trees, i); i += 2) ours |= names_instrument(trees[i + 1].contents());
    return i;
}

// Whether the group at `i` holds tokens that are not items or statements of this
// file: the arguments of a macro invocation (`m!(..)`, `macro_rules! m {..}`) or an
// attribute's contents. `!(a)` after an operator or a keyword is an expression.
bool is_opaque_group(const std::vector<TokenTree>& trees, size_t i) {
    if (i == 0) return false;
    const TokenTree& before = trees[i - 1];
    if (before.is_punct('#')) return true;
    if (trees[i].is_group(Delimiter::Bracket) && before.is_punct('!') && i >= 2 && trees[i - 2].is_punct('#')) return true;
    size_t bang = before.is_punct('!') ? i - 1 : (i >= 2 && before.is_ident() && trees[i - 2].is_punct('!')) ? i - 2 : i;
    if (bang == i || bang == 0) return false;
    const TokenTree& path_end = trees[bang - 1];
    if (!path_end.is_ident()) return false;
    static constexpr std::string_view operators_before[] = {"if", "while", "match", "return", "in", "else", "let", "break", "yield"};
    for (std::string_view k : operators_before)
        if (path_end.text() == k) return false;
    return true;
}

// One past the last tree of the item whose tokens after its attributes start at
// `from`: a function ends with its body (the first brace group outside angle brackets
// after `fn`) or its `;`; other items with a `;` or, before any `=`, a brace group.
size_t item_end(const std::vector<TokenTree>& trees, size_t from) {
    bool seen_fn = false, seen_equals = false;
    int angles = 0;
    for (size_t j = from; j < trees.size(); ++j) {
        const TokenTree& t = trees[j];
        if (t.is_group()) {
            if (t.delimiter() == Delimiter::Brace && angles == 0 && (seen_fn || !seen_equals)) return j + 1;
            continue;
        }
        if (t.is_ident() && t.text() == "fn") seen_fn = true;
        if (t.is_punct(';') && angles == 0) return j + 1;
        if (t.is_punct('=') && angles == 0) seen_equals = true;
        if (t.is_punct('<')) ++angles;
        bool arrow = j > from && (trees[j - 1].is_punct('-') || trees[j - 1].is_punct('=')) &&
                     trees[j - 1].spacing() == Spacing::Joint;
        if (t.is_punct('>') && !arrow && angles > 0) --angles;
    }
    return trees.size();
}

// The first tree of the function whose `fn` is at `at`: its qualifiers, visibility
// and outer attributes before it.
size_t fn_item_start(const std::vector<TokenTree>& trees, size_t at) {
    static constexpr std::string_view qualifiers[] = {"pub", "const", "async", "unsafe", "safe", "extern", "default"};
    size_t k = at;
    for (;;) {
        if (k == 0) return k;
        const TokenTree& t = trees[k - 1];
        bool qualifier = false;
        if (t.is_ident())
            for (std::string_view q : qualifiers) qualifier |= t.text() == q;
        if (qualifier || t.is_literal()) {  // an ABI string
            --k;
        } else if (t.is_group(Delimiter::Parenthesis) && k >= 2 && trees[k - 2].is_ident("pub")) {
            k -= 2;
        } else if (t.is_group(Delimiter::Bracket) && k >= 2 && trees[k - 2].is_punct('#') &&
                   !(k >= 3 && trees[k - 3].is_punct('!'))) {
            k -= 2;
        } else {
            return k;
        }
    }
}

TokenStream stream_of(const std::vector<TokenTree>& trees, size_t from, size_t to) {
    TokenStreamBuilder out;
    for (size_t k = from; k < to; ++k) out.append(trees[k]);
    return out.finish();
}

// Finds the items by their tokens, so that any file the lexer reads can be expanded,
// whatever syntax or depth its bodies hold: an item is a run of outer attributes and
// what follows up to its end, in any group but a macro's arguments or an attribute.
class FileExpander {
public:
    explicit FileExpander(const ExpansionRequest& request) : request_(request) {}

    // The stream with every item that carries the attribute replaced by its expansion;
    // with a function name asked for, only collects those functions' expansions.
    TokenStream expand_items(const TokenStream& stream, int depth) {
        TokenStreamBuilder out;
        struct Frame {
            std::vector<TokenTree> trees;
            size_t next = 0;
        };
        std::vector<Frame> frames;
        frames.push_back({std::vector<TokenTree>(stream.begin(), stream.end())});
        while (!frames.empty()) {
            Frame& frame = frames.back();
            const std::vector<TokenTree>& trees = frame.trees;
            size_t i = frame.next;
            if (i >= trees.size()) {
                frames.pop_back();
                if (!frames.empty()) out.close_group();
                continue;
            }
            if (selecting(depth)) {
                if (size_t end = instrumented_block_end(trees, i)) {
                    select_in_block(stream_of(trees, i, end), depth);
                    frame.next = end;
                    continue;
                }
                if (trees[i].is_ident("fn") && i + 1 < trees.size() && trees[i + 1].is_ident() &&
                    trees[i + 1].unraw_text() == *request_.function) {
                    size_t start = fn_item_start(trees, i), end = item_end(trees, i);
                    TokenStream item = stream_of(trees, start, end);
                    // A declaration without a body is expanded only when it asks to be.
                    if (trees[end - 1].is_group(Delimiter::Brace) || mentions_attribute(item))
                        selected_.append(expand_item(item, depth));
                    frame.next = end;
                    continue;
                }
            } else if (is_attribute_at(trees, i)) {
                bool ours = false;
                size_t run_end = attribute_run_end(trees, i, ours);
                if (ours) {
                    size_t end = item_end(trees, run_end);
                    out.append(expand_item(stream_of(trees, i, end), depth));
                    frame.next = end;
                    continue;
                }
                for (size_t k = i; k < run_end; ++k) out.append(trees[k]);
                frame.next = run_end;
                continue;
            }
            frame.next = i + 1;
            const TokenTree& t = trees[i];
            if (!t.is_group() || is_opaque_group(trees, i)) {
                out.append(t);
                continue;
            }
            const TokenEntry& e = t.entry();
            out.open_group(e.delimiter, e.span, Span{e.span_open}, Span{e.span_close});
            TokenStream contents = t.contents();
            frames.push_back({std::vector<TokenTree>(contents.begin(), contents.end())});
        }
        return out.finish();
    }

    TokenStream selected() { return selected_.finish(); }
    std::vector<Diagnostic> take_diagnostics() { return std::move(diagnostics_); }
    size_t expanded() const { return expanded_; }

private:
    bool selecting(int depth) const { return request_.function && depth == 0; }

    // One past the end of the `impl` block or trait at `i` that carries the attribute,
    // or 0: its methods are selected from its expansion, under the block's arguments.
    static size_t instrumented_block_end(const std::vector<TokenTree>& trees, size_t i) {
        if (!is_attribute_at(trees, i)) return 0;
        bool ours = false;
        size_t run_end = attribute_run_end(trees, i, ours);
        if (!ours) return 0;
        size_t end = item_end(trees, run_end);
        return is_impl_or_trait(stream_of(trees, i, end)) ? end : 0;
    }

    // The methods named as asked for, from the expansion of `block`: each as the
    // block's attribute left it, a method with an attribute of its own expanded by it.
    void select_in_block(const TokenStream& block, int depth) {
        TokenStream output = expand_once(block);
        std::vector<TokenTree> top(output.begin(), output.end());
        auto body = std::find_if(top.rbegin(), top.rend(), [](const TokenTree& t) { return t.is_group(Delimiter::Brace); });
        if (body == top.rend()) return;
        TokenStream contents = body->contents();
        std::vector<TokenTree> items(contents.begin(), contents.end());
        for (size_t i = 0; i + 1 < items.size(); ++i) {
            if (!items[i].is_ident("fn") || !items[i + 1].is_ident() || items[i + 1].unraw_text() != *request_.function)
                continue;
            size_t start = fn_item_start(items, i), end = item_end(items, i);
            TokenStream method = stream_of(items, start, end);
            selected_.append(mentions_attribute(method) ? expand_item(method, depth + 1) : method);
            i = end - 1;
        }
    }

    // One expansion, with the ones its output holds.
    TokenStream expand_item(const TokenStream& tokens, int depth) {
        Span call_site;
        TokenStream output = expand_once(tokens, &call_site);
        if (!mentions_attribute(output)) return output;
        if (depth + 1 >= recursion_limit) {
            diagnostics_.push_back({Severity::Error, call_site, "recursion limit reached while expanding `#[instrument]`"});
            return output;
        }
        return expand_items(output, depth + 1);
    }

    // The attribute's expansion of `tokens`, its diagnostics kept; `call_site` is where
    // those of the expansion's own tokens go.
    TokenStream expand_once(const TokenStream& tokens, Span* call_site = nullptr) {
        Result<AttributeSplit> split = split_instrument_attribute(tokens);
        if (!split.ok()) {
            for (const ErrorMessage& m : split.error().messages()) diagnostics_.push_back({Severity::Error, m.start, std::string(m.text)});
            return tokens;
        }
        Span site = split->args ? split->attribute_span : tokens.begin() != tokens.end() ? (*tokens.begin()).span() : Span();
        if (call_site) *call_site = site;
        TokenStream args = request_.args ? *request_.args : split->args.value_or(TokenStream());
        TokenStream output = as_the_compiler_builds(instrument(args, split->item), args, split->item);
        ++expanded_;
        std::vector<Diagnostic> found = diagnostics_of_expansion(split->item, output, site);
        diagnostics_.insert(diagnostics_.end(), found.begin(), found.end());
        return output;
    }

    const ExpansionRequest& request_;
    TokenStreamBuilder selected_;
    std::vector<Diagnostic> diagnostics_;
    size_t expanded_ = 0;
};

// The string value of the literal at `i`, when it is one.
std::optional<std::string> string_at(const TokenStream& s, uint32_t i) {
    if (i >= s.end_index() || entry_at(s, i).kind != TokenKind::Literal) return std::nullopt;
    ObjectOptional<String> value = string_literal_value(text_at(s, i));
    if (!value) return std::nullopt;
    return std::string(*value);
}

// The note of a `#[deprecated(since = "not actually deprecated", note = "...")]` whose
// `deprecated` is at `i`: its literal's index.
std::optional<uint32_t> warning_note_at(const TokenStream& s, uint32_t i) {
    if (i == s.begin_index() || !is_group_at(s, i - 1, Delimiter::Bracket) || !is_ident_at(s, i, "deprecated") ||
        !is_group_at(s, i + 1, Delimiter::Parenthesis))
        return std::nullopt;
    uint32_t end = i + 2 + entry_at(s, i + 1).extent;
    bool not_deprecated = false;
    std::optional<uint32_t> note;
    for (uint32_t k = i + 2; k + 2 < end; ++k) {
        if (!is_punct_at(s, k + 1, '=')) continue;
        if (is_ident_at(s, k, "since")) not_deprecated = string_at(s, k + 2) == std::string("not actually deprecated");
        if (is_ident_at(s, k, "note") && string_at(s, k + 2)) note = k + 2;
    }
    if (!not_deprecated || !note) return std::nullopt;
    return note;
}

}  // namespace

std::vector<Diagnostic> diagnostics_of_expansion(const TokenStream& input, const TokenStream& output, Span call_site) {
    // Every message of the expansion sits in a string literal whose span is one of
    // the user's tokens or the call site; a literal the input already has is the
    // user's own code, passed through.
    std::unordered_set<uint32_t> input_literals;
    for (uint32_t i = input.begin_index(); i < input.end_index(); ++i)
        if (entry_at(input, i).kind == TokenKind::Literal) input_literals.insert(entry_at(input, i).span.id);
    auto place = [&](Span span) { return span.is_call_site() ? call_site : span; };

    std::vector<Diagnostic> found;
    for (uint32_t i = output.begin_index(); i < output.end_index(); ++i) {
        // `compile_error!{"message"}` or `compile_error!("message")`: the group holds
        // the literal alone.
        if (is_ident_at(output, i, "compile_error") && is_punct_at(output, i + 1, '!') &&
            (is_group_at(output, i + 2, Delimiter::Brace) || is_group_at(output, i + 2, Delimiter::Parenthesis)) &&
            entry_at(output, i + 2).extent == 1) {
            uint32_t literal = i + 3;
            std::optional<std::string> message = string_at(output, literal);
            if (message && !input_literals.count(entry_at(output, literal).span.id))
                found.push_back({Severity::Error, place(entry_at(output, i).span), std::move(*message)});
            continue;
        }
        if (std::optional<uint32_t> note = warning_note_at(output, i)) {
            if (!input_literals.count(entry_at(output, *note).span.id))
                found.push_back({Severity::Warning, place(entry_at(output, *note).span), *string_at(output, *note)});
        }
    }
    return found;
}

FileExpansion expand_file(const TokenStream& file, const ExpansionRequest& request) {
    FileExpander expander(request);
    FileExpansion result;
    TokenStream expanded = expander.expand_items(file, 0);
    result.tokens = request.function ? expander.selected() : expanded;
    result.diagnostics = expander.take_diagnostics();
    result.expanded = expander.expanded();
    return result;
}

}  // namespace vexil::tool
