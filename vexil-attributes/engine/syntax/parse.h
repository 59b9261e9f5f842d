// Parse streams: a cursor over one level of a token stream.
//
// rustc hands a macro fragment (`$t:ty`, `$l:lifetime`, `$e:expr` ...) to the plug-in
// wrapped in an invisible group (delimiter None). The cursor reads through them by one
// rule, so that no grammar rule has to remember them: a terminal peek (identifier,
// keyword, lifetime, literal, punctuation) looks through invisible groups that hold
// exactly the terminal it tests, and `bump` then takes the whole group, which prints
// back as it came in; a nonterminal accepts a group holding one whole fragment of its
// category through `parse_invisible_group`. Other peeks (`peek_entry`, `peek_tree`,
// `peek_group`) see the group itself.
//
// A nested stream over a group's contents shares its top-level parse's state: the
// record of tokens a nested parse left unread (reported by the whole-stream parse as
// "unexpected token, expected `)`" before its own leftover check) and the nesting
// depth, which is bounded so that deep input fails cleanly instead of exhausting the
// stack: by a count of levels, and by the stack the thread lets a parse use.
#pragma once

#include <cstdint>

#include "syntax/tree.h"
#include "tokens/error.h"
#include "tokens/object_vector.h"
#include "tokens/pod_optional.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil {

// Words that are not identifiers: strict and reserved keywords, and `_`.
bool is_reserved_word(StringView text);

class ParseStream {
public:
    // The one nesting limit of the grammar, for arguments, signatures and bodies alike:
    // levels of recursion, each begun at a token of its own (a group, an operator, a
    // type or pattern inside another). Rules that pass the same token on to one
    // another count once. Well above what rustc's own parser takes (about 1,000 nested
    // parentheses); a level costs at most about 2.5 KiB of stack in an unoptimised
    // build, so the limit needs about 20 MiB, which the entry finds for deep input.
    static constexpr int max_nesting = 8192;
    static constexpr StringView nesting_message = "this code is nested too deeply to be parsed";

    // A top-level stream; errors at its end attach to `scope` (the call site).
    explicit ParseStream(const TokenStream& tokens, Span scope = Span::call_site());
    ParseStream(ParseStream&&) noexcept;
    ParseStream& operator=(ParseStream&&) = delete;
    ParseStream(const ParseStream&) = delete;
    ~ParseStream();

    bool is_empty() const { return pos_ == end_; }
    // The peeks that read only the entries, not the text, are noexcept: the grammar
    // calls them everywhere, and a call that cannot throw needs no unwinding path.

    // The n-th tree ahead; an invalid tree past the end.
    TokenTree peek_tree(size_t n = 0) const noexcept;
    const TokenEntry* peek_entry(size_t n = 0) const noexcept;

    // Punctuation, possibly several characters joined (`::`, `->`, `..=`): every
    // character but the last must be joint. `n` counts trees ahead.
    bool peek_punct(StringView op, size_t n = 0) const noexcept;
    // The operator that the joint punctuation run at the n-th tree starts with: the
    // longest of Rust's operators that it spells (`::` of `::<`, `>` of `>::`), else its
    // first character; empty when that tree is not punctuation.
    StringView peek_operator(size_t n = 0) const noexcept;
    // Whether that operator is `op` exactly: `=` but not the start of `==` or `=>`.
    bool peek_op(StringView op, size_t n = 0) const noexcept { return peek_operator(n) == op; }
    bool peek_keyword(StringView word, size_t n = 0) const;  // exact text, not raw
    bool peek_ident(size_t n = 0) const noexcept;                  // any identifier
    bool peek_non_reserved_ident(size_t n = 0) const;              // an identifier that is not reserved
    bool peek_lifetime(size_t n = 0) const noexcept;               // `'` joint + identifier
    // Trees the lifetime at the n-th tree takes: 2 (`'` and the identifier), 1 (an
    // invisible group holding it), 0 when no lifetime is there.
    size_t lifetime_width(size_t n = 0) const noexcept;
    bool peek_literal(size_t n = 0) const noexcept;
    bool peek_string_literal(size_t n = 0) const;
    bool peek_integer_literal(size_t n = 0) const;
    bool peek_group(Delimiter delimiter, size_t n = 0) const noexcept;
    // A group with visible delimiters (parentheses, brackets or braces): a macro's arguments.
    bool peek_delimited_group(size_t n = 0) const noexcept;
    // Text of the n-th tree ahead when it is an identifier or a literal (looked through
    // invisible groups); empty otherwise.
    StringView peek_text(size_t n = 0) const;
    // The n-th tree ahead seen through invisible groups that hold exactly one tree: the
    // terminal a peek tests (a group, when that is what the groups hold); nullptr past
    // the end, when a group holds several trees or none, or past `max_nesting` groups.
    const TokenEntry* peek_terminal(size_t n = 0) const noexcept;

