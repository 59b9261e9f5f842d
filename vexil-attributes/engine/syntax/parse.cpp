/*
 * Implements the token cursor the grammar rules read from, with the small rules and error messages
 * they share. Tokens lie in a flat array where a group's entry is followed by its contents, so
 * stepping over a tree or into a group is index arithmetic. Forks and nested streams have their
 * own position but share one counted block with the nesting depth, the first leftover token and
 * the table of trial results. A trial goes through recall, then on a miss begin_trial, the read on
 * a fork, and remember. Depth is bounded by a level count and by the stack floor that StackBudget
 * sets for the thread.
 */
#include "syntax/parse.h"

#include "tokens/edition.h"
#include "tokens/keywords.h"
#include "tokens/pod_vector.h"

namespace vexil {

namespace {

// Plain and raw strings pass, such as `"a"` and `r#"a"#`. Prefixed ones such as `b"a"` do not, nor
// does the character `'a'`.
bool is_string_literal_text(StringView t) {
    if (t.empty()) return false;
    if (t[0] == '"') return true;
    return t[0] == 'r' && t.size() > 1 && (t[1] == '"' || t[1] == '#');
}

bool is_integer_literal_text(StringView t) {
    if (t.empty() || t[0] < '0' || t[0] > '9') return false;
    if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'o' || t[1] == 'b')) return true;
    size_t i = 0;
    while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '_')) ++i;
    if (i == t.size()) return true;
    char c = t[i];
    // The first character after the digits decides: `10u8` stops at `u` and is an integer, while
    // `1.5`, `1e3` and `2f32` are floats.
    return c != '.' && c != 'e' && c != 'E' && c != 'f';
}

StringView group_message(Delimiter d) {
    switch (d) {
        case Delimiter::Parenthesis: return "expected parentheses";
        case Delimiter::Brace: return "expected curly braces";
        case Delimiter::Bracket: return "expected square brackets";
        case Delimiter::None: return "expected invisible group";
    }
    return "expected group";
}

}  // namespace

// The strict and reserved keywords (weak ones are names outside their place) grouped
// by length, so that a lookup compares only words of the text's length and first
// character (identifiers are looked up on every peek).
struct ReservedByLength {
    static constexpr size_t lengths = 9;  // the longest word has 8 characters
    // Filled during constant evaluation, where an index out of bounds is a compile error: a ninth
    // character or a seventeenth word of one length stops the build, and the sizes here must then
    // grow.
    const Keyword* words[lengths][16]{};
    uint8_t count[lengths]{};
    constexpr ReservedByLength() {
        for (const Keyword& k : rust_keywords)
            if (k.kind != KeywordClass::Weak) words[k.text.size()][count[k.text.size()]++] = &k;
    }
};
constexpr ReservedByLength reserved_by_length;

bool is_reserved_word(StringView text) {
    // Keeps the length within the table and lets the loop read `text[0]`.
    if (text.empty() || text.size() >= ReservedByLength::lengths) return false;
    const auto& words = reserved_by_length.words[text.size()];
    for (size_t i = 0, n = reserved_by_length.count[text.size()]; i < n; ++i) {
        const Keyword& k = *words[i];
        // The first characters are compared before the whole words, which rejects most candidates
        // cheaply.
        if (k.text[0] != text[0] || k.text != text) continue;
        switch (k.since) {
            // Keywords since 2018: plain identifiers in 2015 code and where the edition
            // is unknown (the constructs they start are read by their text).
            case Edition::E2018: return reserves_2018_keywords(current_edition());
            case Edition::E2024: return current_edition() == Edition::E2024;
            default: return true;
        }
    }
    return false;
}

struct ParseStream::TrialKey {
    const void* buffer;
    uint32_t position;
    // The trial number times two, plus one when the nesting mark is at this token: trial 3 gives 6
    // or 7.
    int trial_and_mark;
    int depth;  // -1 for a trial that stayed within the nesting limit
    friend bool operator==(const TrialKey&, const TrialKey&) = default;
};

// A hash table of kept trials, open addressing over a power-of-two number of slots;
// an entry is overwritten, never removed.
struct ParseStream::Memo {
    struct Slot {
        TrialKey key;
        Kept kept;
        bool used;
    };
    PodVector<Slot> slots;
    size_t used = 0;
    // A Kept holds an index into this list, not the error itself, so entries may be added but not
    // removed or reordered.
    ObjectVector<SyntaxError> errors;  // of the kept reads that failed

