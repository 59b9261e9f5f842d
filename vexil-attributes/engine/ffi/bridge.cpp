/*
 * Turns two flat arrays of token records into token streams, runs the attribute's expansion on
 * them and hands the result back in malloc'd memory. vexil_expand drives it: read_records checks
 * and builds each stream, withheld_body picks out the print of a body sent without contents, and
 * publish copies the finished records and text into the output. Two statuses ask for another call
 * instead of reporting failure, and both leave the output zeroed. Failures go through fail_output,
 * which frees what the output holds before storing a message, so the output must be zeroed before
 * anything can fail.
 */
#include "ffi/bridge.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "entry/instrument.h"
#include "ffi/compact_output.h"
#include "syntax/tree.h"
#include "tokens/literal.h"
#include "tokens/edition.h"
#include "tokens/pod_vector.h"
#include "tokens/span.h"
#include "tokens/text.h"

namespace vexil::ffi {

namespace {

String record_error(size_t index, StringView what) {
    return "malformed token record " + decimal(index) + ": " + String(what);
}

// UTF-8 continuation bytes have the form 10xxxxxx. In the pair C3 A9, A9 masks to 0x80 and counts,
// while the lead byte C3 masks to 0xC0 and does not.
bool is_continuation_byte(unsigned char b) { return (b & 0xC0) == 0x80; }

bool is_char_boundary(StringView s, size_t at) {
    // The end of the text counts as a boundary, and testing for it first keeps the index below
    // from reading past the last byte.
    return at >= s.size() || !is_continuation_byte(static_cast<unsigned char>(s[at]));
}

// Returns false so that a check can store its reason and leave in one statement.
bool fail(String& error, String message) {
    error = std::move(message);
    return false;
}

bool check_text_range(const VexilTokenRecord& r, StringView text, String& error) {
    // Added in 64 bits: in 32, an offset of 0xFFFFFFFF with a length of 2 would wrap to 1 and pass
    // the bounds test.
    uint64_t end = uint64_t(r.text_offset) + r.text_len;
    if (end > text.size()) return fail(error, "text range out of bounds");
    if (!is_char_boundary(text, r.text_offset) || !is_char_boundary(text, size_t(end)))
        return fail(error, "text range splits a character");
    return true;
}

// Checks the fields of one record that do not depend on its neighbours. Returns false
// and says why in `error`; a sound record (nearly all) builds no string.
bool check_record(const VexilTokenRecord& r, StringView text, uint32_t span_count, String& error) {
    // A span_count of 0 therefore rejects every record, even one at the call site.
    if (r.span >= span_count) return fail(error, "span id " + decimal(r.span) + " out of range");
    switch (r.kind) {
        case VEXIL_TOKEN_GROUP:
            if (r.delimiter > VEXIL_DELIMITER_NONE) return fail(error, "unknown delimiter " + decimal(r.delimiter));
            if (r.span_open >= span_count || r.span_close >= span_count) return fail(error, "delimiter span id out of range");
            // On a group the spacing byte carries the whole/withheld flag instead of punctuation
            // spacing.
            if (r.spacing > VEXIL_GROUP_WITHHELD) return fail(error, "unknown group flag " + decimal(r.spacing));
            if (r.spacing == VEXIL_GROUP_WITHHELD && r.count != 0) return fail(error, "withheld group with contents");
            // Past this line only a withheld group can still have text, so the range check below
            // concerns its print alone.
            if (r.spacing != VEXIL_GROUP_WITHHELD && r.text_len != 0) return fail(error, "text on a group");
            return r.text_len == 0 || check_text_range(r, text, error);
        case VEXIL_TOKEN_PUNCT:
            if (r.spacing > VEXIL_SPACING_JOINT) return fail(error, "unknown spacing " + decimal(r.spacing));
            if (!is_punct_char(static_cast<char>(r.ch))) return fail(error, "character " + decimal(r.ch) + " is not punctuation");
            return true;
        case VEXIL_TOKEN_IDENT:
        case VEXIL_TOKEN_LITERAL:
            if (r.text_len == 0) return fail(error, "empty token text");
            return check_text_range(r, text, error);
        // The result-only kinds (ORIGINAL, SOURCE, CONTENTS) end up here too: they are errors in
        // an input stream.
        default:
            return fail(error, "unknown token kind " + decimal(r.kind));
    }
}

Delimiter delimiter_of(uint8_t d) {
    switch (d) {
        case VEXIL_DELIMITER_PARENTHESIS: return Delimiter::Parenthesis;
        case VEXIL_DELIMITER_BRACE: return Delimiter::Brace;
        case VEXIL_DELIMITER_BRACKET: return Delimiter::Bracket;
        // The default means exactly VEXIL_DELIMITER_NONE, since check_record has already refused
        // higher codes.
        default: return Delimiter::None;
    }
}

// Hands `out` over to `*output` in memory that vexil_expand_output_free releases.
int32_t publish(const CompactOutput& out, VexilExpandOutput* output) noexcept {
    // Records address the text with 32-bit offsets and lengths, so larger text could not be
    // described.
    if (out.text.size() >= UINT32_MAX)
        return fail_output(output, VEXIL_STATUS_INTERNAL_ERROR, "output stream too large");
    // An empty expansion is a success with null pointers and zero counts, as vexil_expand set
    // them.
    if (out.records.empty()) return VEXIL_STATUS_OK;
    size_t bytes = out.records.size() * sizeof(VexilTokenRecord);
    auto* records = static_cast<VexilTokenRecord*>(std::malloc(bytes));
    // malloc(0) may return null, which would look like exhausted memory below; one byte avoids
    // that.
    auto* text = static_cast<uint8_t*>(std::malloc(out.text.empty() ? 1 : out.text.size()));
    // Either allocation may have succeeded alone; free ignores the null one.
    if (!records || !text) {
        std::free(records);
        std::free(text);
        return fail_output(output, VEXIL_STATUS_OUT_OF_MEMORY, "out of memory");
    }
    std::memcpy(records, out.records.data(), bytes);
    std::memcpy(text, out.text.data(), out.text.size());
    *output = VexilExpandOutput{records, out.records.size(), text, out.text.size(), nullptr, 0};
    return VEXIL_STATUS_OK;
}

// The withheld group of `tokens`, with the print of its contents, if there is one (the
// plug-in withholds one group at most, the body; the expansion checks that).
ItemBody withheld_body(const VexilTokens& tokens, StringView text) {
    // Takes the first withheld group and returns a view into the request's text, not a copy. Call
    // it only after read_records has accepted the same records, since the range is not checked
    // again here.
    for (size_t i = 0; i < tokens.record_count; ++i) {
        const VexilTokenRecord& r = tokens.records[i];
        if (r.kind == VEXIL_TOKEN_GROUP && r.spacing == VEXIL_GROUP_WITHHELD)
            return ItemBody{true, text.substr(r.text_offset, r.text_len)};
    }
    return ItemBody{};
}

Result<TokenStream> read_input(const VexilTokens& tokens, StringView text, uint32_t span_count,
                               StringView which) {
    auto stream = read_records(tokens.records, tokens.record_count, text, span_count);
    // Puts the stream's name in front of the record error, as in "item: malformed token record 2:
    // empty token text".
    if (!stream.ok()) return SyntaxError(Span::call_site(), String(which) + ": " + stream.error().first_text());
    return stream;
}

}  // namespace

int32_t fail_output(VexilExpandOutput* output, int32_t status, StringView message) noexcept {
    // Frees any earlier result first, so `message` must not point into memory that `*output` owns.
    vexil_expand_output_free(output);
    if (!message.empty()) {
        if (auto* p = static_cast<uint8_t*>(std::malloc(message.size()))) {
            std::memcpy(p, message.data(), message.size());
            output->message = p;
            output->message_len = message.size();
        }
    }
    return status;
}

bool withheld_groups_placed(const VexilTokens& tokens, const TokenStream& stream, const TokenTree& body,
                            const InputIndex& index) {
    bool body_withheld = false;
    for (size_t i = 0; i < tokens.record_count; ++i) {
        const VexilTokenRecord& r = tokens.records[i];
        if (r.kind != VEXIL_TOKEN_GROUP || r.spacing != VEXIL_GROUP_WITHHELD) continue;
        // A withheld group that is not the body left in place, or any at all when there is no
        // body, was read as empty, so the expansion cannot stand for it.
        if (!body.valid() || i != body.index()) return false;
        body_withheld = true;
    }
    if (!body_withheld) return true;
    // The stream is the records read in order: entry i is record i. The plug-in finds
    // the contents by the body's span: that span must be the body's.
    if (body.buffer().get() != stream.buffer().get() || stream.begin_index() != 0) return false;
    // The index keeps the last entry added for a span id. If another token shares the body's id
    // and was added later, the lookup names that token, the comparison fails and the caller asks
    // for the contents.
    InputIndex::Owner owner = index.owner(body.span().id);
    return owner.buffer == body.buffer().get() && owner.index == body.index();
}

Result<TokenStream> read_records(const VexilTokenRecord* records, size_t count, StringView text,
                                 uint32_t span_count) {
    // A null array is accepted when the count is 0 and gives an empty stream.
    if (count > 0 && records == nullptr) return SyntaxError(Span::call_site(), "records missing");
    if (count >= UINT32_MAX || text.size() >= UINT32_MAX)
        return SyntaxError(Span::call_site(), "token stream too large");

    // The buffer takes its exact size at once: for a large item, growing it would
    // hold up to twice the records' worth of entries at the peak.
    size_t text_bytes = 0;
    // This sum runs before the records are checked, and their ranges may overlap, so it can exceed
    // the text. The reservation is therefore capped: three records of 40 bytes each over a text of
    // 100 bytes reserve 100, not 120.
    for (size_t i = 0; i < count; ++i)
        if (records[i].kind == VEXIL_TOKEN_IDENT || records[i].kind == VEXIL_TOKEN_LITERAL)
            text_bytes += records[i].text_len;
    TokenStreamBuilder builder;
    builder.reserve(count, (text_bytes < text.size() ? text_bytes : text.size()));
    PodVector<size_t> group_ends;  // one past the last record of each open group
    String error;
    for (size_t i = 0; i < count; ++i) {
        // A loop, because nested groups can end together: a group at record 0 with count 3 and one
        // at record 1 with count 2 both end at 4. It runs before record i is added, which would
        // otherwise land inside the finished group.
        while (!group_ends.empty() && group_ends.back() == i) {
            builder.close_group();
            group_ends.pop_back();
        }
        const VexilTokenRecord& r = records[i];
        if (!check_record(r, text, span_count, error))
            return SyntaxError(Span::call_site(), record_error(i, error));
        Span span{r.span};
        switch (r.kind) {
            case VEXIL_TOKEN_GROUP: {
                // The innermost open group bounds its children. Groups ending at i are closed by
                // now, so limit is above i and the subtraction cannot wrap. At record 2 inside a
                // group ending at 5, at most 2 records fit.
                size_t limit = group_ends.empty() ? count : group_ends.back();
                if (r.count > limit - i - 1)
                    return SyntaxError(Span::call_site(), record_error(i, "group holds " + decimal(r.count) +
                                                                              " records, only " +
                                                                              decimal(limit - i - 1) + " fit"));
                builder.open_group(delimiter_of(r.delimiter), span, Span{r.span_open}, Span{r.span_close});
                // The extent check keeps this end at or before the parent's, so the back of the
                // stack is the nearest end.
                group_ends.push_back(i + 1 + r.count);
                break;
            }
            case VEXIL_TOKEN_PUNCT:
                builder.punct(static_cast<char>(r.ch), r.spacing == VEXIL_SPACING_JOINT ? Spacing::Joint : Spacing::Alone,
                              span);
                break;
            case VEXIL_TOKEN_IDENT:
                builder.ident(text.substr(r.text_offset, r.text_len), span);
                break;
            // Only literals get here: check_record has turned away unknown kinds.
            default:
                builder.literal(text.substr(r.text_offset, r.text_len), span);
                break;
        }
    }
    // Every remaining group ends exactly at the last record: the count checks saw to it.
    for (; !group_ends.empty(); group_ends.pop_back()) builder.close_group();
    return builder.finish();
}

}  // namespace vexil::ffi