    // Consumes one tree.
    TokenTree bump();
    // Consumes one tree and appends it to `node`, as `node.add(bump())` does without
    // a token for each of the grammar's many call sites to destroy.
    void bump_into(Node& node, TokenRole role = TokenRole::Token);
    // A new node of `kind` whose first child is the tree consumed: the start of the
    // many rules that begin at a keyword or an operator.
    NodeBox bump_into_new(NodeKind kind);

    // Speculative parsing: a fork shares nothing that a failure could spoil; on
    // success the original is advanced to where the fork stands.
    ParseStream fork() const;
    void advance_to(const ParseStream& fork);

    // Enters the group that is next, giving a nested stream over its contents whose
    // end-of-input errors attach to the closing delimiter. Fails with "expected
    // parentheses" / "expected curly braces" / "expected square brackets".
    Result<struct ParsedGroup> parse_group(Delimiter delimiter);
    // A nested stream over a group tree (already consumed by the caller).
    ParseStream nested(const TokenTree& group) const;

    // An error at the current position: at the next token (the opening delimiter of
    // a group) or, at the end, "unexpected end of input, " + message at the scope.
    SyntaxError error(StringView message) const;
    Span current_span() const;  // the span errors here attach to
    Span scope() const { return scope_; }
    // Delimiter of the group this stream reads; None at the top level.
    Delimiter delimiter() const { return delimiter_; }

    // Nesting bound. `enter_nesting` fails when the bound is passed.
    Status enter_nesting();
    void leave_nesting();
    // Where the innermost counted level began, for NestingGuard.
    struct NestingMark {
        const TokenBuffer* buffer = nullptr;
        uint32_t position = 0;
    };
    NestingMark nesting_mark() const { return shared_->mark; }
    void set_nesting_mark(NestingMark mark) { shared_->mark = mark; }
    NestingMark mark_here() const { return {buffer_.get(), pos_}; }

    // Work done by this parse and its forks so far: trees consumed and levels entered.
    // It grows with every step of every attempt, so tests can bound a parse's cost.
    uint64_t work() const { return shared_->work; }

    // Trial reads, made once per parse. Where the grammar can tell two readings of the
    // invisible group next apart only by reading it whole (a type or an expression), the
    // outcome of that trial is kept for the group, with the nesting levels it used, so a
    // later attempt that reaches the same group does not read it again: without this,
    // groups nested in one another would be read twice per level.
    enum class Trial : uint8_t { GenericArgType, StmtGroupExpr, OperandGroupPath, StmtGroupRead };
    // The kept outcome of `trial` at the next tree, when it holds at the current depth.
    PodOptional<bool> recall(Trial trial) const;
    // Brackets one trial at the current position: `begin_trial` before it, `remember` after.
    struct TrialStart {
        int peak = 0;
        uint32_t limit_hits = 0;
        uint32_t trial_leftovers = 0;
    };
    TrialStart begin_trial() const;
    void remember(Trial trial, TrialStart start, bool ok) const;
    // `attempt()` (a read on a fork that tells whether the trial holds) made once per group.
    template <class Attempt>
    bool trial(Trial which, Attempt&& attempt) const {
        if (PodOptional<bool> known = recall(which)) return *known;
        TrialStart start = begin_trial();
        bool ok = attempt();
        remember(which, start, ok);
        return ok;
    }

    // A fork for a trial whose node may be kept: streams nested in it count the tokens
    // they leave unread, which the read that takes the node would have recorded.
    ParseStream trial_fork() const;
    // The expression read of the invisible group next (a GroupExpr node), made by the
    // trial `trial` that has just held on a trial fork, kept for the read that follows
    // at the same group: without it, a trial and the read after it would read every
    // group twice, and groups nested in one another once per enclosing level. Kept only
    // when the trial met no nesting check and left no tokens unread in a group; one
    // node is kept at a time.
    void keep_group_expr(Trial trial, NodeBox node) const;
    // The kept node when it was made at the next tree and the levels it used are still
    // free; null otherwise. The caller consumes the group.
    NodeBox take_group_expr() const;

