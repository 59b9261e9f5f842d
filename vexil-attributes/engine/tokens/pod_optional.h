// An optional value of a trivially copyable type, for the engine's internal results.
// std::optional builds several layers of base classes per value type, a noticeable
// share of the engine's compile time; a flag and a value need none of them.
#pragma once

#include <type_traits>

namespace vexil {

template <class T>
class PodOptional {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    PodOptional() = default;  // empty: `return {};`
    PodOptional(const T& value) : value_(value), has_value_(true) {}

    explicit operator bool() const { return has_value_; }
    bool has_value() const { return has_value_; }
    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }
    T value_or(const T& fallback) const { return has_value_ ? value_ : fallback; }
    // A value equals only a non-empty optional holding it.
    friend bool operator==(const PodOptional& a, const T& b) { return a.has_value_ && a.value_ == b; }

private:
    T value_{};  // a default value while empty
    bool has_value_ = false;
};

}  // namespace vexil
