// The engine's text types: StringView, a non-owning {pointer, size}, and String, an
// owning string with a small inline buffer, and a decimal formatter.
//
// <string> and <string_view> were the largest share of the standard headers every
// unity unit of the plug-in parsed; these provide only what the engine uses. A
// StringView converts implicitly from any type with `data()` and `size()` (a
// std::string or std::string_view of the tool and the tests), and a String converts
// explicitly to any string type constructible from (pointer, size), so neither side
// needs the other's header.
//
// Faults are exceptions, as the standard types throw: an out-of-range position
// throws OutOfRange and a size that cannot be allocated throws std::bad_alloc. The
// bridge turns both into a compile error.
#pragma once

#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>

namespace vexil {

// A position past the end of a text. Only a fault of the engine throws it.
class OutOfRange : public std::exception {
public:
    explicit OutOfRange(const char* what) noexcept : what_(what) {}
    const char* what() const noexcept override { return what_; }

private:
    const char* what_;
};

class String;

namespace text_detail {

// Out of line: the throw's machinery stays out of every caller.
[[noreturn]] void throw_out_of_range(const char* what);

constexpr size_t length_of(const char* s) {
    if (std::is_constant_evaluated()) {
        size_t n = 0;
        while (s[n] != '\0') ++n;
        return n;
    }
    return std::strlen(s);
}

// Types with `data()` giving a char pointer and `size()` giving a size.
template <class S>
concept CharSequence = requires(const S& s) {
    s.data();
    s.size();
    requires std::is_convertible_v<decltype(s.data()), const char*>;
    requires std::is_convertible_v<decltype(s.size()), size_t>;
};

}  // namespace text_detail

class StringView {
public:
    static constexpr size_t npos = size_t(-1);

    constexpr StringView() noexcept = default;
    constexpr StringView(const char* text) : data_(text), size_(text_detail::length_of(text)) {}
    constexpr StringView(const char* data, size_t size) noexcept : data_(data), size_(size) {}
    template <class S>
        requires(!std::is_same_v<S, StringView> && text_detail::CharSequence<S>)
    constexpr StringView(const S& text) noexcept : data_(text.data()), size_(size_t(text.size())) {}
    StringView(std::nullptr_t) = delete;

    // The same text as another view or string type (std::string_view, std::string in
    // the tool and the tests).
    template <class T>
        requires(!std::is_same_v<T, StringView> && !std::is_same_v<T, String> &&
                 std::is_constructible_v<T, const char*, size_t>)
    explicit operator T() const {
        return T(data_, size_);
    }

    constexpr size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr const char* data() const { return data_; }
    constexpr const char* begin() const { return data_; }
    constexpr const char* end() const { return data_ + size_; }
    constexpr char operator[](size_t i) const { return data_[i]; }
    constexpr char front() const { return data_[0]; }
    constexpr char back() const { return data_[size_ - 1]; }

    // The text from `pos`, at most `count` characters; `pos` past the end throws.
    constexpr StringView substr(size_t pos, size_t count = npos) const {
        if (pos > size_) text_detail::throw_out_of_range("StringView::substr: position past the end");
        size_t rest = size_ - pos;
        return StringView(data_ + pos, count < rest ? count : rest);
    }
    constexpr void remove_prefix(size_t n) {
        data_ += n;
        size_ -= n;
    }

    size_t find(char c, size_t pos = 0) const {
        if (pos >= size_) return npos;
        const void* at = std::memchr(data_ + pos, c, size_ - pos);
        return at ? size_t(static_cast<const char*>(at) - data_) : npos;
    }
    size_t find(StringView needle, size_t pos = 0) const;
    // The first position from `pos` holding one of `chars`.
    size_t find_first_of(StringView chars, size_t pos = 0) const;

    constexpr bool starts_with(StringView prefix) const {
        return prefix.size_ <= size_ && StringView(data_, prefix.size_) == prefix;
    }
    constexpr bool starts_with(char c) const { return size_ > 0 && data_[0] == c; }
    constexpr bool ends_with(StringView suffix) const {
        return suffix.size_ <= size_ && StringView(data_ + size_ - suffix.size_, suffix.size_) == suffix;
    }
    constexpr bool ends_with(char c) const { return size_ > 0 && data_[size_ - 1] == c; }
    bool contains(StringView needle) const { return find(needle) != npos; }
    bool contains(char c) const { return find(c) != npos; }