    static size_t hash(const TrialKey& k) {
        uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(k.buffer)) * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t(k.position) << 16 | uint64_t(uint32_t(k.trial_and_mark)) << 8) ^ uint64_t(uint32_t(k.depth));
        // The slot is chosen from the low bits alone, so the high bits are folded down after the
        // multiplication.
        h *= 0xC2B2AE3D27D4EB4Full;
        return size_t(h ^ (h >> 29));
    }
    // Finds the key's slot, or the free slot where it belongs, by linear probing. The table must
    // not be empty, and the loop ends for an absent key only because put keeps at least half of
    // the slots free. The mask needs a power-of-two size.
    Slot* slot_for(const TrialKey& k) {
        size_t mask = slots.size() - 1;
        for (size_t i = hash(k) & mask;; i = (i + 1) & mask)
            if (!slots[i].used || slots[i].key == k) return &slots[i];
    }
    const Kept* find(const TrialKey& k) {
        if (slots.empty()) return nullptr;
        Slot* slot = slot_for(k);
        return slot->used ? &slot->kept : nullptr;
    }
    void put(const TrialKey& k, const Kept& kept) {
        // Keeps the table at most half full. The first entry allocates 16 slots; with 8 used, the
        // ninth makes 2 * 9 = 18 exceed 16 and doubles the table to 32.
        if (2 * (used + 1) > slots.size()) rehash(slots.empty() ? 16 : 2 * slots.size());
        Slot* slot = slot_for(k);
        if (!slot->used) ++used;
        *slot = Slot{k, kept, true};
    }
    // Allocates before it changes anything: a failure leaves the table as it was.
    void rehash(size_t size) {
        PodVector<Slot> grown;
        grown.reserve(size);
        for (size_t i = 0; i < size; ++i) grown.push_back(Slot{});
        PodVector<Slot> old = std::move(slots);
        slots = std::move(grown);
        // The new size changes the mask, so each entry is probed for again; `used` stays right
        // because the entries are the same.
        for (const Slot& slot : old)
            if (slot.used) *slot_for(slot.key) = slot;
    }
};

ParseStream::ParseStream(const TokenStream& tokens, Span scope)
    : buffer_(tokens.buffer()),
      pos_(tokens.begin_index()),
      end_(tokens.end_index()),
      scope_(scope),
      shared_(new Shared()) {
    // enter_nesting compares with this copy, so the budget that counts is the one in force on this
    // thread when the root stream is built.
    shared_->stack_floor = StackBudget::floor();
}

// Used for forks and nested streams, which join an existing shared block and add themselves to its
// stream count.
ParseStream::ParseStream(BufferRef buffer, uint32_t pos, uint32_t end, Span scope, Delimiter delimiter,
                         Shared* shared, bool records_leftovers)
    : buffer_(std::move(buffer)),
      pos_(pos),
      end_(end),
      scope_(scope),
      delimiter_(delimiter),
      shared_(shared),
      records_leftovers_(records_leftovers) {
    ++shared_->streams;
}

// The source loses its shared pointer, so its destructor does nothing and the stream count stays
// as it was. Its two leftover flags are cleared with it.
ParseStream::ParseStream(ParseStream&& o) noexcept
    : buffer_(std::move(o.buffer_)),
      pos_(o.pos_),
      end_(o.end_),
      scope_(o.scope_),
      delimiter_(o.delimiter_),
      shared_(std::exchange(o.shared_, nullptr)),
      records_leftovers_(std::exchange(o.records_leftovers_, false)),
      speculative_(o.speculative_),
      trial_root_(o.trial_root_),
      in_trial_(std::exchange(o.in_trial_, false)) {}

ParseStream::~ParseStream() {
    if (!shared_) return;
    // The first stream destroyed with tokens left wins; later ones do not replace its record. This
    // must come before the count drops, which may free the block.
    if (records_leftovers_ && pos_ != end_ && !shared_->unexpected)
        shared_->unexpected = Unexpected{current_span(), delimiter_};
    // Streams inside a trial do not record an error for their leftovers, they are counted instead;
    // remember compares the count with the one at the trial's start.
    if (in_trial_ && pos_ != end_) ++shared_->trial_leftovers;
    if (--shared_->streams == 0) {
        delete shared_->memo;
        delete shared_;
    }
}

