/*
 * Checks how token records cross the plug-in boundary: read into a token stream, written back in
 * full or compact form, and put through vexil_expand as a whole. RecordWriter builds the input
 * with span ids handed out in call order, so expected values throughout name tokens by literal
 * ids, and adding a token to a shared input shifts every later one. The conversion tests pass its
 * records through read_records and then write_records or write_compact, while the vexil_expand
 * tests hand over the raw arrays. Results are turned into strings before they are compared. A
 * VexilTokens or VexilExpandInput only points into a writer, which must stay alive and unchanged
 * until the call is over, and a filled VexilExpandOutput is released with
 * vexil_expand_output_free.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ffi/bridge.h"
#include "ffi/bridge_abi.h"
#include "ffi/compact_output.h"
#include "entry/instrument.h"
#include "test_util.h"
#include "tokens/lexer.h"
#include "tokens/span.h"
#include "tokens/token.h"

namespace vexil::ffi {
namespace {

// Records as the plug-in writes them: each token one span id of its own, each group
// three (whole, opening, closing), id 0 left for the call site.
struct RecordWriter {
    // Flat and in source order: a group's record comes first and its contents follow directly,
    // with nesting given only by `count`.
    std::vector<VexilTokenRecord> records;
    // Token texts back to back, without separators and without sharing equal ones; records refer
    // to it by byte offset and length.
    std::string text;
    // Both the next id to hand out and, once writing is done, the exclusive upper bound passed
    // along as the declared count. It starts at 1 because 0 is the call site.
    uint32_t span_count = 1;
    // Indices of the groups not yet closed, innermost last. They are indices, not pointers,
    // because `records` may reallocate while a group is open.
    std::vector<size_t> open_groups;

    void ident(std::string_view t) { with_text(VEXIL_TOKEN_IDENT, t); }
    void literal(std::string_view t) { with_text(VEXIL_TOKEN_LITERAL, t); }
    void punct(char c, uint8_t spacing = VEXIL_SPACING_ALONE) {
        VexilTokenRecord r{};
        r.kind = VEXIL_TOKEN_PUNCT;
        r.ch = static_cast<uint8_t>(c);
        r.spacing = spacing;
        r.span = span_count++;
        records.push_back(r);
    }
    // Takes three consecutive ids in the order whole, opening, closing: as the first call on a
    // fresh writer it yields 1, 2 and 3. `count` stays 0 until close() fills it in, so a group may
    // not be passed on while it is open.
    void open(uint8_t delimiter) {
        VexilTokenRecord r{};
        r.kind = VEXIL_TOKEN_GROUP;
        r.delimiter = delimiter;
        r.span = span_count++;
        r.span_open = span_count++;
        r.span_close = span_count++;
        open_groups.push_back(records.size());
        records.push_back(r);
    }
    // Needs an open group. The count covers every record below the group, not just its direct
    // children: for `( ( x ) )` the inner group gets 3 - 1 - 1 = 1 and the outer one 3 - 0 - 1 =
    // 2.
    void close() {
        size_t at = open_groups.back();
        open_groups.pop_back();
        records[at].count = uint32_t(records.size() - at - 1);
    }

    // A borrowed view: adding another record may move the array and leave the pointer dangling.
    VexilTokens tokens() const { return {records.data(), records.size()}; }
    // `span_count` goes in as the bound that the records' ids are checked against, so a writer
    // whose ids are changed by hand needs a matching count.
    Result<TokenStream> read() const { return read_records(records.data(), records.size(), text, span_count); }

private:
    // The offset is taken before the text is appended, so it marks where this token begins.
    // Lengths are in bytes: `größe` takes 7, since `ö` and `ß` are two bytes each.
    void with_text(uint8_t kind, std::string_view t) {
        VexilTokenRecord r{};
        r.kind = kind;
        r.text_offset = uint32_t(text.size());
        r.text_len = uint32_t(t.size());
        r.span = span_count++;
        text.append(t);
        records.push_back(r);
    }
};

// One record in a compact form that shows every field but the text offset.
std::string describe(const VexilTokenRecord& r, std::string_view text) {
    // The text offset is left out because equal tokens may lie at different places in two text
    // buffers. The `x` of the body, for example, is at byte 16 in the writer's text but at byte 0
    // when the body's contents are written alone.
    std::string out = std::to_string(r.kind) + " d" + std::to_string(r.delimiter) + " s" + std::to_string(r.spacing) +
                      " c" + std::to_string(r.ch) + " n" + std::to_string(r.count) + " @" + std::to_string(r.span) +
                      "/" + std::to_string(r.span_open) + "/" + std::to_string(r.span_close);
    // Only these two kinds have their text range looked up; for other kinds the range is not
    // shown, so a difference there goes unnoticed.
    if (r.kind == VEXIL_TOKEN_IDENT || r.kind == VEXIL_TOKEN_LITERAL)
        out += " `" + std::string(text.substr(r.text_offset, r.text_len)) + "`";
    return out;
}

// Gives one string per record, so that a failed comparison prints readable records, and the result
// stays valid after the output it came from is freed.
std::vector<std::string> describe_all(const VexilTokenRecord* records, size_t count, std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) out.push_back(describe(records[i], text));
    return out;
}

// Views memory that belongs to `out`; it must not be used after vexil_expand_output_free.
std::string_view text_of(const VexilExpandOutput& out) {
    return {reinterpret_cast<const char*>(out.text), out.text_len};
}
std::string_view message_of(const VexilExpandOutput& out) {
    return {reinterpret_cast<const char*>(out.message), out.message_len};
}

// `fn f<'a>(r#type: &'a str) -> u8 { x <<= "größe"; }`
RecordWriter signature_and_body() {
    // The ids that later tests rely on: `fn` 1, `f` 2, `<` 3, `'` 4, `a` 5, `>` 6, the parentheses
    // 7/8/9 with 10 to 15 inside, `->` 16 and 17, `u8` 18, the braces 19/20/21 with 22 to 27
    // inside. That makes 23 records and a span count of 28.
    RecordWriter w;
    w.ident("fn");
    w.ident("f");
    w.punct('<');
    w.punct('\'', VEXIL_SPACING_JOINT);
    w.ident("a");
    w.punct('>');
    w.open(VEXIL_DELIMITER_PARENTHESIS);
    w.ident("r#type");
    w.punct(':');
    w.punct('&');
    w.punct('\'', VEXIL_SPACING_JOINT);
    w.ident("a");
    w.ident("str");
    w.close();
    w.punct('-', VEXIL_SPACING_JOINT);
    w.punct('>');
    w.ident("u8");
    w.open(VEXIL_DELIMITER_BRACE);
    w.ident("x");
    w.punct('<', VEXIL_SPACING_JOINT);
    w.punct('<', VEXIL_SPACING_JOINT);
    w.punct('=');
    w.literal("\"größe\"");
    w.punct(';');
    w.close();
    return w;
}

// Sibling and empty groups of every delimiter, and groups that end together.
RecordWriter groups() {
    // The last three groups open at records 3, 4 and 5 with counts 3, 2 and 1, so all of them end
    // at record 7, the `#`. A reader has to close several groups at one index there, and an empty
    // group at the very start.
    RecordWriter w;
    w.open(VEXIL_DELIMITER_PARENTHESIS);
    w.close();
    w.open(VEXIL_DELIMITER_BRACKET);
    w.ident("größe");
    w.close();
    w.open(VEXIL_DELIMITER_NONE);
    w.open(VEXIL_DELIMITER_BRACE);
    w.open(VEXIL_DELIMITER_PARENTHESIS);
    w.literal("1u8");
    w.close();
    w.close();
    w.close();
    w.punct('#');
    return w;
}

// Gives depth + 1 records, in which group i (from 0) has the count depth - i and the spans 3i + 1
// to 3i + 3. Built with loops, so depth is not bounded by the stack.
RecordWriter nested(size_t depth) {
    RecordWriter w;
    for (size_t i = 0; i < depth; ++i) w.open(VEXIL_DELIMITER_PARENTHESIS);
    w.ident("x");
    for (size_t i = 0; i < depth; ++i) w.close();
    return w;
}

// The expected texts also show spacing at work: a joint `'` is printed against the `a` after it,
// joint `<` `<` `=` become `<<=`, and a group without delimiters prints just its contents.
TEST(FfiRecords, ReadBuildsTheStreamTheRecordsDescribe) {
    struct Case {
        const char* name;
        RecordWriter records;
        const char* expected;
    };
    const Case cases[] = {
        {"empty", RecordWriter{}, ""},
        {"signature", signature_and_body(), "fn f < 'a > ( r#type : & 'a str ) -> u8 { x <<= \"größe\" ; }"},
        {"groups", groups(), "() [ größe ] { ( 1u8 ) } #"},
    };
    for (const Case& c : cases) {
        auto stream = c.records.read();
        ASSERT_TRUE(stream.ok()) << c.name << ": " << stream.error().first_text();
        EXPECT_EQ(to_string(*stream), c.expected) << c.name;
    }
}

TEST(FfiRecords, ReadKeepsEverySpanId) {
    RecordWriter w = signature_and_body();
    auto stream = w.read();
    ASSERT_TRUE(stream.ok());
    const TokenBuffer& buffer = *stream->buffer().get();
    // Entry i of the buffer is record i, for groups as well as leaves. The loop below indexes both
    // arrays with one counter, so a difference in size has to end the test here.
    ASSERT_EQ(buffer.entries.size(), w.records.size());
    for (size_t i = 0; i < w.records.size(); ++i) {
        const TokenEntry& e = buffer.entries[i];
        EXPECT_EQ(e.span.id, w.records[i].span) << i;
        if (e.kind == TokenKind::Group) {
            // An entry holds the span of the whole group; the spans of its delimiters are asked
            // for through a tree made from the buffer and the entry's index.
            TokenTree group(stream->buffer(), uint32_t(i));
            EXPECT_EQ(group.span_open().id, w.records[i].span_open) << i;
            EXPECT_EQ(group.span_close().id, w.records[i].span_close) << i;
        }
    }
}

TEST(FfiRecords, WriteGivesBackTheRecordsRead) {
    // Covers no records at all, mixed tokens, groups that end together and plain nesting. Each
    // must survive reading and writing with kinds, counts and span ids intact.
    const RecordWriter cases[] = {RecordWriter{}, signature_and_body(), groups(), nested(3)};
    for (const RecordWriter& w : cases) {
        auto stream = w.read();
        ASSERT_TRUE(stream.ok()) << stream.error().first_text();
        VexilExpandOutput out{};
        ASSERT_EQ(write_records(*stream, &out), VEXIL_STATUS_OK);
        EXPECT_EQ(describe_all(out.records, out.record_count, text_of(out)),
                  describe_all(w.records.data(), w.records.size(), w.text));
        vexil_expand_output_free(&out);
    }
}

TEST(FfiRecords, WriteOfASliceHoldsOnlyItsOwnRecordsAndText) {
    auto stream = signature_and_body().read();
    ASSERT_TRUE(stream.ok());
    TokenTree body;
    for (TokenTree t : *stream) body = t;  // the last tree: the brace group
    ASSERT_TRUE(body.is_group(Delimiter::Brace));

    // A second writer is enough for the comparison, because the same calls hand out the same ids
    // and texts each time.
    RecordWriter w = signature_and_body();
    VexilExpandOutput out{};
    ASSERT_EQ(write_records(body.contents(), &out), VEXIL_STATUS_OK);
    // The body's contents are the last six records.
    EXPECT_EQ(describe_all(out.records, out.record_count, text_of(out)),
              describe_all(w.records.data() + w.records.size() - 6, 6, w.text));
    // The text buffer starts afresh for the slice: nothing of `fn`, `f`, `r#type` or the other
    // texts outside the body may be carried along.
    EXPECT_EQ(text_of(out), "x\"größe\"");
    vexil_expand_output_free(&out);
}

// Depth of the deepest group in a record array, found without recursion.
size_t max_depth(const VexilTokenRecord* records, size_t count) {
    // For each group that is still open, the index one past its last record, innermost at the
    // back. Its size is therefore the current depth.
    std::vector<size_t> ends;
    size_t deepest = 0;
    for (size_t i = 0; i < count; ++i) {
        while (!ends.empty() && ends.back() == i) ends.pop_back();
        if (records[i].kind == VEXIL_TOKEN_GROUP) {
            // Index plus one plus count is the first record after the group. In groups(), the
            // group at 3 with count 3, at 4 with count 2 and at 5 with count 1 all give 7, so the
            // depth reaches 3 and drops to 0 at record 7.
            ends.push_back(i + 1 + records[i].count);
            deepest = std::max(deepest, ends.size());
        }
    }
    return deepest;
}

// Deep enough that code which recurses once per level would risk running out of an ordinary
// thread's stack; the tests that use it walk and build their nests with loops.
constexpr size_t kDeep = 100'000;

TEST(FfiRecords, HundredThousandNestedGroupsConvertBothWays) {
    RecordWriter w = nested(kDeep);
    auto stream = w.read();
    ASSERT_TRUE(stream.ok());
    TokenTree tree = *stream->begin();
    // Each level holds exactly one tree, so taking the first tree of the contents goes one level
    // down. After kDeep steps the parentheses are used up and `x` is left.
    for (size_t depth = 0; depth < kDeep; ++depth) {
        ASSERT_TRUE(tree.is_group(Delimiter::Parenthesis)) << depth;
        tree = *tree.contents().begin();
    }
    EXPECT_TRUE(tree.is_ident("x"));

    VexilExpandOutput out{};
    ASSERT_EQ(write_records(*stream, &out), VEXIL_STATUS_OK);
    EXPECT_EQ(describe_all(out.records, out.record_count, text_of(out)),
              describe_all(w.records.data(), w.records.size(), w.text));
    vexil_expand_output_free(&out);
}

// The compact result in a form that shows what the plug-in does with each record.
std::vector<std::string> describe_compact(const CompactOutput& out) {
    // Leaves out the span of a source record and the text of original and contents records: the
    // first is described by its text, the other two by the span of the input tree they point to.
    std::vector<std::string> lines;
    for (const VexilTokenRecord& r : out.records) {
        // Taken for every kind before the switch. substr accepts an offset equal to the size, so a
        // record with offset and length 0 gives an empty string even when the output has no text.
        std::string text(out.text.substr(r.text_offset, r.text_len));
        std::string span = " @" + std::to_string(r.span);
        switch (r.kind) {
            case VEXIL_TOKEN_ORIGINAL: lines.push_back("original" + span); break;
            case VEXIL_TOKEN_SOURCE: lines.push_back("source `" + text + "`"); break;
            case VEXIL_TOKEN_CONTENTS: lines.push_back("contents" + span); break;
            case VEXIL_TOKEN_GROUP:
                lines.push_back("group d" + std::to_string(r.delimiter) + " n" + std::to_string(r.count) + span + "/" +
                                std::to_string(r.span_open) + "/" + std::to_string(r.span_close));
                break;
            case VEXIL_TOKEN_PUNCT:
                lines.push_back(std::string("punct ") + char(r.ch) + (r.spacing == VEXIL_SPACING_JOINT ? " joint" : "") +
                                span);
                break;
            default: lines.push_back((r.kind == VEXIL_TOKEN_IDENT ? "ident `" : "literal `") + text + "`" + span);
        }
    }
    return lines;
}

// The input `fn f<'a>(r#type: &'a str) -> u8 { ... }` (spans 1..), and an output
// built from it by `build`: the records written for it.
std::vector<std::string> compact_of(void (*build)(TokenStreamBuilder&, const TokenStream& input)) {
    // The input's ids are those listed at signature_and_body(), which is why the expected lines
    // below can name them as numbers.
    RecordWriter w = signature_and_body();
    auto input = w.read();
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    EXPECT_TRUE(input.ok());
    InputIndex index;
    // The index has to know the input before write_compact runs; it is how a span in the output is
    // traced back to the compiler's own tree.
    index.add(*input);
    TokenStreamBuilder b;
    build(b, *input);
    // The finished stream and the compact result are temporaries that live until the end of this
    // statement, by which time describe_compact has copied everything into strings.
    return describe_compact(write_compact(b.finish(), index));
}

// Id 0, the mark of generated tokens: it shows as `@0` in the expected lines wherever such a token
// needs a record of its own.
constexpr Span site = Span::call_site();

TEST(FfiCompact, UnchangedTreesAreTheCompilersAndCallSiteRunsAreText) {
    struct Case {
        const char* name;
        void (*build)(TokenStreamBuilder&, const TokenStream& input);
        std::vector<std::string> expected;
    };
    // In the first case a group copied unchanged takes a single record: `original @7` stands for
    // the whole parameter list, so ids 8 to 15 do not appear, and neither do the body's 20 to 27.
    const Case cases[] = {
        {"the whole input", [](TokenStreamBuilder& b, const TokenStream& in) { b.append(in); },
         {"original @1", "original @2", "original @3", "original @4", "original @5", "original @6", "original @7",
          "original @16", "original @17", "original @18", "original @19"}},
        {"generated tokens in one run, nested groups included",
         [](TokenStreamBuilder& b, const TokenStream&) {
             // Every token and delimiter here carries the call-site span, so the groups need no
             // records either and the whole sequence becomes one piece of source text. In it a
             // space follows a token unless it is joint or opens a group.
             b.puncts("::", site);
             b.ident("vexil", site);
             b.puncts("::", site);
             b.ident("span", site);
             b.punct('!', Spacing::Alone, site);
             b.open_group(Delimiter::Parenthesis, site);
             b.ident("r#type", site);
             b.punct('\'', Spacing::Joint, site);
             b.ident("a", site);
             b.puncts("<<=", site);
             b.literal("\"f\"", site);
             b.open_group(Delimiter::Bracket, site);
             b.close_group();
             b.close_group();
             b.punct(';', Spacing::Alone, site);
         },
         {"source `:: vexil :: span ! (r#type 'a <<= \"f\" [] ) ; `"}},
        {"a changed group keeps its spans; copies inside it are the compiler's",
         [](TokenStreamBuilder& b, const TokenStream& in) {
             // The new group reuses the spans 7/8/9 but not the contents, so it cannot be passed
             // off as `original @7`. Its count is 2, counting compact records and not tokens: one
             // for the copied `r#type`, one for the text that holds both `,` and `x`.
             TokenTree params;
             for (TokenTree t : in)
                 if (t.is_group(Delimiter::Parenthesis)) params = t;
             b.open_group(Delimiter::Parenthesis, params.span(), params.span_open(), params.span_close());
             b.append(*params.contents().begin());
             b.punct(',', Spacing::Alone, site);
             b.ident("x", site);
             b.close_group();
         },
         {"group d0 n2 @7/8/9", "original @10", "source `, x `"}},
        {"a group copied with other spans inside is rebuilt",
         [](TokenStreamBuilder& b, const TokenStream& in) {
             TokenTree params;
             for (TokenTree t : in)
                 if (t.is_group(Delimiter::Parenthesis)) params = t;
             b.open_group(Delimiter::Parenthesis, params.span(), params.span_open(), params.span_close());
             // Runs one tree behind the loop, so every tree but the final one is appended. It
             // starts out invalid, which skips the first round; afterwards it holds `str`, span
             // 15, which is added with a different span instead.
             TokenTree last;
             for (TokenTree t : params.contents()) {
                 if (last.valid()) b.append(last);
                 last = t;
             }
             // Delimiter spans, texts and number of trees all match the input here; only this one
             // span differs. That must be enough to keep the group from being written as `original
             // @7`, and it is why the other five trees come out one by one.
             b.ident(last.text(), Span{4});  // the text of `str` with another token's span
             b.close_group();
         },
         {"group d0 n6 @7/8/9", "original @10", "original @11", "original @12", "original @13", "original @14",
          "ident `str` @4"}},
        {"no run ends in joint punctuation, starts with `#` or `-`, or holds what text cannot say",
         [](TokenStreamBuilder& b, const TokenStream&) {
             b.ident("_9", site);
             b.ident("x", site);
             // Joint to a `:` that has a real span and so cannot be part of the text. Text that
             // ended in this `:` could not say that it is joint, so it becomes a record and the
             // run stops after `_9 x `.
             b.punct(':', Spacing::Joint, site);
             b.punct(':', Spacing::Alone, Span{13});
             // A `#` from the call site gets its own record, and the bracket group after it begins
             // a new run.
             b.punct('#', Spacing::Alone, site);
             b.open_group(Delimiter::Bracket, site);
             b.ident("allow", site);
             b.close_group();
             // The two slashes together would start a comment if written as text, so the first one
             // becomes a joint record and the second opens the next run.
             b.punct('/', Spacing::Joint, site);
             b.punct('/', Spacing::Alone, site);
             // A lone quote that is not joint to an identifier is no lifetime, and as text it
             // would not lex back to this token.
             b.punct('\'', Spacing::Alone, site);
             // From here to `-1` each token needs its own record. `$crate` is not one token in
             // source text, Rust has no raw form of `self`, `crate` or `_`, and `-1` would be read
             // as two tokens. The identifiers with non-ASCII letters are written the same way.
             b.ident("$crate", site);
             b.ident("größe", site);
             b.ident("r#self", site);
             b.ident("été", site);
             b.ident("r#crate", site);
             b.ident("r#_", site);
             b.literal("-1", site);
             // Source text has no notation for a group without delimiters, so the group is a
             // record while its contents can still be text.
             b.open_group(Delimiter::None, site);
             b.ident("y", site);
             b.close_group();
             // The `->` is split: `-` is a joint record, and the run starts at `>`.
             b.punct('-', Spacing::Joint, site);
             b.punct('>', Spacing::Alone, site);
             b.punct('&', Spacing::Joint, site);
             b.punct('\'', Spacing::Joint, site);
             b.ident("a", site);
             // Unlike `'a` just before, a quote in front of a raw identifier is kept out of the
             // text, and `r#b` starts a run without it.
             b.punct('\'', Spacing::Joint, site);
             b.ident("r#b", site);
         },
         {"source `_9 x `", "punct : joint @0", "punct : @13", "punct # @0", "source `[allow ] `", "punct / joint @0",
          "source `/ `", "punct ' @0", "ident `$crate` @0", "ident `größe` @0", "ident `r#self` @0", "ident `été` @0",
          "ident `r#crate` @0", "ident `r#_` @0", "literal `-1` @0",
          "group d3 n1 @0/0/0", "source `y `", "punct - joint @0", "source `> `", "punct & joint @0",
          "source `'a `", "punct ' joint @0", "source `r#b `"}},
    };
    for (const Case& c : cases) EXPECT_EQ(compact_of(c.build), c.expected) << c.name;
}

// A body slot stands for the contents of the input's body group: one record naming the
// group by its span, or the contents written out when the index does not know the
// group by that span.
TEST(FfiCompact, BodySlotIsTheBodyGroupsContents) {
    RecordWriter w = signature_and_body();
    auto input = w.read();
    ASSERT_TRUE(input.ok());
    TokenTree body;
    for (TokenTree t : *input) body = t;  // the last tree: the brace group, span 19
    ASSERT_TRUE(body.is_group(Delimiter::Brace));
    TokenStreamBuilder b;
    b.open_group(Delimiter::Brace, site);
    b.ident("a", site);
    // The slot is an empty group without delimiters, told apart from a real one by this span. It
    // must never show up in the output as a group itself.
    b.open_group(Delimiter::None, Span{kBodySlotSpan});
    b.close_group();
    b.close_group();
    TokenStream out = b.finish();

    InputIndex index;
    index.add(*input);
    EXPECT_EQ(describe_compact(write_compact(out, index, body)),
              (std::vector<std::string>{"group d1 n2 @0/0/0", "source `a `", "contents @19"}));
    // An index that was given nothing, so span 19 leads to no group. The six body records are
    // written with their own ids 22 to 27, and the outer count rises from 2 to 7: the run `a` plus
    // those six.
    InputIndex unknown;
    EXPECT_EQ(describe_compact(write_compact(out, unknown, body)),
              (std::vector<std::string>{"group d1 n7 @0/0/0", "source `a `", "ident `x` @22", "punct < joint @23",
                                        "punct < joint @24", "punct = @25", "literal `\"größe\"` @26", "punct ; @27"}));
}

// Generated groups nested deeper than text may hold are written as records, without
// recursion.
TEST(FfiCompact, DeepGeneratedNestingIsWrittenAsRecords) {
    TokenStreamBuilder b;
    for (size_t i = 0; i < kDeep; ++i) b.open_group(Delimiter::Parenthesis, Span::call_site());
    b.ident("x", Span::call_site());
    for (size_t i = 0; i < kDeep; ++i) b.close_group();
    CompactOutput out = write_compact(b.finish(), InputIndex());
    // max_depth sees only group records, not groups spelled out inside source text. The bound of
    // 99,936 thus lets at most 64 of the innermost levels be text.
    EXPECT_GE(max_depth(out.records.data(), out.records.size()), kDeep - 64);
    ASSERT_FALSE(out.records.empty());
    // Contents follow their group, so the last record belongs to the innermost part; it must be
    // text, which shows that the limit does not turn the whole nest into records.
    EXPECT_EQ(out.records.back().kind, VEXIL_TOKEN_SOURCE);
}

// vexil_expand on `input` with its stack budget set to `budget`, called on a thread
// with a stack for that budget where `deep_stack` says so, as the plug-in does.
int32_t expand_within(VexilExpandInput input, size_t budget, bool deep_stack, VexilExpandOutput* out) {
    // `input` is a copy, so the budget set here does not leak into the caller's case, which is
    // used again for the next run.
    input.stack_budget = budget;
    int32_t status = -1;
    if (deep_stack)
        test::on_deep_stack([&] { status = vexil_expand(&input, out); });
    else
        status = vexil_expand(&input, out);
    return status;
}

// `fn deep() { ... }` (with `const` when `is_const`) around `x` in `depth` parentheses.
RecordWriter deep_body(size_t depth, bool is_const) {
    RecordWriter item;
    if (is_const) item.ident("const");
    item.ident("fn");
    item.ident("deep");
    item.open(VEXIL_DELIMITER_PARENTHESIS);
    item.close();
    // The body group is record 3 for a plain function and record 4 with `const` in front; the test
    // below picks its span by that index.
    item.open(VEXIL_DELIMITER_BRACE);
    for (size_t i = 0; i < depth; ++i) item.open(VEXIL_DELIMITER_PARENTHESIS);
    item.ident("x");
    for (size_t i = 0; i < depth; ++i) item.close();
    item.close();
    return item;
}

// The engine as a whole on deep input, called as the plug-in calls it: with the
// default budget, then, when that asks for it, on a deep stack with the deep budget,
// or with the caller's budget named (what the plug-in falls back to without a thread).
// A body that is not read, and arguments that fail before their nest, are no reason
// for a deep stack; a `const fn`'s body is read, and only the deep stack reads it whole
// and refuses the function. Where the body is kept, its statements, passed through
// unchanged, come back as the contents of the compiler's own body group.
TEST(FfiExpand, SurvivesHundredThousandNestedGroups) {
    RecordWriter no_args;
    RecordWriter plain = deep_body(kDeep, /*is_const=*/false);
    RecordWriter refused = deep_body(2000, /*is_const=*/true);
    // The same depth in the arguments, with a plain item.
    RecordWriter both = nested(kDeep);
    // Marks the border between the two streams in one array: the first 100,001 records are the
    // arguments, the four after it are `fn f() {}`. Both share one text buffer and one span count,
    // as the interface requires.
    size_t arg_records = both.records.size();
    both.ident("fn");
    both.ident("f");
    both.open(VEXIL_DELIMITER_PARENTHESIS);
    both.close();
    both.open(VEXIL_DELIMITER_BRACE);
    both.close();
    // The pointers are taken only now, after the last record is written, because each push_back
    // before this may have moved the array.
    VexilTokens args{both.records.data(), arg_records};
    VexilTokens plain_item{both.records.data() + arg_records, both.records.size() - arg_records};

    // Only stores pointers into `item`, so the writers must outlive the cases. expand_within sets
    // the stack budget anew for each run.
    auto request = [&](const RecordWriter& item) {
        return VexilExpandInput{no_args.tokens(), item.tokens(), reinterpret_cast<const uint8_t*>(item.text.data()),
                                item.text.size(), item.span_count, 0};
    };
    // `Deeper` means the engine asks for a deep stack and returns no records. The other two mean
    // success, with or without a record that hands back the contents of the compiler's body group.
    enum Answer { Deeper, Contents, NoContents };
    struct Case {
        const char* name;
        VexilExpandInput input;
        uint32_t body;  // span id of the item's body group
        Answer by_default, on_deep_stack, within_caller_budget;
    };
    // The const function shows all three answers: it asks for a deep stack by default, is refused
    // once read there, and keeps its body under the caller's budget. In the last case UINT32_MAX
    // lies above every id handed out, so no contents record can match it.
    const Case cases[] = {
        {"deep body", request(plain), plain.records[3].span, Contents, Contents, Contents},
        {"deep const fn body", request(refused), refused.records[4].span, Deeper, NoContents, Contents},
        {"deep arguments",
         {args, plain_item, reinterpret_cast<const uint8_t*>(both.text.data()), both.text.size(), both.span_count, 0},
         UINT32_MAX, NoContents, NoContents, NoContents},
    };
    for (const Case& c : cases) {
        struct Run {
            const char* name;
            size_t budget;
            bool deep_stack;
            Answer expected;
        };
        const Run runs[] = {
            {"default budget", 0, false, c.by_default},
            {"deep stack", VEXIL_DEEP_STACK_BUDGET, true, c.on_deep_stack},
            {"caller's budget named", VEXIL_CALLER_STACK_BUDGET, false, c.within_caller_budget},
        };
        for (const Run& run : runs) {
            SCOPED_TRACE(std::string(c.name) + ", " + run.name);
            VexilExpandOutput out{};
            int32_t status = expand_within(c.input, run.budget, run.deep_stack, &out);
            ASSERT_EQ(status, run.expected == Deeper ? VEXIL_STATUS_NEEDS_DEEP_STACK : VEXIL_STATUS_OK)
                << message_of(out);
            bool found_statements = false;
            // Looks through all records, since the place of the body's contents depends on what
            // the expansion puts around it.
            for (size_t i = 0; i < out.record_count; ++i)
                found_statements = found_statements ||
                                   (out.records[i].kind == VEXIL_TOKEN_CONTENTS && out.records[i].span == c.body);
            EXPECT_EQ(found_statements, run.expected == Contents);
            // A request for a deep stack must come without any partial result, while success must
            // bring at least one record.
            EXPECT_EQ(out.record_count == 0, run.expected == Deeper);
            vexil_expand_output_free(&out);
        }
    }
}