    // A read of the group next that is made once per parse when it fails: its error is
    // kept like a trial's outcome, so that a read reached again, because an enclosing
    // reading failed and another is tried, fails the same way without reading. A read
    // that failed a nesting check is not kept.
    template <class Read>
    Result<NodeBox> read_once(Trial which, Read&& read) {
        if (const SyntaxError* failed = recall_failure(which)) return SyntaxError(*failed);
        uint32_t at = pos_;
        bool mark_here = mark_here_is_nesting_mark();
        TrialStart start = begin_trial();
        Result<NodeBox> result = read();
        remember_read(which, start, at, mark_here, result.ok() ? nullptr : &result.error());
        return result;
    }

    // The tokens not yet consumed, as a stream.
    TokenStream remaining() const;
    uint32_t position() const { return pos_; }

    // Leftover record of nested streams, read by the whole-stream parse.
    struct Unexpected {
        Span span;
        Delimiter delimiter;
    };
    PodOptional<Unexpected> take_unexpected() const;

private:
    struct Kept {
        bool ok = false;
        bool met_limit = false;  // the trial failed a nesting check: it holds at its depth only
        bool left_tokens = false;  // a group nested in the trial fork was left unread
        int reach = 0;           // levels it entered beyond its start
        int depth = 0;
        uint32_t error = 0;  // of a kept read that failed: its index among the memo's errors
    };
    struct TrialKey;
    struct Memo;  // the kept trials, made by the first one
    // State shared by a top-level stream, its forks and nested streams, and freed with
    // the last of them.
    struct Shared {
        uint32_t streams = 1;
        PodOptional<Unexpected> unexpected;
        int depth = 0;
        NestingMark mark;
        uint64_t work = 0;
        int peak = 0;             // deepest level entered since the innermost trial began
        uint32_t limit_hits = 0;  // nesting checks failed
        uint32_t trial_leftovers = 0;  // streams nested in trial forks left unread
        struct KeptExpr {
            const TokenBuffer* buffer = nullptr;
            uint32_t position = 0;
            int reach = 0;
            NodeBox node;
        } kept_expr;
        Memo* memo = nullptr;
        uintptr_t stack_floor = 0;  // the thread's StackBudget when the parse began
        // The last chain of invisible groups read through: from `start`, groups that
        // each hold one tree, all ending at `end`, known down to `reached`, which is
        // where the chain stops when `bottom` is set. A parse descends such a chain one
        // group at a time, and each level's peeks continue the same scan.
        struct Chain {
            const TokenBuffer* buffer = nullptr;
            uint32_t end = 0, start = 0, reached = 0;
            bool bottom = false;
        } chain;
    };
    TrialKey trial_key(Trial trial, bool at_depth) const;
    TrialKey trial_key_at(Trial trial, bool at_depth, uint32_t position, bool mark_here) const;
    bool mark_here_is_nesting_mark() const;
    const SyntaxError* recall_failure(Trial trial) const;
    void remember_read(Trial trial, TrialStart start, uint32_t position, bool mark_here,
                       const SyntaxError* error) const;
    ParseStream(BufferRef buffer, uint32_t pos, uint32_t end, Span scope, Delimiter delimiter,
                Shared* shared, bool records_leftovers);
    uint32_t index_ahead(size_t n) const noexcept;  // buffer index of the n-th tree ahead, or end_
    uint32_t tree_end(uint32_t i) const noexcept;   // buffer index after the tree at i
    uint32_t terminal_at(uint32_t i) const noexcept;  // see peek_terminal; end_ when none
    // Where the chain of invisible groups at i stops (not an invisible group, or one
    // that holds no tree or several); end_ past `max_nesting` groups.
    uint32_t chain_bottom(uint32_t i) const noexcept;

    BufferRef buffer_;
    uint32_t pos_ = 0, end_ = 0;
    Span scope_;
    Delimiter delimiter_ = Delimiter::None;  // of the group this stream reads, if nested
    Shared* shared_;  // counted by `streams`
    bool records_leftovers_ = false;  // nested, not inside a fork
    bool speculative_ = false;        // a fork, or nested in one
    bool trial_root_ = false;         // made by trial_fork
    bool in_trial_ = false;           // nested in a trial fork (not through another fork)
};