// Index of the n-th tree ahead, or `end_` when fewer are left. For `a (b c) d` the entries are a,
// group (extent 2), b, c, d: two trees ahead of index 0 is 1 + 1 + 2 = 4, the `d`.
uint32_t ParseStream::index_ahead(size_t n) const noexcept {
    uint32_t i = pos_;
    while (n > 0 && i < end_) {
        const TokenEntry& e = buffer_->entries[i];
        i += 1 + (e.kind == TokenKind::Group ? e.extent : 0);
        --n;
    }
    return i;
}

uint32_t ParseStream::tree_end(uint32_t i) const noexcept {
    const TokenEntry& e = buffer_->entries[i];
    return i + 1 + (e.kind == TokenKind::Group ? e.extent : 0);
}

// Groups nested past the nesting bound hold no terminal. The scan is kept, so that the
// peeks of a parse that descends the chain level by level read each group once.
uint32_t ParseStream::chain_bottom(uint32_t i) const noexcept {
    // Follows invisible groups that hold exactly one tree down to the first entry that is
    // something else: a token, a delimited group, or an invisible group that is empty or holds
    // several trees.
    const TokenEntry& head = buffer_->entries[i];
    if (head.kind != TokenKind::Group || head.delimiter != Delimiter::None) return i;
    // A group and its sole tree end at the same index, so the end is the same on every level.
    // Groups at 5, 6 and 7 around a token at 8 have extents 3, 2 and 1, and all end at 9.
    uint32_t last = i + 1 + head.extent;
    Shared::Chain& c = shared_->chain;
    // The kept scan serves any start between its first and its last level, since the levels of a
    // chain are consecutive entries. Another buffer, end or start begins a new scan.
    if (c.buffer != buffer_.get() || c.end != last || i < c.start || i > c.reached)
        c = Shared::Chain{buffer_.get(), last, i, i, false};
    while (!c.bottom && c.reached - i <= uint32_t(max_nesting)) {
        const TokenEntry& e = buffer_->entries[c.reached];
        uint32_t first = c.reached + 1;
        // The empty group is tested before tree_end, which would otherwise read an entry outside
        // the group.
        if (e.kind != TokenKind::Group || e.delimiter != Delimiter::None || first == last ||
            tree_end(first) != last) {
            c.bottom = true;
            break;
        }
        c.reached = first;
    }
    // The second test is still needed when the bottom is known: it may have been found from an
    // inner level and lie too deep for this start. `end_` then makes the peeks see no token.
    return c.bottom && c.reached - i <= uint32_t(max_nesting) ? c.reached : end_;
}

uint32_t ParseStream::terminal_at(uint32_t i) const noexcept {
    if (i >= end_) return end_;
    uint32_t bottom = chain_bottom(i);
    if (bottom >= end_) return end_;
    const TokenEntry& e = buffer_->entries[bottom];
    return e.kind == TokenKind::Group && e.delimiter == Delimiter::None ? end_ : bottom;  // empty, or several trees
}

TokenTree ParseStream::peek_tree(size_t n) const noexcept {
    uint32_t i = index_ahead(n);
    if (i >= end_) return TokenTree();
    return TokenTree(buffer_, i);
}

// Gives the entry itself, even an invisible group; peek_terminal is the one that looks through.
const TokenEntry* ParseStream::peek_entry(size_t n) const noexcept {
    uint32_t i = index_ahead(n);
    return i < end_ ? &buffer_->entries[i] : nullptr;
}

const TokenEntry* ParseStream::peek_terminal(size_t n) const noexcept {
    uint32_t i = index_ahead(n);
    if (i >= end_) return nullptr;
    const TokenEntry* e = &buffer_->entries[i];
    if (e->kind != TokenKind::Group || e->delimiter != Delimiter::None) return e;  // the common case
    i = terminal_at(i);
    return i < end_ ? &buffer_->entries[i] : nullptr;
}

// Matches the characters of `op` one tree at a time. Those before the last must be joint, but the
// spacing of the last is not looked at, so `>` also matches at the start of `>>`. This lets a
// generic list close on half of a `>>`; where the whole operator matters, use peek_operator.
bool ParseStream::peek_punct(StringView op, size_t n) const noexcept {
    // Runs on most peeks: the operator's characters are read through a plain pointer,
    // which builds that inline little do not turn into a call per character.
    uint32_t i = n == 0 ? pos_ : index_ahead(n);
    const char* chars = op.data();
    size_t length = op.size();
    for (size_t k = 0; k < length; ++k) {
        if (i >= end_) return false;
        const TokenEntry* e = &buffer_->entries[i];
        uint32_t next = i + 1;
        if (e->kind == TokenKind::Group) {
            if (e->delimiter != Delimiter::None) return false;
            uint32_t t = terminal_at(i);
            if (t >= end_) return false;
            e = &buffer_->entries[t];
            // The character came from inside an invisible group, but the next one is looked for
            // after the whole group.
            next = tree_end(i);
        }
        if (e->kind != TokenKind::Punct || e->ch != chars[k]) return false;
        if (k + 1 < length && e->spacing != Spacing::Joint) return false;
        i = next;
    }
    return true;
}

