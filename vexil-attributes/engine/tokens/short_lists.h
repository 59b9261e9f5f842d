// Sorting and searching for the engine's lists (one function's parameters, a
// template's token ranges) without <algorithm>, whose ranges machinery every unity
// unit would otherwise parse.
#pragma once

#include <cstddef>

#include "tokens/pod_vector.h"

namespace vexil {

// Sorts [first, last) by `before`, keeping equal elements in order: an insertion
// sort, quadratic in the worst case. For runs of a few elements; stable_sort for
// lists whose length the input decides.
template <class T, class Before>
void insertion_sort(T* first, T* last, Before before) {
    for (T* i = first + (first != last); i < last; ++i) {
        T item = *i;
        T* j = i;
        for (; j > first && before(item, j[-1]); --j) *j = j[-1];
        *j = item;
    }
}

// Sorts [first, last) by `before`, keeping equal elements in order, in O(n log n)
// comparisons whatever the order it is given: runs of 16 sorted by insertion, then
// merged pairwise through one scratch list (none for a list of one run).
template <class T, class Before>
void stable_sort(T* first, T* last, Before before) {
    constexpr size_t run = 16;
    size_t n = size_t(last - first);
    for (size_t at = 0; at < n; at += run) insertion_sort(first + at, first + (n - at < run ? n : at + run), before);
    if (n <= run) return;
    PodVector<T> scratch;
    scratch.resize(n, *first);
    T* from = first;
    T* to = scratch.data();
    for (size_t width = run; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            size_t mid = n - lo < width ? n : lo + width;
            size_t hi = n - mid < width ? n : mid + width;
            size_t a = lo, b = mid, out = lo;
            // The left element on ties: equal elements keep their order.
            while (a < mid && b < hi) to[out++] = before(from[b], from[a]) ? from[b++] : from[a++];
            while (a < mid) to[out++] = from[a++];
            while (b < hi) to[out++] = from[b++];
        }
        T* swap = from;
        from = to;
        to = swap;
    }
    if (from != first)
        for (size_t i = 0; i < n; ++i) first[i] = from[i];
}

// The index of the first of the `size` sorted elements at `data` that is not
// `before` the key: `is_before(element)` says whether an element is.
template <class T, class IsBefore>
size_t lower_bound_index(const T* data, size_t size, IsBefore is_before) {
    size_t lo = 0, hi = size;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (is_before(data[mid])) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

}  // namespace vexil
