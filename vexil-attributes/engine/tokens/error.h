// Syntax errors as values, and the result type every parser returns.
#pragma once

#include <cassert>
#include <new>
#include <type_traits>
#include <utility>

#include "tokens/object_vector.h"
#include "tokens/span.h"
#include "tokens/text.h"

namespace vexil {

struct ErrorMessage {
    Span start;
    Span end;
    String text;
};

// One or more messages, each with a start and an end span. Never empty: every way
// to make one takes a message, and `combine` only adds. One pointer wide, its
// messages out of line: every parser returns errors through Result, and moving and
// destroying one pointer keeps each of those return paths small.
class SyntaxError {
public:
    SyntaxError(Span span, String text);
    SyntaxError(Span span, const char* text);
    SyntaxError(Span start, Span end, String text);
    SyntaxError(SyntaxError&& other) noexcept : messages_(other.messages_) { other.messages_ = nullptr; }
    SyntaxError(const SyntaxError& other);
    // Takes its argument by value, so it never aliases this.
    SyntaxError& operator=(SyntaxError other) noexcept {
        std::swap(messages_, other.messages_);
        return *this;
    }
    ~SyntaxError() {
        if (messages_) free_messages(messages_);
    }

    const String& first_text() const { return messages().front().text; }
    Span first_span() const { return messages().front().start; }
    // Empty only for a moved-from error.
    const ObjectVector<ErrorMessage>& messages() const { return messages_ ? *messages_ : no_messages(); }

    // Appends the messages of `other` after this error's own.
    void combine(SyntaxError other);

private:
    template <class T>
    friend class Result;
    // No message: the error slot of a Result that succeeded, never seen outside one.
    SyntaxError() noexcept : messages_(nullptr) {}
    bool empty() const { return messages_ == nullptr; }
    static void free_messages(ObjectVector<ErrorMessage>* messages) noexcept;
    static const ObjectVector<ErrorMessage>& no_messages() noexcept;
    ObjectVector<ErrorMessage>* messages_;
};

// The pieces of a message as one string, made here rather than as a chain of string
// temporaries at each of the many places that word an error.
String concat(StringView a, StringView b, StringView c = {}, StringView d = {});

// Either a value or a syntax error. Never throws. A tagged union rather than a
// std::variant: every parser returns one, and a variant's machinery instantiated for
// each value type was a large share of the engine's compile time.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : ok_(true) { ::new (&value_) T(std::move(value)); }
    Result(SyntaxError&& error) : ok_(false) { ::new (&error_) SyntaxError(std::move(error)); }
    Result(Result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : ok_(other.ok_) {
        if (ok_) ::new (&value_) T(std::move(other.value_));
        else ::new (&error_) SyntaxError(std::move(other.error_));
    }
    Result(const Result& other)
        requires std::is_copy_constructible_v<T>
        : ok_(other.ok_) {
        if (ok_) ::new (&value_) T(other.value_);
        else ::new (&error_) SyntaxError(other.error_);
    }
    // Takes its argument by value, so it never aliases this.
    Result& operator=(Result other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        destroy();
        ok_ = other.ok_;
        if (ok_) ::new (&value_) T(std::move(other.value_));
        else ::new (&error_) SyntaxError(std::move(other.error_));
        return *this;
    }
    ~Result() { destroy(); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return value_; }
    const T& value() const& { assert(ok()); return value_; }
    T&& value() && { assert(ok()); return std::move(value_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }

    SyntaxError& error() & { assert(!ok()); return error_; }
    const SyntaxError& error() const& { assert(!ok()); return error_; }
    SyntaxError&& error() && { assert(!ok()); return std::move(error_); }

private:
    void destroy() {
        if (ok_) value_.~T();
        else error_.~SyntaxError();
    }

    union {
        T value_;
        SyntaxError error_;
    };
    bool ok_;
};

struct Unit {};

// The result of a step that gives no value: the error slot alone, empty on success.
// Without a tag to test and a value to destroy, each of the grammar's many
// `VX_CHECK`s compiles to a pointer test and, on failure, a pointer copy.
template <>
class [[nodiscard]] Result<Unit> {
public:
    Result(Unit) noexcept {}
    Result(SyntaxError&& error) noexcept : error_(std::move(error)) {}
    Result(Result&& other) noexcept = default;
    Result(const Result& other) {
        if (!other.ok()) error_ = other.error_;
    }
    Result& operator=(Result other) noexcept {
        std::swap(error_.messages_, other.error_.messages_);
        return *this;
    }

    bool ok() const { return error_.empty(); }
    explicit operator bool() const { return ok(); }
    Unit value() const { return Unit{}; }

    // Empty (no message) on success.
    SyntaxError& error() & { return error_; }
    const SyntaxError& error() const& { return error_; }
    SyntaxError&& error() && { return std::move(error_); }

private:
    SyntaxError error_;
};
using Status = Result<Unit>;
inline Status success() { return Unit{}; }

// Propagates a failed Result from the enclosing function:
//   VX_TRY(auto ty, parse_type(input));
// Declared as an rvalue reference, the name refers to the value where the Result
// (a local of the enclosing scope) holds it, with no move and no second object to
// destroy on the way out:
//   VX_TRY(NodeBox&& ty, parse_type(input));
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