StringView ParseStream::peek_operator(size_t n) const noexcept {
    // An operator stands before its own prefixes, so the first full match is the longest: `..=` is
    // tried before `..`.
    static constexpr StringView operators[] = {
        "<<=", ">>=", "...", "..=", "::", "->", "=>", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=",
        "*=",  "/=",  "%=",  "^=",  "&=", "|=", "<<", ">>", "..", "<-",
    };
    uint32_t i = index_ahead(n);
    // An invisible group is not looked through here, so punctuation inside one gives an empty
    // view.
    if (i >= end_ || buffer_->entries[i].kind != TokenKind::Punct) return {};
    const TokenEntry& head = buffer_->entries[i];
    const char& first = head.ch;
    if (head.spacing == Spacing::Alone) return StringView(&first, 1);
    for (StringView op : operators) {
        if (op[0] != first) continue;
        size_t k = 1;
        for (; k < op.size(); ++k) {
            const TokenEntry& prev = buffer_->entries[i + k - 1];
            if (prev.spacing != Spacing::Joint || i + k >= end_) break;
            const TokenEntry& e = buffer_->entries[i + k];
            if (e.kind != TokenKind::Punct || e.ch != op[k]) break;
        }
        if (k == op.size()) return op;
    }
    // Joint, but no listed operator fits, as with the `'` of a lifetime: the character stands
    // alone.
    return StringView(&first, 1);
}

// Compares the text alone, so it also finds weak words such as `safe` and words the current
// edition does not reserve.
bool ParseStream::peek_keyword(StringView word, size_t n) const {
    const TokenEntry* e = peek_terminal(n);
    return e && e->kind == TokenKind::Ident && buffer_->text_of(*e) == word;
}

bool ParseStream::peek_ident(size_t n) const noexcept {
    const TokenEntry* e = peek_terminal(n);
    return e && e->kind == TokenKind::Ident;
}

bool ParseStream::peek_non_reserved_ident(size_t n) const {
    const TokenEntry* e = peek_terminal(n);
    return e && e->kind == TokenKind::Ident && !is_reserved_word(buffer_->text_of(*e));
}

// The number of trees a lifetime takes here: 2 for a quote and an identifier, 1 for an invisible
// group holding both, 0 when there is none. Callers add it to their offset to look past the
// lifetime.
size_t ParseStream::lifetime_width(size_t n) const noexcept {
    uint32_t i = index_ahead(n);
    if (i >= end_) return 0;
    const TokenEntry* e = &buffer_->entries[i];
    if (e->kind == TokenKind::Punct) {
        if (e->ch != '\'' || e->spacing != Spacing::Joint) return 0;
        const TokenEntry* next = peek_entry(n + 1);
        return next && next->kind == TokenKind::Ident ? 2 : 0;
    }
    // An invisible group (a `$l:lifetime` fragment, maybe nested) holding `'` and an
    // identifier and nothing else: the group where the chain stops holds them.
    if (e->kind != TokenKind::Group || e->delimiter != Delimiter::None) return 0;
    // terminal_at would not do: a group of two tokens has no terminal, while chain_bottom returns
    // that group.
    uint32_t bottom = chain_bottom(i);
    if (bottom >= end_) return 0;
    const TokenEntry& group = buffer_->entries[bottom];
    if (group.kind != TokenKind::Group || group.delimiter != Delimiter::None) return 0;
    uint32_t first = bottom + 1, last = bottom + 1 + group.extent;
    if (first + 2 != last) return 0;
    const TokenEntry& quote = buffer_->entries[first];
    bool lifetime = quote.kind == TokenKind::Punct && quote.ch == '\'' && quote.spacing == Spacing::Joint &&
                    buffer_->entries[first + 1].kind == TokenKind::Ident;
    return lifetime ? 1 : 0;
}

bool ParseStream::peek_lifetime(size_t n) const noexcept { return lifetime_width(n) != 0; }

bool ParseStream::peek_literal(size_t n) const noexcept {
    const TokenEntry* e = peek_terminal(n);
    return e && e->kind == TokenKind::Literal;
}

