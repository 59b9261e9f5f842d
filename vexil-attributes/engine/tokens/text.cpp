#include "tokens/text.h"

namespace vexil {

namespace text_detail {

void throw_out_of_range(const char* what) { throw OutOfRange(what); }

}  // namespace text_detail

size_t StringView::find(StringView needle, size_t pos) const {
    if (pos > size_ || needle.size_ > size_ - pos) return npos;
    if (needle.size_ == 0) return pos;
    size_t last = size_ - needle.size_;
    for (size_t i = find(needle.data_[0], pos); i != npos && i <= last; i = find(needle.data_[0], i + 1))
        if (std::memcmp(data_ + i, needle.data_, needle.size_) == 0) return i;
    return npos;
}

size_t StringView::find_first_of(StringView chars, size_t pos) const {
    for (size_t i = pos; i < size_; ++i)
        if (chars.find(data_[i]) != npos) return i;
    return npos;
}

// The most characters a String holds: its NUL and a doubled capacity stay countable.
static constexpr size_t MAX_STRING_SIZE = size_t(-1) / 4;

// The capacity for `needed` (at most MAX_STRING_SIZE) characters: at least double the
// old one, and never past the most a String holds.
static size_t grown_capacity(size_t old_capacity, size_t needed) {
    size_t twice = old_capacity < MAX_STRING_SIZE / 2 ? 2 * old_capacity : MAX_STRING_SIZE;
    return needed > twice ? needed : twice;
}

void String::grow(size_t n) {
    if (n > MAX_STRING_SIZE) throw std::bad_alloc();
    size_t fresh_capacity = grown_capacity(capacity(), n);
    char* fresh = static_cast<char*>(::operator new(fresh_capacity + 1));
    std::memcpy(fresh, data_, size_ + 1);
    release();
    data_ = fresh;
    capacity_ = fresh_capacity;
}

String& String::append_growing(StringView text) {
    size_t n = text.size();
    if (n > MAX_STRING_SIZE - size_) throw std::bad_alloc();
    // The old text is released only after the copy: `text` may lie in it.
    size_t fresh_capacity = grown_capacity(capacity(), size_ + n);
    char* fresh = static_cast<char*>(::operator new(fresh_capacity + 1));
    std::memcpy(fresh, data_, size_);
    std::memcpy(fresh + size_, text.data(), n);
    release();
    data_ = fresh;
    capacity_ = fresh_capacity;
    set_size(size_ + n);
    return *this;
}

String& String::append(size_t count, char c) {
    if (count > MAX_STRING_SIZE - size_) throw std::bad_alloc();
    reserve(size_ + count);
    std::memset(data_ + size_, c, count);
    set_size(size_ + count);
    return *this;
}

String& String::assign(StringView text) {
    size_t n = text.size();
    if (n <= capacity()) {
        // memmove: `text` may lie in this string.
        if (n > 0) std::memmove(data_, text.data(), n);
        set_size(n);
        return *this;
    }
    String fresh(text);
    release();
    take(fresh);
    return *this;
}

String decimal_of(unsigned long long magnitude, bool negative) {
    char digits[24];
    char* p = digits + sizeof digits;
    do {
        *--p = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = '-';
    return String(p, size_t(digits + sizeof digits - p));
}

}  // namespace vexil