struct ParsedGroup {
    TokenTree tree;  // the group token (already consumed)
    ParseStream contents;
};

// The stack that parses on this thread may use, below the frame that sets it, for the
// scope's lifetime: a nesting check that finds the stack used up fails as the nesting
// limit does, and records that it did, so that the caller can run the work again where
// there is more stack. Without a budget only the count of levels bounds a parse.
class StackBudget {
public:
    explicit StackBudget(size_t bytes) noexcept;
    ~StackBudget();
    StackBudget(const StackBudget&) = delete;
    StackBudget& operator=(const StackBudget&) = delete;
    // Whether a parse under this budget stopped at its end.
    bool exhausted() const noexcept;
    // The lowest stack address a parse begun now may reach; 0 without a budget.
    static uintptr_t floor() noexcept;
    // Records that a parse stopped at the floor.
    static void note_exhausted() noexcept;

private:
    uintptr_t outer_floor_;
    bool outer_exhausted_;
};

// Tests alternatives at one position and composes "expected X", "expected X or Y"
// or "expected one of: X, Y, Z" from those that did not match.
class Lookahead {
public:
    explicit Lookahead(const ParseStream& input) : input_(input) {}

    bool test(bool matched, StringView description);
    bool peek_keyword(StringView word);        // "`word`"
    bool peek_punct(StringView op);            // "`op`"
    bool peek_string_literal();                      // "string literal"
    bool peek_integer_literal();                     // "integer literal"
    bool peek_ident();                               // "identifier" (not reserved)
    bool peek_lifetime();                            // "lifetime"

    SyntaxError error() const;

private:
    const ParseStream& input_;
    ObjectVector<String> tried_;
};

// "unexpected token, expected `)`" (`}`, `]` by the delimiter of the group the token
// was left in; "unexpected token" in an invisible group or at the top level) at `at`.
SyntaxError unexpected_before_close(Span at, Delimiter delimiter);

// The whole-stream parse: runs `parse`, then fails on tokens a nested parse left in
// a group ("unexpected token, expected `)`"), then on tokens left at the top level
// ("unexpected token").
template <class T, class F>
Result<T> parse_whole(const TokenStream& tokens, Span scope, F&& parse) {
    ParseStream input(tokens, scope);
    Result<T> result = parse(input);
    if (!result.ok()) return result;
    if (auto left = input.take_unexpected()) return unexpected_before_close(left->span, left->delimiter);
    if (!input.is_empty()) return SyntaxError(input.current_span(), "unexpected token");
    return result;
}

// Small token parsers shared by the argument language and the grammar (parse_keyword
// and the literal ones are built for the tool and the tests only: tool_support.cpp).
Result<TokenTree> parse_punct(ParseStream& input, char ch);          // "expected `=`" etc.
Result<TokenTree> parse_keyword(ParseStream& input, StringView word);  // "expected `fn`"
Result<TokenTree> parse_ident(ParseStream& input);                   // not reserved
Result<TokenTree> parse_any_ident(ParseStream& input);               // reserved words too
Result<TokenTree> parse_string_literal(ParseStream& input);          // "expected string literal"
Result<TokenTree> parse_integer_literal(ParseStream& input);         // "expected integer literal"
// Appends the tokens of a multi-character operator to `node` ("expected `::`").
Status expect_punct(ParseStream& input, Node& node, StringView op);
Status expect_keyword(ParseStream& input, Node& node, StringView word);

// The step "parse, then add to the node": appends what a parse gave to `node`, or
// passes its error on.
//   VX_CHECK(add(*param, parse_type(input)));
inline Status add(Node& node, Result<NodeBox> parsed) {
    if (!parsed.ok()) return std::move(parsed).error();
    node.add(std::move(parsed).value());
    return success();
}
inline Status add(Node& node, Result<TokenTree> parsed, TokenRole role = TokenRole::Token) {
    if (!parsed.ok()) return std::move(parsed).error();
    node.add(std::move(parsed).value(), role);
    return success();
}
// The same for an `opt_` rule: nothing is added when it produced no node.
inline Status add_opt(Node& node, Result<NodeBox> parsed) {
    if (!parsed.ok()) return std::move(parsed).error();
    if (NodeBox child = std::move(parsed).value()) node.add(std::move(child));
    return success();
}
// The same steps for a rule that reads only the stream, called here: the rule's
// result is then made and dropped in this one function rather than in each caller.
//   VX_CHECK(add(*param, input, parse_type));
Status add(Node& node, ParseStream& input, Result<NodeBox> (*rule)(ParseStream&));
Status add(Node& node, ParseStream& input, Result<TokenTree> (*rule)(ParseStream&),
           TokenRole role = TokenRole::Token);