bool ParseStream::peek_string_literal(size_t n) const {
    const TokenEntry* e = peek_terminal(n);
    return e && e->kind == TokenKind::Literal && is_string_literal_text(buffer_->text_of(*e));
}

bool ParseStream::peek_integer_literal(size_t n) const {
    const TokenEntry* e = peek_terminal(n);
    return e && e->kind == TokenKind::Literal && is_integer_literal_text(buffer_->text_of(*e));
}

// Tests the entry itself, so parentheses wrapped in an invisible group do not count as
// parentheses.
bool ParseStream::peek_group(Delimiter delimiter, size_t n) const noexcept {
    const TokenEntry* e = peek_entry(n);
    return e && e->kind == TokenKind::Group && e->delimiter == delimiter;
}

bool ParseStream::peek_delimited_group(size_t n) const noexcept {
    const TokenEntry* e = peek_entry(n);
    return e && e->kind == TokenKind::Group && e->delimiter != Delimiter::None;
}

StringView ParseStream::peek_text(size_t n) const {
    const TokenEntry* e = peek_terminal(n);
    if (!e || (e->kind != TokenKind::Ident && e->kind != TokenKind::Literal)) return {};
    return buffer_->text_of(*e);
}

// Takes one whole tree, a group with its contents. The position is not checked, so the caller must
// have peeked something first.
TokenTree ParseStream::bump() {
    TokenTree t(buffer_, pos_);
    pos_ = index_ahead(1);
    ++shared_->work;
    return t;
}

void ParseStream::bump_into(Node& node, TokenRole role) { node.add(bump(), role); }

NodeBox ParseStream::bump_into_new(NodeKind kind) {
    NodeBox node = make_node(kind);
    node->add(bump());
    return node;
}

// The copy has its own position but shares depth, counters and memo with this stream, so what
// happens in an abandoned fork still counts there. It reports no leftovers, and neither do streams
// nested in it.
ParseStream ParseStream::fork() const {
    ParseStream f(buffer_, pos_, end_, scope_, delimiter_, shared_, /*records_leftovers=*/false);
    f.speculative_ = true;
    return f;
}

ParseStream ParseStream::trial_fork() const {
    ParseStream f = fork();
    // Marks the streams nested in the fork as part of a trial. The fork itself is not marked,
    // since tokens after the construct it tried are no leftovers.
    f.trial_root_ = true;
    return f;
}

// Copies the index alone, so `fork` must come from this stream or one over the same tokens.
void ParseStream::advance_to(const ParseStream& fork) { pos_ = fork.pos_; }

Result<ParsedGroup> ParseStream::parse_group(Delimiter delimiter) {
    if (!peek_group(delimiter)) return error(group_message(delimiter));
    TokenTree tree = bump();
    ParseStream contents = nested(tree);
    return ParsedGroup{std::move(tree), std::move(contents)};
}

ParseStream ParseStream::nested(const TokenTree& group) const {
    // The span of the closing delimiter becomes the scope, so an error at the end of the contents
    // points at the closer.
    TokenStream inner = group.contents();
    // A stream nested in a fork never reports leftovers: the fork may be abandoned.
    ParseStream s(inner.buffer(), inner.begin_index(), inner.end_index(), group.span_close(), group.delimiter(),
                  shared_, /*records_leftovers=*/!speculative_);
    s.speculative_ = speculative_;
    s.in_trial_ = in_trial_ || trial_root_;
    return s;
}

Span ParseStream::current_span() const {
    if (pos_ >= end_) return scope_;
    const TokenEntry& e = buffer_->entries[pos_];
    // A group is located by its opening delimiter, not by its whole extent.
    return e.kind == TokenKind::Group ? Span{e.span_open} : e.span;
}

SyntaxError ParseStream::error(StringView message) const {
    if (pos_ >= end_) return SyntaxError(scope_, concat("unexpected end of input, ", message));
    return SyntaxError(current_span(), String(message));
}

// Takes one nesting level or fails. A failure leaves the depth unchanged, so leave_nesting belongs
// to successful calls only.
Status ParseStream::enter_nesting() {
    ++shared_->work;
    bool out_of_stack = uintptr_t(__builtin_frame_address(0)) < shared_->stack_floor;
    if (shared_->depth >= max_nesting || out_of_stack) {
        if (out_of_stack) StackBudget::note_exhausted();
        // remember sees this count move and then ties the result to the current depth, because a
        // shallower start might have succeeded.
        ++shared_->limit_hits;
        return error(nesting_message);
    }
    if (++shared_->depth > shared_->peak) shared_->peak = shared_->depth;
    return success();
}

