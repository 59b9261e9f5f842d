/* The C ABI between the rustc plug-in (the Rust crate in src/) and the engine.
 *
 * Words, as this file and the Rust side (src/abi.rs) use them:
 *   plug-in    the Rust crate that rustc loads; it converts the compiler's token
 *              streams to records, calls vexil_expand, and converts the result back.
 *   engine     the C++ behind vexil_expand, which never sees a compiler type.
 *   record     one VexilTokenRecord: a token, or the head of a group followed by the
 *              records of its contents (`count` of them, nested ones included).
 *   span id    an index into the span table that only the plug-in holds; 0 is the
 *              call site. Each input token and each group's whole, opening and
 *              closing span has an id of its own.
 *   original   the compiler's own tree behind an input span id, which the plug-in
 *              kept: a result record of kind ORIGINAL stands for it unchanged, with
 *              the spans the compiler gave it (delimiter spans included).
 *   contents   the trees inside a group, without its delimiters: a result record of
 *              kind CONTENTS stands for the contents of the compiler's own group.
 *   source     Rust source text in the result (kind SOURCE) for a run of generated
 *              trees at the call site, which the compiler lexes back in one call.
 *   withheld   an input group sent without its contents records (a function's body):
 *              its text range holds the compiler's print of the contents instead,
 *              from which the engine decides whether it needs them.
 *   slot       the engine's placeholder, in its result stream, for the contents of
 *              the withheld body; it goes out as one CONTENTS record, so that the
 *              body's tokens never cross the ABI.
 *   budget     the bytes of the calling thread's stack the engine may use.
 *
 * A token stream crosses as a flat array of records in depth-first order, so
 * neither side needs recursion. Identifier and literal texts are byte ranges of one
 * UTF-8 text buffer.
 *
 * Spans are ids into a table that only the Rust side holds: id 0 is the call site,
 * and every token, and every group's whole, opening and closing span, has an id of
 * its own. The engine copies ids onto the tokens it re-emits and gives generated
 * tokens id 0; the Rust side maps the ids of the result back to compiler spans.
 * Input ids lie below VEXIL_SPAN_AT_CALL_SITE; in the result, an id with that bit
 * set is the call-site span located at the input span of the id without it (what
 * `Span::call_site().located_at(span)` makes): the engine's compile errors carry such
 * spans, so that their paths resolve in the plug-in's edition at the user's place.
 *
 * The Rust side declares these items by hand; keep both in step. */