    // Hidden friends, found for two views; the namespace-scope forms below take the
    // other pairs (a String, a literal).
    friend constexpr bool operator==(StringView a, StringView b) { return equal(a, b); }
    friend constexpr bool operator<(StringView a, StringView b) { return compare(a, b) < 0; }

    static constexpr bool equal(StringView a, StringView b) {
        if (a.size_ != b.size_) return false;
        if (std::is_constant_evaluated()) {
            for (size_t i = 0; i < a.size_; ++i)
                if (a.data_[i] != b.data_[i]) return false;
            return true;
        }
        return a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0;
    }
    // Negative, zero or positive as `a` sorts before, with or after `b` (bytes as
    // unsigned, then length).
    static constexpr int compare(StringView a, StringView b) {
        size_t n = a.size_ < b.size_ ? a.size_ : b.size_;
        for (size_t i = 0; i < n; ++i) {
            unsigned char x = static_cast<unsigned char>(a.data_[i]), y = static_cast<unsigned char>(b.data_[i]);
            if (x != y) return x < y ? -1 : 1;
        }
        return a.size_ == b.size_ ? 0 : a.size_ < b.size_ ? -1 : 1;
    }

private:
    const char* data_ = nullptr;
    size_t size_ = 0;
};

// Comparisons of anything that reads as text (String, StringView, a literal, a
// std::string) with a String or a view, which the hidden friends above do not cover.
template <class A, class B>
    requires(std::is_convertible_v<const A&, StringView> && std::is_convertible_v<const B&, StringView> &&
             (std::is_same_v<A, String> || std::is_same_v<B, String> || std::is_same_v<A, StringView> ||
              std::is_same_v<B, StringView>) &&
             !(std::is_same_v<A, StringView> && std::is_same_v<B, StringView>))
constexpr bool operator==(const A& a, const B& b) {
    return StringView::equal(StringView(a), StringView(b));
}
template <class A, class B>
    requires(std::is_convertible_v<const A&, StringView> && std::is_convertible_v<const B&, StringView> &&
             (std::is_same_v<A, String> || std::is_same_v<B, String> || std::is_same_v<A, StringView> ||
              std::is_same_v<B, StringView>) &&
             !(std::is_same_v<A, StringView> && std::is_same_v<B, StringView>))
constexpr bool operator<(const A& a, const B& b) {
    return StringView::compare(StringView(a), StringView(b)) < 0;
}

// Writes the text to an output stream (the tool's and the tests' std::ostream); a
// template, so that this header needs no stream header.
template <class Stream, class Text>
    requires((std::is_same_v<Text, StringView> || std::is_same_v<Text, String>) &&
             requires(Stream& out, const char* data, long size) { out.write(data, size); })
Stream& operator<<(Stream& out, const Text& text) {
    out.write(text.data(), static_cast<long>(text.size()));
    return out;
}

// An owning string, always followed by a NUL. Up to `INLINE_CAPACITY` characters live
// inside the object: tokens and identifiers are short.
class String {
public:
    static constexpr size_t npos = StringView::npos;
    static constexpr size_t INLINE_CAPACITY = 15;

