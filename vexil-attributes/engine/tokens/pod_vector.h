// A growable array of trivially copyable values, for the engine's work stacks and
// scratch lists. std::vector's machinery is instantiated once per element type, and
// those instantiations were a large share of the engine's compile time; these lists
// need none of it: elements are copied with memcpy and never destroyed one by one.
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace vexil {

namespace pod_vector_detail {

// The block of a list grown to `capacity` elements of `element_size` bytes, holding
// the first `size` of `data`, which it releases. One copy for every element type.
inline void* grow(void* data, size_t size, size_t capacity, size_t element_size) {
    if (capacity > size_t(-1) / element_size) throw std::bad_alloc();
    void* fresh = ::operator new(capacity * element_size);
    if (size > 0) std::memcpy(fresh, data, size * element_size);
    ::operator delete(data);
    return fresh;
}

}  // namespace pod_vector_detail

template <class T>
class PodVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    PodVector() = default;
    PodVector(PodVector&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)),
          capacity_(std::exchange(o.capacity_, 0)) {}
    PodVector(const PodVector& o) {
        reserve(o.size_);
        if (o.size_ > 0) std::memcpy(static_cast<void*>(data_), static_cast<const void*>(o.data_), o.size_ * sizeof(T));
        size_ = o.size_;
    }
    // Takes its argument by value, so it never aliases this.
    PodVector& operator=(PodVector o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
        return *this;
    }
    ~PodVector() { ::operator delete(data_); }

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    // By value: the argument may be an element of this list, which growing moves.
    void push_back(T value) {
        if (size_ == capacity_) reallocate(capacity_ ? 2 * capacity_ : 8);
        ::new (static_cast<void*>(data_ + size_)) T(value);
        ++size_;
    }
    // Appends copies of [first, last), which may lie in this list.
    void append(const T* first, const T* last) {
        size_t n = size_t(last - first);
        if (n == 0) return;
        if (size_ + n > capacity_) {
            // The old elements are released only after the copy: `first` may point into them.
            size_t capacity = size_ + n > 2 * capacity_ ? size_ + n : 2 * capacity_;
            T* data = allocate(capacity);
            if (size_ > 0) std::memcpy(static_cast<void*>(data), static_cast<const void*>(data_), size_ * sizeof(T));
            std::memcpy(static_cast<void*>(data + size_), static_cast<const void*>(first), n * sizeof(T));
            ::operator delete(data_);
            data_ = data;
            capacity_ = capacity;
        } else {
            std::memcpy(static_cast<void*>(data_ + size_), static_cast<const void*>(first), n * sizeof(T));
        }
        size_ += n;
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    // Drops the elements from `n` on; `n` is at most the size.
    void truncate(size_t n) { size_ = n; }
    void reserve(size_t n) {
        if (n > capacity_) reallocate(n);
    }
    // Grows or shrinks to `n` elements; new ones are copies of `fill`.
    void resize(size_t n, T fill = T()) {
        reserve(n);
        for (size_t i = size_; i < n; ++i) ::new (static_cast<void*>(data_ + i)) T(fill);
        size_ = n;
    }

private:
    static T* allocate(size_t capacity) {
        if (capacity > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(::operator new(capacity * sizeof(T)));
    }
    void reallocate(size_t capacity) {
        data_ = static_cast<T*>(pod_vector_detail::grow(data_, size_, capacity, sizeof(T)));
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace vexil
