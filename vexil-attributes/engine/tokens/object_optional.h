// An optional value of a type that owns resources, for the engine's argument records
// and generator inputs. std::optional builds several layers of base classes per value
// type, about twice what this one costs the engine's compile; these need a flag, a
// value, and whole copies, moves and assignments.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

namespace vexil {

template <class T>
class ObjectOptional {
public:
    ObjectOptional() noexcept {}  // empty: `return {};`
    ObjectOptional(T&& value) noexcept : has_value_(true) {
        static_assert(std::is_nothrow_move_constructible_v<T>);
        ::new (static_cast<void*>(&value_)) T(std::move(value));
    }
    ObjectOptional(const T& value) : has_value_(true) { ::new (static_cast<void*>(&value_)) T(value); }
    ObjectOptional(ObjectOptional&& o) noexcept : has_value_(o.has_value_) {
        static_assert(std::is_nothrow_move_constructible_v<T>);
        if (has_value_) ::new (static_cast<void*>(&value_)) T(std::move(o.value_));
    }
    ObjectOptional(const ObjectOptional& o) : has_value_(o.has_value_) {
        if (has_value_) ::new (static_cast<void*>(&value_)) T(o.value_);
    }
    // Takes its argument by value, so it never aliases this.
    ObjectOptional& operator=(ObjectOptional o) noexcept {
        reset();
        if (o.has_value_) {
            ::new (static_cast<void*>(&value_)) T(std::move(o.value_));
            has_value_ = true;
        }
        return *this;
    }
    // Holds `value` from now on, moved in place: no optional is made to assign from.
    ObjectOptional& operator=(T&& value) noexcept {
        reset();
        ::new (static_cast<void*>(&value_)) T(std::move(value));
        has_value_ = true;
        return *this;
    }
    ~ObjectOptional() { reset(); }

    explicit operator bool() const { return has_value_; }
    bool has_value() const { return has_value_; }
    T& operator*() { return value_; }
    const T& operator*() const { return value_; }
    T* operator->() { return &value_; }
    const T* operator->() const { return &value_; }

    void reset() noexcept {
        if (has_value_) {
            value_.~T();
            has_value_ = false;
        }
    }

private:
    union {
        T value_;
    };
    bool has_value_ = false;
};

}  // namespace vexil