// The token's index in its buffer, the trial, whether the innermost counted level began
// at this token (the first guard of the trial then adds no level) and, for a trial that
// met the nesting limit, the depth.
ParseStream::TrialKey ParseStream::trial_key(Trial trial, bool at_depth) const {
    return trial_key_at(trial, at_depth, pos_, mark_here_is_nesting_mark());
}

ParseStream::TrialKey ParseStream::trial_key_at(Trial trial, bool at_depth, uint32_t position,
                                                bool mark_here) const {
    return {buffer_.get(), position, int(trial) * 2 + (mark_here ? 1 : 0), at_depth ? shared_->depth : -1};
}

bool ParseStream::mark_here_is_nesting_mark() const {
    return shared_->mark.buffer == buffer_.get() && shared_->mark.position == pos_;
}

PodOptional<bool> ParseStream::recall(Trial trial) const {
    if (pos_ >= end_) return {};
    Shared& s = *shared_;
    // A trial that stayed within the limit reads the same at any depth that leaves it
    // the levels it used. A trial enclosing this one counts those levels as its own (or,
    // for a trial that met the limit, the limit), as if it had read the group again.
    if (!s.memo) return {};
    // The levels used must fit again: with a reach of 3, a result kept at depth 10 serves at depth
    // 20 only if 23 is within the limit, and the peak then rises to at least 23.
    if (const Kept* k = s.memo->find(trial_key(trial, false));
        k && !k->met_limit && s.depth + k->reach <= max_nesting) {
        if (s.depth + k->reach > s.peak) s.peak = s.depth + k->reach;
        return k->ok;
    }
    // A result that met the limit holds at the same depth only. Raising the count marks an
    // enclosing trial as limited too.
    if (const Kept* k = s.memo->find(trial_key(trial, true)); k && k->depth == s.depth) {
        ++s.limit_hits;
        return k->ok;
    }
    return {};
}

ParseStream::TrialStart ParseStream::begin_trial() const {
    TrialStart start{shared_->peak, shared_->limit_hits, shared_->trial_leftovers};
    // Restarts the peak at the current depth so that this trial's own reach can be measured;
    // remember merges the saved peak back.
    shared_->peak = shared_->depth;
    return start;
}

// Call it at the depth of begin_trial and on a stream still at the trial's first token, since both
// form the key; the read itself therefore runs on a fork.
void ParseStream::remember(Trial trial, TrialStart start, bool ok) const {
    Kept k;
    k.ok = ok;
    k.met_limit = shared_->limit_hits != start.limit_hits;
    k.left_tokens = shared_->trial_leftovers != start.trial_leftovers;
    // With depth 5, an outer peak of 12 and a trial that climbed to 8, the reach is 3 and the line
    // after next but one puts the peak back to 12.
    k.reach = shared_->peak - shared_->depth;
    k.depth = shared_->depth;
    if (start.peak > shared_->peak) shared_->peak = start.peak;
    if (pos_ >= end_) return;
    if (!shared_->memo) shared_->memo = new Memo();
    shared_->memo->put(trial_key(trial, k.met_limit), k);
}

// Gives the kept error of a read that failed within the limit, or null when the caller has to read
// again. The pointer leads into the memo, which dies with the last stream.
const SyntaxError* ParseStream::recall_failure(Trial trial) const {
    if (pos_ >= end_ || !shared_->memo) return nullptr;
    Shared& s = *shared_;
    const Kept* k = s.memo->find(trial_key(trial, false));
    if (!k || k->ok || k->met_limit || s.depth + k->reach > max_nesting) return nullptr;
    if (s.depth + k->reach > s.peak) s.peak = s.depth + k->reach;
    return &s.memo->errors[k->error];
}

// The position and the mark are passed in because the stream itself has moved on during the read.
void ParseStream::remember_read(Trial trial, TrialStart start, uint32_t position, bool mark_here,
                                const SyntaxError* error) const {
    Shared& s = *shared_;
    Kept k;
    k.met_limit = s.limit_hits != start.limit_hits;
    k.reach = s.peak - s.depth;
    k.depth = s.depth;
    if (start.peak > s.peak) s.peak = start.peak;
    // The peak is merged before this return, so an enclosing trial counts the levels of a read
    // that is not kept.
    if (!error || k.met_limit) return;
    if (!s.memo) s.memo = new Memo();
    // The size before the push is the index the new error gets.
    k.error = uint32_t(s.memo->errors.size());
    s.memo->errors.push_back(*error);
    s.memo->put(trial_key_at(trial, /*at_depth=*/false, position, mark_here), k);
}