// A two-record stream, `( x )`, to break one field at a time.
RecordWriter group_of_x() {
    // Record 0 is the group with count 1 and spans 1/2/3; record 1 is `x` with span 4. The span
    // count is 5 and the text is one byte long, which is what the damage below is measured
    // against.
    RecordWriter w;
    w.open(VEXIL_DELIMITER_PARENTHESIS);
    w.ident("x");
    w.close();
    return w;
}

TEST(FfiExpand, RejectsMalformedRecords) {
    struct Case {
        const char* name;
        void (*damage)(RecordWriter&);
        const char* message;
    };
    // The text buffer is shared by both streams; its errors name neither.
    auto about_text = [](const Case& c) { return std::string_view(c.message).starts_with("token text"); };
    // Many values sit just past a limit: count 2 where one record follows, text length 2 where
    // there is one byte, span 5 where the count is 5. Among the byte strings, `\xff` never occurs
    // in UTF-8 and `\xed\xa0\x80` would encode the surrogate U+D800.
    const Case cases[] = {
        {"group longer than the stream", [](RecordWriter& w) { w.records[0].count = 2; }, "record 0: group holds 2"},
        {"group past its parent",
         [](RecordWriter& w) {
             // Turns `x` into a second group with count 1. Record 2 would be its content, but the
             // outer group already ends there, so 0 records fit; the check has to be made against
             // the parent and not just the stream.
             w.records[1] = w.records[0];
             w.records[1].count = 1;
         },
         "record 1: group holds 1 records, only 0 fit"},
        {"huge group count", [](RecordWriter& w) { w.records[0].count = 0xFFFFFFFFu; }, "record 0: group holds"},
        {"text past the end", [](RecordWriter& w) { w.records[1].text_len = 2; }, "record 1: text range out of bounds"},
        {"text offset wraps",
         [](RecordWriter& w) {
             // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which is within the one-byte text. The range
             // is refused only if the end is computed without wrapping.
             w.records[1].text_offset = 0xFFFFFFFFu;
             w.records[1].text_len = 2;
         },
         "record 1: text range out of bounds"},
        {"text splits a character",
         [](RecordWriter& w) {
             // `é` is two bytes long, so a length of 1 stays within the buffer but stops in the
             // middle of the character.
             w.text = "é";
             w.records[1].text_len = 1;
         },
         "record 1: text range splits a character"},
        {"text not UTF-8", [](RecordWriter& w) { w.text = "\xff"; }, "token text is not UTF-8"},
        {"surrogate in text", [](RecordWriter& w) { w.text = "\xed\xa0\x80"; }, "token text is not UTF-8"},
        {"empty identifier", [](RecordWriter& w) { w.records[1].text_len = 0; }, "record 1: empty token text"},
        {"unknown kind", [](RecordWriter& w) { w.records[1].kind = 4; }, "record 1: unknown token kind 4"},
        {"unknown delimiter", [](RecordWriter& w) { w.records[0].delimiter = 4; }, "record 0: unknown delimiter 4"},
        {"unknown spacing",
         [](RecordWriter& w) {
             // Starts from an all-zero record so that no text range or span of `x` is left over
             // and the spacing is the only thing wrong.
             w.records[1] = VexilTokenRecord{};
             w.records[1].kind = VEXIL_TOKEN_PUNCT;
             w.records[1].ch = '#';
             w.records[1].spacing = 2;
         },
         "record 1: unknown spacing 2"},
        {"letter as punctuation",
         [](RecordWriter& w) {
             w.records[1].kind = VEXIL_TOKEN_PUNCT;
             w.records[1].ch = 'a';
         },
         "record 1: character 97 is not punctuation"},
        {"NUL as punctuation",
         [](RecordWriter& w) {
             w.records[1].kind = VEXIL_TOKEN_PUNCT;
             w.records[1].ch = 0;
         },
         "record 1: character 0 is not punctuation"},
        {"token span out of range", [](RecordWriter& w) { w.records[1].span = w.span_count; }, "record 1: span id"},
        {"opening span out of range", [](RecordWriter& w) { w.records[0].span_open = w.span_count; }, "record 0: delimiter span"},
        {"closing span out of range", [](RecordWriter& w) { w.records[0].span_close = 1000; }, "record 0: delimiter span"},
        {"unknown group flag", [](RecordWriter& w) { w.records[0].spacing = 2; }, "record 0: unknown group flag 2"},
        {"withheld group with contents", [](RecordWriter& w) { w.records[0].spacing = VEXIL_GROUP_WITHHELD; },
         "record 0: withheld group with contents"},
    };
    for (const Case& c : cases) {
        // Each damage is tried in both streams with the other one empty, because the message has
        // to say which stream it is about. The writer is rebuilt every time, since the damage
        // changes it in place.
        for (bool in_item : {false, true}) {
            RecordWriter w = group_of_x();
            c.damage(w);
            RecordWriter empty;
            VexilTokens damaged = w.tokens(), none = empty.tokens();
            VexilExpandInput input{in_item ? none : damaged, in_item ? damaged : none,
                                   reinterpret_cast<const uint8_t*>(w.text.data()), w.text.size(), w.span_count, 0};
            VexilExpandOutput out{};
            EXPECT_EQ(vexil_expand(&input, &out), VEXIL_STATUS_MALFORMED_INPUT) << c.name;
            // Searches within the message, as the stream's name comes before the part given in the
            // table.
            EXPECT_NE(message_of(out).find(c.message), std::string_view::npos) << c.name << ": " << message_of(out);
            if (!about_text(c)) {
                EXPECT_TRUE(message_of(out).starts_with(in_item ? "item: " : "attribute arguments: "))
                    << c.name << ": " << message_of(out);
            }
            EXPECT_EQ(out.records, nullptr) << c.name;
            EXPECT_EQ(out.record_count, 0u) << c.name;
            // Needed after a failure too: there are no records, but the message belongs to the
            // output.
            vexil_expand_output_free(&out);
        }
    }
}