    String() noexcept : data_(local_), size_(0) { local_[0] = '\0'; }
    String(const char* text) : String(StringView(text)) {}
    String(const char* data, size_t size) : String(StringView(data, size)) {}
    explicit String(StringView text) : String() { append(text); }
    String(size_t count, char c) : String() { append(count, c); }
    String(std::nullptr_t) = delete;
    String(const String& other) : String() { append(StringView(other)); }
    String(String&& other) noexcept : String() { take(other); }
    String& operator=(const String& other) { return assign(StringView(other)); }
    String& operator=(String&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    String& operator=(StringView text) { return assign(text); }
    String& operator=(const char* text) { return assign(StringView(text)); }
    ~String() { release(); }

    // A copy as another string type (std::string in the tool and the tests).
    template <class T>
        requires(!std::is_same_v<T, StringView> && !std::is_same_v<T, String> &&
                 std::is_constructible_v<T, const char*, size_t>)
    explicit operator T() const {
        return T(data_, size_);
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return is_local() ? INLINE_CAPACITY : capacity_; }
    const char* data() const { return data_; }
    char* data() { return data_; }
    const char* c_str() const { return data_; }
    char* begin() { return data_; }
    char* end() { return data_ + size_; }
    const char* begin() const { return data_; }
    const char* end() const { return data_ + size_; }
    char& operator[](size_t i) { return data_[i]; }
    char operator[](size_t i) const { return data_[i]; }
    char& front() { return data_[0]; }
    char front() const { return data_[0]; }
    char& back() { return data_[size_ - 1]; }
    char back() const { return data_[size_ - 1]; }

    // `text` may lie in this string.
    String& append(StringView text) {
        size_t n = text.size();
        if (n > capacity() - size_) return append_growing(text);
        if (n > 0) std::memcpy(data_ + size_, text.data(), n);
        set_size(size_ + n);
        return *this;
    }
    String& append(const char* data, size_t size) { return append(StringView(data, size)); }
    String& append(size_t count, char c);
    void push_back(char c) {
        if (size_ == capacity()) grow(size_ + 1);
        data_[size_] = c;
        set_size(size_ + 1);
    }
    String& operator+=(StringView text) { return append(text); }
    String& operator+=(const char* text) { return append(StringView(text)); }
    String& operator+=(const String& text) { return append(StringView(text)); }
    String& operator+=(char c) {
        push_back(c);
        return *this;
    }
    void pop_back() { set_size(size_ - 1); }
    void clear() { set_size(0); }
    void reserve(size_t n) {
        if (n > capacity()) grow(n);
    }
    // Grows (with copies of `fill`) or shrinks to `n` characters.
    void resize(size_t n, char fill = '\0') {
        if (n > size_) append(n - size_, fill);
        else set_size(n);
    }

    String substr(size_t pos, size_t count = npos) const { return String(StringView(*this).substr(pos, count)); }
    size_t find(char c, size_t pos = 0) const { return StringView(*this).find(c, pos); }
    size_t find(StringView needle, size_t pos = 0) const { return StringView(*this).find(needle, pos); }
    bool starts_with(StringView prefix) const { return StringView(*this).starts_with(prefix); }
    bool ends_with(StringView suffix) const { return StringView(*this).ends_with(suffix); }
    bool contains(StringView needle) const { return StringView(*this).contains(needle); }
    bool contains(char c) const { return StringView(*this).contains(c); }

private:
    bool is_local() const { return data_ == local_; }
    void set_size(size_t n) {
        size_ = n;
        data_[n] = '\0';
    }
    // Room for `n` characters, keeping the text; grows at least geometrically.
    void grow(size_t n);
    String& append_growing(StringView text);
    String& assign(StringView text);
    void release() noexcept {
        if (!is_local()) ::operator delete(data_);
    }
    // Takes `other`'s text, leaving it empty; this holds nothing.
    void take(String& other) noexcept {
        if (other.is_local()) {
            std::memcpy(local_, other.local_, sizeof local_);
            data_ = local_;
        } else {
            data_ = other.data_;
            capacity_ = other.capacity_;
        }
        size_ = other.size_;
        other.data_ = other.local_;
        other.size_ = 0;
        other.local_[0] = '\0';
    }

    char* data_;
    size_t size_;
    union {
        size_t capacity_;  // heap text: characters it can hold, its NUL aside
        char local_[INLINE_CAPACITY + 1];
    };
};

// Concatenation: a String on either side. The left String is taken by value, so a
// chain `a + b + c` appends to one string.
template <class B>
    requires std::is_convertible_v<const B&, StringView>
String operator+(String a, const B& b) {
    a.append(StringView(b));
    return a;
}
inline String operator+(String a, char c) {
    a.push_back(c);
    return a;
}
template <class A>
    requires(!std::is_same_v<A, String> && std::is_convertible_v<const A&, StringView>)
String operator+(const A& a, const String& b) {
    StringView left(a);
    String out;
    out.reserve(left.size() + b.size());
    out.append(left);
    out.append(StringView(b));
    return out;
}
inline String operator+(char c, const String& b) {
    String out(1, c);
    out.append(StringView(b));
    return out;
}

// `n` in decimal: `-` and digits, no leading zero.
String decimal_of(unsigned long long magnitude, bool negative);
template <class I>
    requires std::is_integral_v<I>
String decimal(I n) {
    if constexpr (std::is_signed_v<I>) {
        // The magnitude of the most negative value fits the unsigned type.
        unsigned long long magnitude = n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        return decimal_of(magnitude, n < 0);
    } else {
        return decimal_of(n, false);
    }
}

}  // namespace vexil
