// A growable array of objects that own resources (token handles, nodes, strings), for
// the engine's records and lists. std::vector's machinery is instantiated once per
// element type, and each instantiation cost the engine's compile about three times
// what this one does: these lists only grow at the end, are walked, and are moved or
// copied whole.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace vexil {

template <class T>
class ObjectVector {
public:
    ObjectVector() = default;
    ObjectVector(ObjectVector&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)),
          capacity_(std::exchange(o.capacity_, 0)) {}
    // Delegates first, so that the destructor releases what a failed copy made.
    ObjectVector(const ObjectVector& o) : ObjectVector() {
        reserve(o.size_);
        for (const T& item : o) emplace_back(item);
    }
    // Takes its argument by value, so it never aliases this.
    ObjectVector& operator=(ObjectVector o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
        return *this;
    }
    ~ObjectVector() {
        clear();
        ::operator delete(data_);
    }

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& front() { return data_[0]; }
    const T& front() const { return data_[0]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    // The new element is made before the array grows: an argument may refer to an
    // element of this list.
    template <class... Args>
    T& emplace_back(Args&&... args) {
        T item(std::forward<Args>(args)...);
        if (size_ == capacity_) reallocate(capacity_ ? 2 * capacity_ : 4);
        ::new (static_cast<void*>(data_ + size_)) T(std::move(item));
        return data_[size_++];
    }
    void push_back(T&& item) { emplace_back(std::move(item)); }
    void push_back(const T& item) { emplace_back(item); }
    void pop_back() { data_[--size_].~T(); }
    void clear() {
        while (size_ > 0) pop_back();
    }
    void reserve(size_t n) {
        if (n > capacity_) reallocate(n);
    }

private:
    // Elements move into the new array; their moves do not throw.
    void reallocate(size_t capacity) {
        static_assert(std::is_nothrow_move_constructible_v<T>);
        if (capacity > size_t(-1) / sizeof(T)) throw std::bad_alloc();
        T* data = static_cast<T*>(::operator new(capacity * sizeof(T)));
        for (size_t i = 0; i < size_; ++i) {
            ::new (static_cast<void*>(data + i)) T(std::move(data_[i]));
            data_[i].~T();
        }
        ::operator delete(data_);
        data_ = data;
        capacity_ = capacity;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace vexil