// A function body withheld by the plug-in comes back as the contents of that very
// group; an item the engine would have to read the body of is asked for whole.
TEST(FfiExpand, WithheldBodyComesBackAsItsContentsOrIsAskedFor) {
    struct Case {
        const char* name;
        std::vector<std::string> head;  // identifiers before `()` and the body
        int32_t status;
    };
    const Case cases[] = {
        {"plain function", {"pub", "fn", "f"}, VEXIL_STATUS_OK},
        {"async function", {"async", "fn", "f"}, VEXIL_STATUS_OK},
        {"const function: refused after a strict read", {"const", "fn", "f"}, VEXIL_STATUS_NEEDS_CONTENTS},
        {"not a function", {"struct", "S"}, VEXIL_STATUS_NEEDS_CONTENTS},
    };
    for (const Case& c : cases) {
        RecordWriter item;
        for (const std::string& word : c.head) item.ident(word);
        // `struct S {}` has no parameter list, so the body follows the name directly.
        if (c.head.front() != "struct") {
            item.open(VEXIL_DELIMITER_PARENTHESIS);
            item.close();
        }
        item.open(VEXIL_DELIMITER_BRACE);
        item.close();
        // The braces were opened last and are empty, so back() is the body group. For a group the
        // spacing field carries flags, and a withheld one must have count 0, as its contents are
        // not sent.
        item.records.back().spacing = VEXIL_GROUP_WITHHELD;
        uint32_t body = item.records.back().span;
        RecordWriter no_args;
        VexilExpandInput input{no_args.tokens(), item.tokens(), reinterpret_cast<const uint8_t*>(item.text.data()),
                               item.text.size(), item.span_count, 0};
        VexilExpandOutput out{};
        ASSERT_EQ(vexil_expand(&input, &out), c.status) << c.name << ": " << message_of(out);
        size_t contents = 0;
        for (size_t i = 0; i < out.record_count; ++i)
            contents += out.records[i].kind == VEXIL_TOKEN_CONTENTS && out.records[i].span == body;
        // Counts the matches instead of just looking for one: the body must come back exactly
        // once, and not at all when the item is asked for whole.
        EXPECT_EQ(contents, c.status == VEXIL_STATUS_OK ? 1u : 0u) << c.name;
        vexil_expand_output_free(&out);
    }
}