Status add_opt(Node& node, ParseStream& input, Result<NodeBox> (*rule)(ParseStream&));
// Fails unless every token of the stream was read: "unexpected token, expected `)`"
// (`}`, `]` by the group's delimiter; "unexpected token" at the top level) at the first
// token left. Grammar rules that read a group's contents call it when they are done.
Status expect_end(const ParseStream& input);
// "expected <what>, found `=`" (keyword `fn`, ...) at the next token, or the end-of-input
// form "unexpected end of input, expected <what>".
SyntaxError expected_found(const ParseStream& input, StringView what);
// The next token for such messages: "`x`", "keyword `fn`", "reserved identifier `_`",
// "`->`" (the longest operator), "`'a`", "`(`", "invisible group"; empty at the end.
String describe_next_token(const ParseStream& input);

// group := delim ( item (`,` item)* `,`? )? delim
// A node of `kind` standing for the group, holding the items and their commas; a
// missing comma fails as tokens left in the group.
template <class ItemParser>
Result<NodeBox> parse_separated_group(ParseStream& input, Delimiter delimiter, NodeKind kind, ItemParser&& parse_item) {
    VX_TRY(ParsedGroup&& group, input.parse_group(delimiter));
    NodeBox node = make_group_node(kind, group.tree);
    ParseStream& contents = group.contents;
    while (!contents.is_empty()) {
        VX_CHECK(add(*node, parse_item(contents)));
        if (contents.is_empty()) break;
        if (!contents.peek_punct(",")) return expect_end(contents).error();
        node->add(contents.bump());
    }
    return node;
}

// invisible-group := None-delimited group holding exactly one `parse_inner` fragment
// The nonterminal rule for macro fragments: the next tree (an invisible group) is
// read as a node of `kind` (GroupType, GroupPat, GroupExpr ...) standing for the group,
// whose one child is what `parse_inner` reads from the contents; tokens left in the
// group fail ("unexpected token"). The caller checks that the group is next.
template <class InnerParser>
Result<NodeBox> parse_invisible_group(ParseStream& input, NodeKind kind, InnerParser&& parse_inner) {
    TokenTree tree = input.bump();
    ParseStream contents = input.nested(tree);
    VX_TRY(NodeBox&& inner, parse_inner(contents));
    VX_CHECK(expect_end(contents));
    NodeBox group = make_group_node(kind, tree);
    group->add(std::move(inner));
    return group;
}

// Whether the next tree is an invisible group whose contents `parse_inner` reads whole
// (tried on a fork; nothing is consumed).
template <class InnerParser>
bool peek_invisible_group_holding(const ParseStream& input, InnerParser&& parse_inner) {
    if (!input.peek_group(Delimiter::None)) return false;
    ParseStream contents = input.fork().nested(input.peek_tree());
    auto parsed = parse_inner(contents);
    return parsed.ok() && contents.is_empty();
}

// Keeps the nesting count of a recursive parse; fails past the bound. A guard at the
// token where the innermost counted level began (one rule handing its token to
// another: an expression to its operand, a pattern to its alternatives) adds no level.
class NestingGuard {
public:
    explicit NestingGuard(ParseStream& input)
        : input_(input), outer_(input.nesting_mark()), counts_(!same_mark(outer_, input.mark_here())),
          status_(counts_ ? input.enter_nesting() : success()) {
        if (counts_ && status_.ok()) input_.set_nesting_mark(input_.mark_here());
    }
    ~NestingGuard() {
        if (counts_ && status_.ok()) {
            input_.leave_nesting();
            input_.set_nesting_mark(outer_);
        }
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool exceeded() const { return !status_.ok(); }
    SyntaxError error() const { return status_.error(); }

private:
    static bool same_mark(ParseStream::NestingMark a, ParseStream::NestingMark b) {
        return a.buffer == b.buffer && a.position == b.position;
    }
    ParseStream& input_;
    ParseStream::NestingMark outer_;
    bool counts_;
    Status status_;
};

}  // namespace vexil