#ifndef VEXIL_FFI_BRIDGE_ABI_H
#define VEXIL_FFI_BRIDGE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VEXIL_NOEXCEPT noexcept
extern "C" {
#else
#define VEXIL_NOEXCEPT
#endif

/* See above: a result span id resolved at the call site; span_count is at most this. */
#define VEXIL_SPAN_AT_CALL_SITE 0x80000000u

/* VexilTokenRecord.kind. The last three occur only in the engine's result:
 * ORIGINAL stands for the compiler's own tree behind input span id `span` (a token,
 * or a whole group with its contents), returned unchanged; SOURCE is Rust source
 * text (`text_offset`/`text_len`) for a run of trees that all carry the call-site
 * span, and lexes back to exactly those tokens; CONTENTS stands for the trees inside
 * the compiler's own group behind input span id `span`, unchanged, without the group. */
enum {
    VEXIL_TOKEN_GROUP = 0,
    VEXIL_TOKEN_IDENT = 1,
    VEXIL_TOKEN_PUNCT = 2,
    VEXIL_TOKEN_LITERAL = 3,
    VEXIL_TOKEN_ORIGINAL = 4,
    VEXIL_TOKEN_SOURCE = 5,
    VEXIL_TOKEN_CONTENTS = 6
};

/* VexilTokenRecord.delimiter (groups) */
enum {
    VEXIL_DELIMITER_PARENTHESIS = 0,
    VEXIL_DELIMITER_BRACE = 1,
    VEXIL_DELIMITER_BRACKET = 2,
    VEXIL_DELIMITER_NONE = 3
};

/* VexilTokenRecord.spacing (punctuation) */
enum {
    VEXIL_SPACING_ALONE = 0,
    VEXIL_SPACING_JOINT = 1
};

/* VexilTokenRecord.spacing of an input group: WITHHELD marks a function body whose
 * contents stay with the plug-in (`count` is 0); its `text_offset`/`text_len` hold
 * the compiler's print of the contents (the text of any other group is empty). The
 * plug-in withholds the brace group that ends the item. The engine decides from the
 * print (and the tokens it lexes from it, where the print alone cannot tell): when the
 * expansion must read the contents (the strict read of the body, or an item that is
 * no function) it returns VEXIL_STATUS_NEEDS_CONTENTS, and the plug-in sends the item
 * whole; otherwise the body goes back through its slot. */
enum {
    VEXIL_GROUP_WHOLE = 0,
    VEXIL_GROUP_WITHHELD = 1
};

/* Results of vexil_expand. NEEDS_DEEP_STACK: the request left the stack budget to
 * the engine (`stack_budget` 0) and the input is nested deeper than that budget
 * reads; the plug-in asks again from a thread with a stack of VEXIL_DEEP_STACK_SIZE
 * and `stack_budget` VEXIL_DEEP_STACK_BUDGET. A request that names its budget never
 * gets it: what that budget cannot read fails as input nested too deeply does. */
enum {
    VEXIL_STATUS_OK = 0,
    VEXIL_STATUS_MALFORMED_INPUT = 1,
    VEXIL_STATUS_OUT_OF_MEMORY = 2,
    VEXIL_STATUS_INTERNAL_ERROR = 3,
    VEXIL_STATUS_NEEDS_CONTENTS = 4,
    VEXIL_STATUS_NEEDS_DEEP_STACK = 5
};

/* VexilExpandInput.stack_budget, in bytes: the default that a request of 0 stands
 * for, what the compiler's own thread holds with room to spare; and the deep thread's
 * stack with the budget that leaves a margin on it for the calls around the engine's. */
#define VEXIL_CALLER_STACK_BUDGET ((size_t)256 * 1024)
#define VEXIL_DEEP_STACK_SIZE ((size_t)64 * 1024 * 1024)
#define VEXIL_DEEP_STACK_BUDGET (VEXIL_DEEP_STACK_SIZE - (size_t)1024 * 1024)

/* One token, or the head of a group. Fields that do not apply to a kind are 0. */
typedef struct VexilTokenRecord {
    uint32_t span;        /* the token, or the whole group */
    uint32_t span_open;   /* groups: the opening delimiter */
    uint32_t span_close;  /* groups: the closing delimiter */
    uint32_t text_offset; /* identifiers, literals, withheld groups: bytes into the text buffer */
    uint32_t text_len;
    uint32_t count;       /* groups: records of the contents, nested ones included */
    uint8_t kind;
    uint8_t delimiter;
    uint8_t spacing;
    uint8_t ch;           /* punctuation: one ASCII character */
} VexilTokenRecord;

#ifdef __cplusplus
/* The Rust side asserts the same size and offsets. */
static_assert(sizeof(VexilTokenRecord) == 28, "record size");
static_assert(offsetof(VexilTokenRecord, span) == 0, "offset of span");
static_assert(offsetof(VexilTokenRecord, span_open) == 4, "offset of span_open");
static_assert(offsetof(VexilTokenRecord, span_close) == 8, "offset of span_close");
static_assert(offsetof(VexilTokenRecord, text_offset) == 12, "offset of text_offset");
static_assert(offsetof(VexilTokenRecord, text_len) == 16, "offset of text_len");
static_assert(offsetof(VexilTokenRecord, count) == 20, "offset of count");
static_assert(offsetof(VexilTokenRecord, kind) == 24, "offset of kind");
static_assert(offsetof(VexilTokenRecord, delimiter) == 25, "offset of delimiter");
static_assert(offsetof(VexilTokenRecord, spacing) == 26, "offset of spacing");
static_assert(offsetof(VexilTokenRecord, ch) == 27, "offset of ch");
#endif

/* A token stream: `record_count` records whose texts lie in the request's buffer. */
typedef struct VexilTokens {
    const VexilTokenRecord* records;
    size_t record_count;
} VexilTokens;

/* The two inputs of the attribute, sharing one text buffer and one span table. */
typedef struct VexilExpandInput {
    VexilTokens args;
    VexilTokens item;
    const uint8_t* text;
    size_t text_len;
    uint32_t span_count; /* every span id is below this, itself at most VEXIL_SPAN_AT_CALL_SITE */
    /* Bytes of the calling thread's stack, below the call, that the engine may use;
     * 0: VEXIL_CALLER_STACK_BUDGET, and VEXIL_STATUS_NEEDS_DEEP_STACK for input that
     * it cannot read. The caller vouches for a budget it names: its thread must have
     * that much stack left. */
    size_t stack_budget;
} VexilExpandInput;

#ifdef __cplusplus
/* The Rust side asserts the same: last, so that a request written without it asks
 * for the default; after span_count's padding, 7 words in, on every target. */
static_assert(offsetof(VexilExpandInput, stack_budget) == 7 * sizeof(size_t), "offset of stack_budget");
static_assert(sizeof(VexilExpandInput) == 8 * sizeof(size_t), "request size");
#endif

/* The result, allocated by the engine and released with vexil_expand_output_free.
 * On success `records`/`text` hold the output stream (texts are ranges of `text`;
 * `count` of a group counts the records written for its contents);
 * on failure they are empty and `message` says what went wrong (UTF-8, not
 * NUL-terminated; may be empty when even the message could not be allocated). */
typedef struct VexilExpandOutput {
    VexilTokenRecord* records;
    size_t record_count;
    uint8_t* text;
    size_t text_len;
    uint8_t* message;
    size_t message_len;
} VexilExpandOutput;

/* Runs the attribute on `input` and fills `*output`, which the caller zeroes first.
 * Returns a VEXIL_STATUS_* value; never throws, never aborts. */
int32_t vexil_expand(const VexilExpandInput* input, VexilExpandOutput* output) VEXIL_NOEXCEPT;

/* Releases what vexil_expand put into `*output` and zeroes it. Accepts a zeroed output. */
void vexil_expand_output_free(VexilExpandOutput* output) VEXIL_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* VEXIL_FFI_BRIDGE_ABI_H */