// Writes the tokens of `source` as records, one span id each, as the plug-in does.
void write_source(RecordWriter& w, std::string_view source) {
    // Serves the lexer only; the records get fresh ids from the writer, so a second call on the
    // same writer continues its numbering and its text.
    SpanTable spans;
    Result<TokenStream> lexed = lex(source, "source.rs", spans);
    ASSERT_TRUE(lexed.ok()) << source;
    // Has to come before the buffer is dereferenced; empty arguments are a normal case here and
    // add no records.
    if (lexed->empty()) return;
    const TokenBuffer& buffer = *lexed->buffer().get();
    // End indices of the groups still open, innermost last, used to turn the flat buffer back into
    // matching open and close calls.
    std::vector<uint32_t> ends;
    for (uint32_t i = lexed->begin_index(); i < lexed->end_index(); ++i) {
        // Closes whatever ends right before entry i, possibly several groups at once. An empty
        // group has extent 0, so it ends at its own index plus one and is closed on the next
        // round.
        for (; !ends.empty() && ends.back() == i; ends.pop_back()) w.close();
        const TokenEntry& e = buffer.entries[i];
        switch (e.kind) {
            case TokenKind::Group:
                w.open(delimiter_code(e.delimiter));
                ends.push_back(i + 1 + e.extent);
                break;
            case TokenKind::Punct: w.punct(e.ch, e.spacing == Spacing::Joint ? VEXIL_SPACING_JOINT : VEXIL_SPACING_ALONE); break;
            case TokenKind::Ident: w.ident(std::string_view(buffer.text_of(e))); break;
            case TokenKind::Literal: w.literal(std::string_view(buffer.text_of(e))); break;
        }
    }
    // Groups that reach the end of the stream have no entry after them to trigger the close. In
    // `fn f()` the parentheses are entry 2 and end at 3, where the loop above has already stopped.
    for (; !ends.empty(); ends.pop_back()) w.close();
}

