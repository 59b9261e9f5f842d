// Sorting and searching for the engine's short lists (one function's parameters, a
// template's token ranges) without <algorithm>, whose ranges machinery every unity
// unit would otherwise parse.
#pragma once

#include <cstddef>

namespace vexil {

// Sorts [first, last) by `before`, keeping equal elements in order: an insertion
// sort, for lists that are short or nearly sorted.
template <class T, class Before>
void insertion_sort(T* first, T* last, Before before) {
    for (T* i = first + (first != last); i < last; ++i) {
        T item = *i;
        T* j = i;
        for (; j > first && before(item, j[-1]); --j) *j = j[-1];
        *j = item;
    }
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
