// The template tokeniser: a small scanner for the Rust text of templates written in our
// own source. It knows identifiers (raw ones too), lifetimes, punctuation, groups and
// the literal forms a template needs, plus the placeholder syntax of quote.h.
#include <algorithm>
#include <string>

#include "quote/quote.h"

namespace vexil::quote_detail {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Identifiers are ASCII only, so a non-ASCII letter outside a literal ends in the "unexpected
// character" error of `step`. `_` counts as a start, which makes `#_` a placeholder named `_`.
bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_continue(char c) { return is_ident_start(c) || is_digit(c); }
// The characters a procedural macro sees as punctuation (`'` only in lifetimes).
bool is_punct(char c) { return std::string_view("=<>!~+-*/%^&|@.,;:#$?").find(c) != std::string_view::npos; }

// Anything but `(` and `[` maps to the brace, so callers must pass one of the three opening
// characters.
char closer_of(char open) { return open == '(' ? ')' : open == '[' ? ']' : '}'; }
Delimiter delimiter_of(char open) {
    return open == '(' ? Delimiter::Parenthesis : open == '[' ? Delimiter::Bracket : Delimiter::Brace;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for anything unexpected).
size_t utf8_length(unsigned char lead) {
    // The tests run from the highest lead byte down: 0xE2 fails the first, passes the second and
    // gives 3. A stray continuation byte such as 0x80 falls through to 1.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// One pass over the text, with `pos_` as the cursor and `open_` as the stack of unclosed groups.
// Steps are linked by index into `program_.ops`, not by pointer, because the list grows while
// groups are open. A failure only sets `error_`; the loop in `run` then stops.
class Scanner {
public:
    explicit Scanner(std::string_view src) : src_(src) {}

    // The loop ends because a step either moves `pos_` forward or sets `error_`; a new branch in
    // `step` must do one of the two. The program is moved out at the end, so a Scanner serves for
    // one run.
    Result<Program> run() {
        while (error_.empty() && pos_ < src_.size()) step();
        if (error_.empty() && !open_.empty()) fail_at(open_.back().at, "unclosed delimiter");
        if (!error_.empty()) return SyntaxError(Span::call_site(), error_);
        return std::move(program_);
    }

private:
    struct OpenGroup {
        // For a repetition this is the `(`, so its `#` is at `at - 1`.
        size_t at;      // position of the opening delimiter
        char close;     // expected closing delimiter
        uint32_t op;    // index of its Open or Repeat op
        bool repetition;
    };

    // Past the end this gives `\0`, which belongs to none of the character classes, so the
    // scanning loops stop there without a bounds check of their own.
    char peek(size_t ahead = 0) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0'; }

    void fail_at(size_t at, std::string_view message) {
        // The first fault wins; a later one must not replace its position.
        if (!error_.empty()) return;
        // Both counts start at 1, and columns count characters, not bytes: continuation bytes are
        // skipped, so offset 2 after a leading `é` is column 2.
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at && i < src_.size(); ++i) {
            if (src_[i] == '\n') {
                ++line;
                column = 1;
            } else if ((static_cast<unsigned char>(src_[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
        error_ = "template " + std::to_string(line) + ":" + std::to_string(column) + ": " + std::string(message);
    }

    uint32_t here() const { return uint32_t(program_.ops.size()); }

    void push_text_op(OpKind kind, std::string_view text) {
        Op op{kind, Delimiter::None, Spacing::Alone, 0};
        // The offset has to be read before the append. With `ab` and then `cd` in an empty
        // program, the second step gets a = 2 and b = 2.
        op.a = uint32_t(program_.text.size());
        op.b = uint32_t(text.size());
        program_.text.append(text);
        program_.ops.push_back(op);
    }

    // A punctuation character at [start, end). The one before it becomes joint when
    // nothing separates them, as rustc lexes `::` or `=>`.
    void push_punct(char ch, size_t start, size_t end, Spacing spacing = Spacing::Alone) {
        // Both tests are needed: the last step must still be punctuation, and it must end where
        // this one starts. In `=>` the `=` ends at 1 and `>` starts at 1, so `=` becomes joint; in
        // `= >` the start is 2 and it stays alone. In `+#x+` the second `+` follows an Interpolate
        // step, so the first is left alone.
        if (!program_.ops.empty() && program_.ops.back().kind == OpKind::Punct && last_punct_end_ == start)
            program_.ops.back().spacing = Spacing::Joint;
        program_.ops.push_back(Op{OpKind::Punct, Delimiter::None, spacing, ch});
        last_punct_end_ = end;
    }

    void step() {
        // The order of the tests matters: `/` and `#` are also in `is_punct`, so comments and
        // placeholders have to be recognised before the general punctuation case.
        char c = peek();
        if (is_space(c)) {
            ++pos_;
        } else if (c == '/' && (peek(1) == '/' || peek(1) == '*')) {
            fail_at(pos_, "comments are not allowed in a template");
        } else if (is_ident_start(c)) {
            scan_word();
        } else if (is_digit(c)) {
            scan_number();
        } else if (c == '"') {
            scan_quoted(pos_, pos_);
        } else if (c == '\'') {
            scan_quote();
        } else if (c == '#') {
            scan_hash();
        } else if (c == '(' || c == '[' || c == '{') {
            open_group(c, pos_, /*repetition=*/false);
            ++pos_;
        } else if (c == ')' || c == ']' || c == '}') {
            close_group(c);
        } else if (is_punct(c)) {
            push_punct(c, pos_, pos_ + 1);
            ++pos_;
        } else {
            fail_at(pos_, "unexpected character in a template");
        }
    }

    // An identifier, a raw identifier, or the prefix of a string, raw string or byte literal.
    void scan_word() {
        size_t start = pos_;
        while (is_ident_continue(peek())) ++pos_;
        std::string_view word = src_.substr(start, pos_ - start);
        bool raw_prefix = word == "r" || word == "br" || word == "cr";
        // `r#type` is a raw identifier, while `r#"` goes on to the raw string case because `"`
        // cannot start an identifier. It follows that `r` directly before `#x` is read as the
        // identifier `r#x`, not as `r` and a slot.
        if (word == "r" && peek() == '#' && is_ident_start(peek(1))) {
            pos_ += 1;
            while (is_ident_continue(peek())) ++pos_;
            push_text_op(OpKind::Ident, src_.substr(start, pos_ - start));
        } else if (raw_prefix && (peek() == '"' || peek() == '#')) {
            scan_raw_string(start);
        } else if ((word == "b" || word == "c") && peek() == '"') {
            scan_quoted(start, pos_);
        } else if (word == "b" && peek() == '\'') {
            scan_char(start, pos_);
        } else {
            push_text_op(OpKind::Ident, word);
        }
    }

    // Decimal, hexadecimal, octal or binary integers and decimal floats, with suffixes.
    void scan_number() {
        size_t start = pos_;
        while (is_digit(peek()) || peek() == '_') ++pos_;
        // The point belongs to the number only when a digit follows, so `0..5` gives the literal
        // `0`, two points and the literal `5`.
        if (peek() == '.' && is_digit(peek(1))) {
            ++pos_;
            while (is_digit(peek()) || peek() == '_') ++pos_;
        }
        // An exponent needs a digit after the `e` or after its sign.
        if ((peek() == 'e' || peek() == 'E') &&
            (is_digit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && is_digit(peek(2))))) {
            // Skips the `e` and the sign or first digit; in `1e-3` the loop below then reads the
            // `3`.
            pos_ += 2;
            while (is_digit(peek()) || peek() == '_') ++pos_;
        }
        while (is_ident_continue(peek())) ++pos_;  // suffix, or the digits of `0x1F`
        push_text_op(OpKind::Literal, src_.substr(start, pos_ - start));
    }

    // A word that touches the closing quote becomes part of the literal's text.
    void scan_suffix() {
        if (is_ident_start(peek()))
            while (is_ident_continue(peek())) ++pos_;
    }

    // A string literal from `start` (its prefix) whose opening `"` is at `quote`.
    void scan_quoted(size_t start, size_t quote) {
        // A backslash skips the character after it, so `\"` does not close the string: in `"a\"b"`
        // the index goes 1, 2, 4, 5 and stops at the last quote. The skip can jump past the end,
        // hence `>=` in the check below.
        size_t i = quote + 1;
        while (i < src_.size() && src_[i] != '"') i += src_[i] == '\\' ? 2 : 1;
        if (i >= src_.size()) return fail_at(start, "unterminated string literal");
        pos_ = i + 1;
        scan_suffix();
        push_text_op(OpKind::Literal, src_.substr(start, pos_ - start));
    }

    // `r"..."`, `r#"..."#`, `br##"..."##`: the prefix is read, `pos_` is at `#` or `"`.
    void scan_raw_string(size_t start) {
        // Only a quote followed by as many `#` as the prefix had closes the string, and
        // backslashes mean nothing here. In `r#"a"b"#` the search for `"#` starts at 3, passes the
        // quote at 4 and matches at 6, so `pos_` becomes 8.
        size_t hashes = 0;
        while (peek() == '#') ++pos_, ++hashes;
        if (peek() != '"') return fail_at(start, "expected `\"` in a raw string literal");
        std::string closing = "\"" + std::string(hashes, '#');
        size_t end = src_.find(closing, pos_ + 1);
        if (end == std::string_view::npos) return fail_at(start, "unterminated raw string literal");
        pos_ = end + closing.size();
        scan_suffix();
        push_text_op(OpKind::Literal, src_.substr(start, pos_ - start));
    }

    // A character literal from `start` (its prefix) whose opening `'` is at `quote`.
    void scan_char(size_t start, size_t quote) {
        size_t i = quote + 1;
        if (i < src_.size() && src_[i] == '\\') {
            i = src_.find('\'', i + 2);
            if (i == std::string_view::npos) return fail_at(start, "unterminated character literal");
        } else {
            // Steps over one whole UTF-8 character. At the end of the text it adds nothing, and
            // the bounds check below reports the fault.
            i += i < src_.size() ? utf8_length(static_cast<unsigned char>(src_[i])) : 0;
            if (i >= src_.size() || src_[i] != '\'') return fail_at(start, "unterminated character literal");
        }
        pos_ = i + 1;
        scan_suffix();
        push_text_op(OpKind::Literal, src_.substr(start, pos_ - start));
    }

    // `'x'` is a character literal; `'a` a lifetime or label: `'` joint, then `a`.
    void scan_quote() {
        size_t start = pos_;
        size_t next = start + 1;
        // Looks for a quote right after one whole character: `'a'` has it, `'a,` does not and is a
        // lifetime. The length is checked before the text is indexed.
        bool one_char = next < src_.size() &&
                        next + utf8_length(static_cast<unsigned char>(src_[next])) < src_.size() &&
                        src_[next + utf8_length(static_cast<unsigned char>(src_[next]))] == '\'';
        if (peek(1) == '\\' || one_char) return scan_char(start, start);
        if (!is_ident_start(peek(1))) return fail_at(start, "expected a lifetime or a character literal after `'`");
        // rustc lexes a lifetime as one token, so punctuation before it stays alone.
        program_.ops.push_back(Op{OpKind::Punct, Delimiter::None, Spacing::Joint, '\''});
        pos_ += 1;
        size_t ident = pos_;
        while (is_ident_continue(peek())) ++pos_;
        push_text_op(OpKind::Ident, src_.substr(ident, pos_ - ident));
    }

    void scan_hash() {
        size_t start = pos_;
        char next = peek(1);
        if (next == '[' || next == '!') {
            push_punct('#', start, start + 1);
            // Only the `#` is consumed. For `#!` the next step reads the `!` at the adjoining
            // offset, which makes the `#` joint.
            pos_ += 1;
        } else if (next == '#') {
            // Two characters are read but one `#` is output. The end is given as `start + 2` so
            // that punctuation touching the second `#` still makes it joint.
            push_punct('#', start, start + 2);
            pos_ += 2;
        } else if (next == '(') {
            open_group('(', start + 1, /*repetition=*/true);
            pos_ += 2;
        } else if (is_ident_start(next)) {
            pos_ += 1;
            size_t name = pos_;
            while (is_ident_continue(peek())) ++pos_;
            interpolate(src_.substr(name, pos_ - name));
        } else {
            fail_at(start, "expected a placeholder name, `(`, `[`, `!` or `#` after `#`");
        }
    }

    void interpolate(std::string_view name) {
        auto& names = program_.names;
        auto found = std::find(names.begin(), names.end(), name);
        // Slots are numbered by first appearance, so `#a #b #a` uses 0, 1, 0. For a new name the
        // distance equals the size before the insertion, so it is taken before `emplace_back`,
        // which may invalidate the iterators.
        uint32_t slot = uint32_t(found - names.begin());
        if (found == names.end()) names.emplace_back(name);
        Op op{OpKind::Interpolate, Delimiter::None, Spacing::Alone, 0};
        op.a = slot;
        program_.ops.push_back(op);
        // The slot is listed once in each enclosing repetition, not just the innermost: in `#( #a
        // #( #b ),* )*` the outer one lists both names and the inner one only `b`. Plain groups
        // between them are passed over.
        for (const OpenGroup& g : open_) {
            if (!g.repetition) continue;
            auto& slots = program_.repetitions[program_.ops[g.op].b].slots;
            if (std::find(slots.begin(), slots.end(), slot) == slots.end()) slots.push_back(slot);
        }
    }

    void open_group(char open, size_t at, bool repetition) {
        // `here()` is the index of the step pushed at the end of this method, so no other step may
        // be pushed in between.
        open_.push_back({at, closer_of(open), here(), repetition});
        Op op{repetition ? OpKind::Repeat : OpKind::Open, delimiter_of(open), Spacing::Alone, 0};
        if (repetition) {
            op.b = uint32_t(program_.repetitions.size());
            program_.repetitions.emplace_back();
        }
        program_.ops.push_back(op);
    }

    void close_group(char close) {
        if (open_.empty()) return fail_at(pos_, std::string("unexpected closing delimiter `") + close + "`");
        // A copy, because the entry is popped before `finish_repetition` uses it.
        OpenGroup g = open_.back();
        if (g.close != close) return fail_at(pos_, std::string("mismatched closing delimiter `") + close + "`");
        open_.pop_back();
        ++pos_;
        if (!g.repetition) {
            program_.ops.push_back(Op{OpKind::Close, Delimiter::None, Spacing::Alone, 0});
            return;
        }
        finish_repetition(g);
    }

    // After the `)` of `#( ... )`: the separator punctuation, then `*`.
    void finish_repetition(const OpenGroup& g) {
        while (is_space(peek())) ++pos_;
        // Spaces may come before the separator, but not between it and the `*`. `#(#a)=>*` has the
        // separator `=>` and `#(#a)*` an empty one; `*` itself cannot be part of a separator.
        size_t sep = pos_;
        while (is_punct(peek()) && peek() != '*') ++pos_;
        if (peek() != '*') return fail_at(g.at - 1, "expected `*` after the repetition `#( ... )`");
        Repetition& rep = program_.repetitions[program_.ops[g.op].b];
        rep.separator = std::string(src_.substr(sep, pos_ - sep));
        ++pos_;
        if (rep.slots.empty()) return fail_at(g.at - 1, "repetition without a placeholder to repeat over");
        Op end{OpKind::RepeatEnd, Delimiter::None, Spacing::Alone, 0};
        // The two ends point at each other. `#(#a),*` alone gives Repeat at 0, Interpolate at 1
        // and RepeatEnd at 2, so Repeat gets a = 2 and RepeatEnd a = 0. `here()` must be read
        // before the push.
        end.a = g.op;
        program_.ops[g.op].a = here();
        program_.ops.push_back(end);
    }

    // A view, so the caller's text has to outlive the scan.
    std::string_view src_;
    size_t pos_ = 0;
    size_t last_punct_end_ = std::string_view::npos;
    std::vector<OpenGroup> open_;
    Program program_;
    std::string error_;
};

}  // namespace

Result<Program> scan_template(std::string_view text) { return Scanner(text).run(); }

}  // namespace vexil::quote_detail