void ParseStream::keep_group_expr(Trial trial, NodeBox node) const {
    if (pos_ >= end_ || !shared_->memo) return;
    const Kept* k = shared_->memo->find(trial_key(trial, false));
    // The node can replace a later read only if the trial succeeded, stayed within the limit and
    // left no tokens in a nested group; otherwise the real read has to run and report.
    if (!k || !k->ok || k->met_limit || k->left_tokens) return;
    // There is room for one node: keeping another replaces it.
    shared_->kept_expr = Shared::KeptExpr{buffer_.get(), pos_, k->reach, std::move(node)};
}

NodeBox ParseStream::take_group_expr() const {
    Shared::KeptExpr& kept = shared_->kept_expr;
    // Fits only the exact token it was kept for. The node is moved out at the end, so it is handed
    // over once.
    if (!kept.node || kept.buffer != buffer_.get() || kept.position != pos_) return NodeBox();
    Shared& s = *shared_;
    // The same levels as the read it stands for; an enclosing trial counts them.
    if (s.depth + kept.reach > max_nesting) return NodeBox();
    if (s.depth + kept.reach > s.peak) s.peak = s.depth + kept.reach;
    return std::move(kept.node);
}

void ParseStream::leave_nesting() { --shared_->depth; }

namespace {
struct StackState {
    // Zero means no budget: no address lies below it, so the stack test in enter_nesting cannot
    // fire.
    uintptr_t floor = 0;
    bool exhausted = false;
};
thread_local StackState stack_state;
}  // namespace

StackBudget::StackBudget(size_t bytes) noexcept
    : outer_floor_(stack_state.floor), outer_exhausted_(stack_state.exhausted) {
    // The stack grows down; a budget within an outer one never reaches below it.
    uintptr_t here = uintptr_t(__builtin_frame_address(0));
    // A budget larger than the address itself would wrap around, so the floor becomes 1 instead.
    uintptr_t floor = here > bytes ? here - bytes : 1;
    stack_state.floor = floor > outer_floor_ ? floor : outer_floor_;
    // Cleared so that exhausted() speaks for this budget alone; the destructor joins the outer
    // flag back in.
    stack_state.exhausted = false;
}

// Puts back the outer floor and passes exhaustion outward. Budgets must therefore end in the
// reverse order of their creation, on the same thread, as local objects do.
StackBudget::~StackBudget() {
    stack_state.floor = outer_floor_;
    stack_state.exhausted = outer_exhausted_ || stack_state.exhausted;
}

bool StackBudget::exhausted() const noexcept { return stack_state.exhausted; }
uintptr_t StackBudget::floor() noexcept { return stack_state.floor; }
void StackBudget::note_exhausted() noexcept { stack_state.exhausted = true; }

// Returns a copy and leaves the record in place, so asking again gives the same answer.
PodOptional<ParseStream::Unexpected> ParseStream::take_unexpected() const { return shared_->unexpected; }

// Failed alternatives pile up in the order they were asked; error() lists them in that order.
bool Lookahead::test(bool matched, StringView description) {
    if (!matched) tried_.emplace_back(description);
    return matched;
}

// The description is only built for an alternative that did not match.
bool Lookahead::peek_keyword(StringView word) {
    if (input_.peek_keyword(word)) return true;
    tried_.push_back(concat("`", word, "`"));
    return false;
}
bool Lookahead::peek_punct(StringView op) {
    if (input_.peek_punct(op)) return true;
    tried_.push_back(concat("`", op, "`"));
    return false;
}
bool Lookahead::peek_string_literal() { return test(input_.peek_string_literal(), "string literal"); }
bool Lookahead::peek_integer_literal() { return test(input_.peek_integer_literal(), "integer literal"); }
bool Lookahead::peek_ident() { return test(input_.peek_non_reserved_ident(), "identifier"); }
bool Lookahead::peek_lifetime() { return test(input_.peek_lifetime(), "lifetime"); }

// One failed alternative gives "expected a", two give "expected a or b", and more give "expected
// one of: a, b, c".
SyntaxError Lookahead::error() const {
    String message;
    if (tried_.empty()) {
        message = "unexpected token";
    } else if (tried_.size() == 1) {
        message = concat("expected ", tried_[0]);
    } else if (tried_.size() == 2) {
        message = concat("expected ", tried_[0], " or ", tried_[1]);
    } else {
        message = "expected one of: ";
        for (size_t i = 0; i < tried_.size(); ++i) {
            if (i) message += ", ";
            message += tried_[i];
        }
    }
    if (tried_.empty() && !input_.is_empty()) return SyntaxError(input_.current_span(), message);
    return input_.error(message);
}

