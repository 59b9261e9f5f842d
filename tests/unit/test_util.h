// The one way tests lex Rust text: a Source keeps the span table, so that positions
// read back as `line:col` or `text@column`; `canonical` gives the token text of
// expected Rust the way outputs print.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/parse.h"
#include "syntax/tree_check.h"
#include "tokens/edition.h"
#include "tokens/lexer.h"
#include "tokens/span.h"

namespace vexil::test {

// An engine optional (PodOptional, ObjectOptional) as a std::optional, which tests
// compare with expected values and print.
template <class Optional>
auto as_std_optional(const Optional& value) -> std::optional<std::decay_t<decltype(*value)>> {
    if (!value) return std::nullopt;
    return *value;
}

// Whether the span table is installed while the Source lives, so that node spans
// join (the syntax tests), or not (a joined span would stand for a whole range).
enum class Joining : bool { Off, On };

// Rust text lexed with real spans. The call site is span 0, outside every text.
// More texts can be lexed into the same table (`add`), e.g. arguments beside an item.
class Source {
public:
    explicit Source(std::string_view text, Joining joining = Joining::On, std::string_view file = "test.rs")
        : spans_(std::make_unique<SpanTable>()) {
        if (joining == Joining::On) scope_ = std::make_unique<SpanTableScope>(spans_.get());
        Result<TokenStream> r = add(text, file);
        first_file_ = uint32_t(texts_.size() - 1);
        ok = r.ok();
        if (ok)
            tokens = std::move(r).value();
        else
            lex_error = std::string(r.error().first_text());
    }

    // Lexes `text` as a file of its own into the same table.
    Result<TokenStream> add(std::string_view text, std::string_view file) {
        uint32_t id = spans_->add_file(String(file));
        if (texts_.size() <= id) texts_.resize(id + 1);
        texts_[id] = std::make_unique<std::string>(text);
        return lex(*texts_[id], id, *spans_);
    }

    // `line:col` of a span's start, or `call-site`.
    std::string where(Span span) const {
        if (span.is_call_site()) return "call-site";
        const SourceLocation* at = spans_->location(span);
        if (!at) return "foreign-span";
        return std::to_string(at->line) + ":" + std::to_string(at->column);
    }
    // `text@column` of the source under a span (1-based column), or `call-site`.
    std::string at(Span span) const {
        if (span.is_call_site()) return "call-site";
        const SourceLocation* loc = spans_->location(span);
        if (!loc) return "foreign-span";
        return text_of(span) + "@" + std::to_string(loc->column);
    }
    // The column alone, or `call-site`.
    std::string column(Span span) const {
        if (span.is_call_site()) return "call-site";
        const SourceLocation* loc = spans_->location(span);
        return loc ? std::to_string(loc->column) : "foreign-span";
    }
    // The source text under a span.
    std::string text_of(Span span) const {
        const SourceLocation* loc = spans_->location(span);
        if (!loc || loc->file >= texts_.size() || !texts_[loc->file]) return std::string();
        return texts_[loc->file]->substr(loc->lo, loc->hi - loc->lo);
    }
    // The first text, as given.
    const std::string& text() const { return *texts_[first_file_]; }
    SpanTable& spans() const { return *spans_; }

    TokenStream tokens;
    bool ok = false;
    std::string lex_error;

private:
    std::unique_ptr<SpanTable> spans_;
    std::unique_ptr<SpanTableScope> scope_;
    std::vector<std::unique_ptr<std::string>> texts_;  // by file index
    uint32_t first_file_ = 0;
};

// What the tree checker finds in a tree, one "message @ position" a line, the position
// given by `where(span)`; empty when every node has the children its kind declares.
template <class Where>
std::string shape_failures(const Node& tree, Where&& where) {
    Result<Unit> shapes = check_tree(tree);
    std::string out;
    if (!shapes.ok())
        for (const ErrorMessage& m : shapes.error().messages()) out += std::string(m.text) + " @ " + where(m.start) + "\n";
    return out;
}

// Each node of a parsed tree has the children node_kinds.def declares for its kind.
inline void expect_declared_shapes(const Source& src, const Node& tree) {
    EXPECT_EQ(shape_failures(tree, [&](Span span) { return src.where(span); }), "") << src.text();
}

// A parse of the whole stream by `parse` (a `Result<NodeBox>(ParseStream&)` callable).
// The tree it gives must have the declared shapes.
template <class F>
Result<NodeBox> parse_all(const Source& src, F&& parse) {
    Result<NodeBox> r = parse_whole<NodeBox>(src.tokens, Span::call_site(), std::forward<F>(parse));
    if (r.ok() && r.value()) expect_declared_shapes(src, *r.value());
    return r;
}

// The message and `line:col` of a failed parse, as one string "message @ line:col".
inline std::string failure(const Source& src, const Result<NodeBox>& r) {
    if (r.ok()) return "parsed";
    return std::string(r.error().first_text()) + " @ " + src.where(r.error().first_span());
}

// Expected Rust (balanced), lexed and printed the way outputs are.
inline std::string canonical(std::string_view rust) {
    SpanTable spans;
    Result<TokenStream> t = lex(rust, "expected.rs", spans);
    EXPECT_TRUE(t.ok()) << rust;
    return t.ok() ? std::string(to_string(t.value())) : std::string();
}

// Runs `work` on a thread with a stack for the deepest input the nesting limit admits,
// as the entry does for deep input, with this thread's span table and edition: the
// tests that call the grammar directly on such input need it (a test thread's stack
// holds a few thousand levels, fewer under the sanitizers).
inline void on_deep_stack(const std::function<void()>& work) {
    struct Job {
        const std::function<void()>* work;
        SpanTable* spans;
        Edition edition;
    } job{&work, SpanTableScope::current(), current_edition()};
    auto run = [](void* p) -> void* {
        auto& j = *static_cast<Job*>(p);
        SpanTableScope spans(j.spans);
        EditionScope edition(j.edition);
        (*j.work)();
        return nullptr;
    };
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, size_t(256) << 20), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &job), 0);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

}  // namespace vexil::test
