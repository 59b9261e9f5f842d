// A read-only view of consecutive elements: a pointer and a count. Stands where
// std::span stood (<span> was a noticeable share of each unit's compile); named
// Slice because a span here is a source location.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <type_traits>

namespace vexil {

template <class T>
class Slice {
public:
    constexpr Slice() noexcept = default;
    constexpr Slice(const T* data, size_t size) noexcept : data_(data), size_(size) {}
    constexpr Slice(std::initializer_list<T> items) noexcept : data_(items.begin()), size_(items.size()) {}
    // Any contiguous list of T: one with `data()` (PodVector, a std::vector of the
    // tests) or whose `begin()` is a pointer (ObjectVector).
    template <class List>
        requires(!std::is_same_v<List, Slice> && requires(const List& list) {
            list.size();
            requires std::is_convertible_v<decltype(list.data()), const T*>;
        })
    constexpr Slice(const List& list) noexcept : data_(list.data()), size_(list.size()) {}
    template <class List>
        requires(!std::is_same_v<List, Slice> && !requires(const List& list) { list.data(); } &&
                 requires(const List& list) {
                     list.size();
                     requires std::is_convertible_v<decltype(list.begin()), const T*>;
                 })
    constexpr Slice(const List& list) noexcept : data_(list.begin()), size_(list.size()) {}
    template <size_t N>
    constexpr Slice(const T (&items)[N]) noexcept : data_(items), size_(N) {}

    constexpr size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr const T* data() const { return data_; }
    constexpr const T* begin() const { return data_; }
    constexpr const T* end() const { return data_ + size_; }
    constexpr const T& operator[](size_t i) const { return data_[i]; }

private:
    const T* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace vexil