// The plug-in withholds a function body with the compiler's print of its contents as
// the group's text. The engine decides from the print: it asks for the item whole
// exactly when the strict read could change the expansion, and otherwise gives the
// body back as its contents, unread.
TEST(FfiExpand, WithheldBodyIsAskedForExactlyWhenItsPrintNeedsTheStrictRead) {
    constexpr int32_t ok = VEXIL_STATUS_OK, needs = VEXIL_STATUS_NEEDS_CONTENTS;
    struct Case {
        const char* args;
        const char* head;
        const char* printed;
        int32_t status;
    };
    // The same print can go either way: `?` matters with `err` but not without arguments, and a
    // closure matters for `impl Fn()` but not for `u8`. The words count only as tokens, so
    // `return` or `async` within a string literal changes nothing.
    const Case cases[] = {
        {"", "fn f()", "x + 1", ok},
        {"", "fn f()", "", ok},
        {"", "fn f()", "let y = x? ; return y", ok},  // no event for an early exit to reach
        {"err", "fn f()", "let y = x? ; y", needs},
        {"ret", "fn f()", "return 1", needs},
        {"ret", "fn f()", "let s = \"return? async\" ; s", ok},  // words inside a literal
        {"", "fn f()", "let f = async move {} ;", needs},
        {"", "fn f()", "#! [allow(unused)] x", needs},
        {"", "fn f()", "//! Adds one.\nx", needs},  // an inner doc comment, printed as written
        {"", "fn f()", " \n\t/*! Adds one. */ x", needs},
        {"", "fn f()", "/// On the statement.\nlet x = 1 ; x", ok},
        {"", "fn f()", "/** On the statement. */ let x = 1 ; x", ok},
        {"", "fn f()", "#[allow(unused)] let x = 1 ; x", ok},  // an outer attribute: read from the tokens
        {"", "fn f()", "let s = \"async\" ; s", ok},
        {"ret", "fn f() -> impl Fn()", "|| ()", needs},
        {"ret", "fn f() -> u8", "[1].iter().map(|x| x + 1).sum()", ok},
        {"", "const fn f()", "1", needs},
        {"", "struct S", "x : u8", needs},
        {"", "fn f()", "\"unterminated async", needs},  // a print that does not lex: read whole
    };
    for (const Case& c : cases) {
        RecordWriter w;
        write_source(w, c.args);
        // Arguments, head and body go into one writer, so they share text and span ids; this index
        // later cuts the array into the two streams.
        size_t args_count = w.records.size();
        write_source(w, c.head);
        size_t body_at = w.records.size();
        w.open(VEXIL_DELIMITER_BRACE);
        w.close();
        w.records[body_at].spacing = VEXIL_GROUP_WITHHELD;
        // Must be read before the print is appended, so that the range starts at the print. For
        // the empty print it gives a zero-length range at the end of the text.
        w.records[body_at].text_offset = uint32_t(w.text.size());
        w.records[body_at].text_len = uint32_t(std::strlen(c.printed));
        w.text += c.printed;
        // Built after the last change to records and text, as both pointers would otherwise risk
        // going stale.
        VexilExpandInput input{{w.records.data(), args_count},
                               {w.records.data() + args_count, w.records.size() - args_count},
                               reinterpret_cast<const uint8_t*>(w.text.data()),
                               w.text.size(),
                               w.span_count,
                               0};
        VexilExpandOutput out{};
        ASSERT_EQ(vexil_expand(&input, &out), c.status) << c.head << " { " << c.printed << " } " << message_of(out);
        size_t contents = 0;
        for (size_t i = 0; i < out.record_count; ++i)
            contents += out.records[i].kind == VEXIL_TOKEN_CONTENTS && out.records[i].span == w.records[body_at].span;
        EXPECT_EQ(contents, c.status == ok ? 1u : 0u) << c.head << " { " << c.printed << " }";
        vexil_expand_output_free(&out);
    }
}