Result<TokenTree> parse_punct(ParseStream& input, char ch) {
    StringView op(&ch, 1);
    if (!input.peek_punct(op)) return input.error(concat("expected `", op, "`"));
    return input.bump();
}

Result<TokenTree> parse_ident(ParseStream& input) {
    if (!input.peek_ident()) return input.error("expected identifier");
    // A separate test so that the word is named: "expected identifier, found keyword `fn`".
    if (is_reserved_word(input.peek_text())) return expected_found(input, "identifier");
    return input.bump();
}

// Takes reserved words too, for places where a keyword may serve as a name.
Result<TokenTree> parse_any_ident(ParseStream& input) {
    if (!input.peek_ident()) return input.error("expected identifier");
    return input.bump();
}

Status expect_punct(ParseStream& input, Node& node, StringView op) {
    if (!input.peek_punct(op)) return input.error(concat("expected `", op, "`"));
    // One bump per character, as each is a tree of its own: `->` adds two children to the node.
    for (size_t k = 0; k < op.size(); ++k) input.bump_into(node);
    return success();
}

Status expect_keyword(ParseStream& input, Node& node, StringView word) {
    if (!input.peek_keyword(word)) return input.error(concat("expected `", word, "`"));
    input.bump_into(node);
    return success();
}

SyntaxError unexpected_before_close(Span at, Delimiter delimiter) {
    switch (delimiter) {
        case Delimiter::Parenthesis: return SyntaxError(at, "unexpected token, expected `)`");
        case Delimiter::Brace: return SyntaxError(at, "unexpected token, expected `}`");
        case Delimiter::Bracket: return SyntaxError(at, "unexpected token, expected `]`");
        case Delimiter::None: break;
    }
    return SyntaxError(at, "unexpected token");
}

Status expect_end(const ParseStream& input) {
    if (input.is_empty()) return success();
    return unexpected_before_close(input.current_span(), input.delimiter());
}

String describe_next_token(const ParseStream& input) {
    const TokenEntry* e = input.peek_entry();
    if (!e) return {};
    // A group holding one token is described by that token, as if it were not there.
    const TokenEntry* inner = input.peek_terminal();
    if (inner && inner != e) {
        e = inner;
        // The cursor still stands on the group, where peek_operator returns nothing, so the
        // character is printed from the inner entry.
        if (e->kind == TokenKind::Punct) return concat("`", StringView(&e->ch, 1), "`");
    }
    switch (e->kind) {
        case TokenKind::Group:
            switch (e->delimiter) {
                case Delimiter::Parenthesis: return "`(`";
                case Delimiter::Brace: return "`{`";
                case Delimiter::Bracket: return "`[`";
                case Delimiter::None: return "invisible group";
            }
            break;
        case TokenKind::Ident: {
            StringView text = input.peek_text();
            StringView kind = text == "_" ? "reserved identifier " : is_reserved_word(text) ? "keyword " : "";
            return concat(kind, "`", text, "`");
        }
        case TokenKind::Literal: return concat("`", input.peek_text(), "`");
        case TokenKind::Punct:
            // A lifetime reads `'a`; an operator reads as its joint characters (`->`).
            if (input.peek_lifetime()) return concat("`'", input.peek_text(1), "`");
            return concat("`", input.peek_operator(), "`");
    }
    return {};
}

SyntaxError expected_found(const ParseStream& input, StringView what) {
    // At the end there is no token to describe, so the "found" part is dropped: "unexpected end of
    // input, expected lifetime".
    if (input.is_empty()) return input.error(concat("expected ", what));
    return SyntaxError(input.current_span(), concat("expected ", what, ", found ", describe_next_token(input)));
}

Status add(Node& node, ParseStream& input, Result<NodeBox> (*rule)(ParseStream&)) { return add(node, rule(input)); }
Status add(Node& node, ParseStream& input, Result<TokenTree> (*rule)(ParseStream&), TokenRole role) {
    return add(node, rule(input), role);
}
Status add_opt(Node& node, ParseStream& input, Result<NodeBox> (*rule)(ParseStream&)) {
    return add_opt(node, rule(input));
}

}  // namespace vexil
