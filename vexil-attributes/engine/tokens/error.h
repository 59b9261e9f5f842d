// Syntax errors as values, and the result type every parser returns.
#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tokens/span.h"

namespace vexil {

struct ErrorMessage {
    Span start;
    Span end;
    std::string text;
};

// One or more messages, each with a start and an end span. Never empty: every way
// to make one takes a message, and `combine` only adds.
class SyntaxError {
public:
    SyntaxError(Span span, std::string text) { messages_.push_back({span, span, std::move(text)}); }
    SyntaxError(Span start, Span end, std::string text) { messages_.push_back({start, end, std::move(text)}); }

    const std::string& first_text() const { return messages_.front().text; }
    Span first_span() const { return messages_.front().start; }
    const std::vector<ErrorMessage>& messages() const { return messages_; }

    // Appends the messages of `other` after this error's own.
    void combine(SyntaxError other) {
        for (ErrorMessage& m : other.messages_) messages_.push_back(std::move(m));
    }

private:
    std::vector<ErrorMessage> messages_;
};

// Either a value or a syntax error. Never throws.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(SyntaxError error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(state_); }
    const T& value() const& { assert(ok()); return std::get<0>(state_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }

    SyntaxError& error() & { assert(!ok()); return std::get<1>(state_); }
    const SyntaxError& error() const& { assert(!ok()); return std::get<1>(state_); }
    SyntaxError&& error() && { assert(!ok()); return std::get<1>(std::move(state_)); }

private:
    std::variant<T, SyntaxError> state_;
};

struct Unit {};
using Status = Result<Unit>;
inline Status success() { return Unit{}; }

// Propagates a failed Result from the enclosing function:
//   VX_TRY(auto ty, parse_type(input));
#define VX_CONCAT_INNER(a, b) a##b
#define VX_CONCAT(a, b) VX_CONCAT_INNER(a, b)
#define VX_TRY_IMPL(tmp, decl, expr)          \
    auto tmp = (expr);                        \
    if (!tmp.ok()) return std::move(tmp).error(); \
    decl = std::move(tmp).value()
#define VX_TRY(decl, expr) VX_TRY_IMPL(VX_CONCAT(vx_try_, __LINE__), decl, expr)
// For a Result whose value is not needed.
#define VX_CHECK(expr)                                            \
    do {                                                          \
        auto vx_check_ = (expr);                                  \
        if (!vx_check_.ok()) return std::move(vx_check_).error(); \
    } while (0)

}  // namespace vexil