// Span ids are the caller's: a short item whose ids are spread up to a huge declared
// count expands exactly as with the ids packed, each id mapped to its counterpart, and
// the index over its tokens holds a few slots per token, not one per declared id.
TEST(FfiExpand, SparseSpanIdsUnderAHugeCountCostWhatTheTokensCost) {
    constexpr uint32_t spread = 20'000'000;  // ids up to about 600 million
    RecordWriter dense = signature_and_body();
    RecordWriter sparse = dense;
    // Maps 0 to 0, so the call site stays the call site. The largest id, 27, becomes 540,000,000
    // and the count of 28 becomes 560,000,000, both within 32 bits.
    auto widen = [](uint32_t id) { return id * spread; };
    for (VexilTokenRecord& r : sparse.records) {
        r.span = widen(r.span);
        r.span_open = widen(r.span_open);
        r.span_close = widen(r.span_close);
    }
    // Widened like the ids, so it still lies above the largest of them and every id stays in
    // range.
    sparse.span_count = widen(dense.span_count);
    RecordWriter args;

    auto expand = [&](const RecordWriter& item) {
        VexilExpandInput input{args.tokens(), item.tokens(), reinterpret_cast<const uint8_t*>(item.text.data()),
                               item.text.size(), item.span_count, 0};
        VexilExpandOutput out{};
        EXPECT_EQ(vexil_expand(&input, &out), VEXIL_STATUS_OK) << message_of(out);
        std::vector<std::string> lines = describe_all(out.records, out.record_count, text_of(out));
        vexil_expand_output_free(&out);
        return lines;
    };
    std::vector<std::string> expected;
    {
        // The dense expansion with its ids widened.
        VexilExpandInput input{args.tokens(), dense.tokens(), reinterpret_cast<const uint8_t*>(dense.text.data()),
                               dense.text.size(), dense.span_count, 0};
        VexilExpandOutput out{};
        ASSERT_EQ(vexil_expand(&input, &out), VEXIL_STATUS_OK) << message_of(out);
        for (size_t i = 0; i < out.record_count; ++i) {
            // Changes the engine's output in place, before it is described and freed, so that it
            // can be compared with the expansion of the widened input.
            VexilTokenRecord& r = out.records[i];
            r.span = widen(r.span);
            if (r.kind == VEXIL_TOKEN_GROUP) {
                r.span_open = widen(r.span_open);
                r.span_close = widen(r.span_close);
            }
        }
        expected = describe_all(out.records, out.record_count, text_of(out));
        vexil_expand_output_free(&out);
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(expand(sparse), expected);

    auto stream = sparse.read();
    ASSERT_TRUE(stream.ok());
    InputIndex index;
    index.add(*stream);
    // For the 23 records the limit is 4 * 23 + 16 = 108 slots, against 560 million declared ids.
    EXPECT_LE(index.capacity(), 4 * sparse.records.size() + 16);
    for (size_t i = 0; i < sparse.records.size(); ++i) {
        // Each token is found by its own span, or by the whole span for a group, and leads to the
        // entry with the same index as its record.
        InputIndex::Owner owner = index.owner(sparse.records[i].span);
        EXPECT_EQ(owner.buffer, stream->buffer().get()) << i;
        EXPECT_EQ(owner.index, i) << i;
    }
    // 20,000,001 is below the declared count but belongs to no token, so the lookup must report no
    // owner and not the nearest id. The call site has no owner either.
    EXPECT_EQ(index.owner(sparse.records[0].span + 1).buffer, nullptr);
    EXPECT_EQ(index.owner(0).buffer, nullptr);
}

TEST(FfiExpand, RejectsMissingPointers) {
    RecordWriter w = group_of_x();
    // One output serves all the calls; freeing it after each one zeroes it, so no old message can
    // satisfy the next check.
    VexilExpandOutput out{};
    EXPECT_EQ(vexil_expand(nullptr, &out), VEXIL_STATUS_MALFORMED_INPUT);
    EXPECT_EQ(message_of(out), "no input");
    vexil_expand_output_free(&out);

    // A null pointer is an error because the count is 1. In the next input the arguments are null
    // with count 0, which passes as an empty stream, so the error there is about the text.
    VexilExpandInput input{{nullptr, 1}, w.tokens(), reinterpret_cast<const uint8_t*>(w.text.data()), w.text.size(),
                           w.span_count, 0};
    EXPECT_EQ(vexil_expand(&input, &out), VEXIL_STATUS_MALFORMED_INPUT);
    EXPECT_EQ(message_of(out), "attribute arguments: records missing");
    vexil_expand_output_free(&out);

    input = {{}, w.tokens(), nullptr, w.text.size(), w.span_count, 0};
    EXPECT_EQ(vexil_expand(&input, &out), VEXIL_STATUS_MALFORMED_INPUT);
    EXPECT_EQ(message_of(out), "token text missing");
    vexil_expand_output_free(&out);

    // Without an output there is no place for a message, so the status is all that can be checked.
    EXPECT_EQ(vexil_expand(&input, nullptr), VEXIL_STATUS_MALFORMED_INPUT);
}

TEST(FfiExpand, FreeReleasesAndZeroes) {
    RecordWriter w = signature_and_body();
    auto stream = w.read();
    ASSERT_TRUE(stream.ok());
    VexilExpandOutput out{};
    ASSERT_EQ(write_records(*stream, &out), VEXIL_STATUS_OK);
    // Makes sure there is something to release; otherwise the null checks after the free would
    // hold without it doing anything.
    ASSERT_NE(out.records, nullptr);
    vexil_expand_output_free(&out);
    EXPECT_EQ(out.records, nullptr);
    EXPECT_EQ(out.record_count, 0u);
    EXPECT_EQ(out.text, nullptr);
    EXPECT_EQ(out.text_len, 0u);
    vexil_expand_output_free(&out);  // a zeroed output is accepted
    vexil_expand_output_free(nullptr);
}

}  // namespace
}  // namespace vexil::ffi