extern "C" int32_t vexil_expand(const VexilExpandInput* input, VexilExpandOutput* output) noexcept {
    using namespace vexil;
    // Without an output there is nowhere to put a message, so the status alone reports it. The
    // zeroing that follows must come before the first fail_output, which would otherwise free
    // whatever pointers the caller left there.
    if (output == nullptr) return VEXIL_STATUS_MALFORMED_INPUT;
    *output = VexilExpandOutput{};
    if (input == nullptr) return ffi::fail_output(output, VEXIL_STATUS_MALFORMED_INPUT, "no input");
    if (input->text == nullptr && input->text_len > 0)
        return ffi::fail_output(output, VEXIL_STATUS_MALFORMED_INPUT, "token text missing");
    // The engine's own constants must equal those of the ABI header; a mismatch stops the build.
    static_assert(Span::call_site_resolution == VEXIL_SPAN_AT_CALL_SITE);
    static_assert(caller_stack_budget == VEXIL_CALLER_STACK_BUDGET && deep_stack_size == VEXIL_DEEP_STACK_SIZE &&
                  deep_stack_budget == VEXIL_DEEP_STACK_BUDGET);
    // Keeps input ids at 0x7FFFFFFF or lower, which leaves the top bit free to mark call-site
    // spans in the result.
    if (input->span_count > VEXIL_SPAN_AT_CALL_SITE)
        return ffi::fail_output(output, VEXIL_STATUS_MALFORMED_INPUT, "too many span ids");
    // The function is noexcept, so an exception leaving it would end the process; the handlers
    // turn each into a status.
    try {
        // Spans are the compiler's: no span table, and joins give their first span.
        SpanTableScope no_table(nullptr);
        // The compiler does not say the item's edition.
        EditionScope edition(Edition::Unknown);
        // The expansion's trees live in an arena of their own, gone when it returns.
        TreeArenaScope tree_arena;
        StringView text(reinterpret_cast<const char*>(input->text), input->text_len);
        // One check of the text that both streams share.
        if (invalid_utf8_at(text) != StringView::npos)
            return ffi::fail_output(output, VEXIL_STATUS_MALFORMED_INPUT, "token text is not UTF-8");
        // Needs the UTF-8 check above: the character boundary test looks only at single bytes.
        auto args = ffi::read_input(input->args, text, input->span_count, "attribute arguments");
        if (!args.ok()) return ffi::fail_output(output, VEXIL_STATUS_MALFORMED_INPUT, args.error().first_text());
        auto item = ffi::read_input(input->item, text, input->span_count, "item");
        if (!item.ok()) return ffi::fail_output(output, VEXIL_STATUS_MALFORMED_INPUT, item.error().first_text());
        size_t budget = input->stack_budget != 0 ? input->stack_budget : caller_stack_budget;
        BudgetedExpansion expansion =
            instrument_within(args.value(), item.value(), budget, ffi::withheld_body(input->item, text));
        // Both requests to ask again are answered before the expansion's result is used.
        if (expansion.needs_contents) return VEXIL_STATUS_NEEDS_CONTENTS;
        // Only a request that left the budget at 0 is sent to a deeper stack. One that named its
        // budget goes on with the result as it stands, so the caller is not asked twice.
        if (expansion.out_of_stack && input->stack_budget == 0) return VEXIL_STATUS_NEEDS_DEEP_STACK;
        SlottedExpansion& result = expansion.expansion;
        ffi::InputIndex index;
        // Arguments go in before the item, so the item's token wins if both use a span id.
        index.add(args.value());
        index.add(item.value());
        // The arguments have no body to leave in place, so the invalid tree makes any withheld
        // group among them ask for contents.
        if (!ffi::withheld_groups_placed(input->args, args.value(), TokenTree(), index) ||
            !ffi::withheld_groups_placed(input->item, item.value(), result.body, index))
            return VEXIL_STATUS_NEEDS_CONTENTS;
        // publish copies into malloc'd memory, so the output outlives the tree arena, which goes
        // when this block is left.
        return ffi::publish(ffi::write_compact(result.stream, index, result.body), output);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise report it as an
        // internal error.
        return ffi::fail_output(output, VEXIL_STATUS_OUT_OF_MEMORY, "out of memory");
    } catch (const std::exception& e) {
        return ffi::fail_output(output, VEXIL_STATUS_INTERNAL_ERROR, e.what());
    } catch (...) {
        return ffi::fail_output(output, VEXIL_STATUS_INTERNAL_ERROR, "unknown exception");
    }
}

// Takes only pointers that came from malloc, as publish and fail_output store them. Zeroing the
// struct at the end makes a second call on it do nothing.
extern "C" void vexil_expand_output_free(VexilExpandOutput* output) noexcept {
    if (output == nullptr) return;
    std::free(output->records);
    std::free(output->text);
    std::free(output->message);
    *output = VexilExpandOutput{};
}
