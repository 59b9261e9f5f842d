#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tokens/short_lists.h"

namespace vexil {
namespace {

// An element sorted by `key`; `order` is its place in the input, to check stability.
struct Keyed {
    uint32_t key;
    uint32_t order;
};

std::vector<Keyed> keyed(const std::vector<uint32_t>& keys) {
    std::vector<Keyed> out;
    for (uint32_t i = 0; i < keys.size(); ++i) out.push_back({keys[i], i});
    return out;
}

std::vector<uint32_t> ascending(uint32_t n) {
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < n; ++i) keys.push_back(i);
    return keys;
}

std::vector<uint32_t> descending(uint32_t n) {
    std::vector<uint32_t> keys;
    for (uint32_t i = n; i > 0; --i) keys.push_back(i);
    return keys;
}

// Many equal keys in a shuffled order (a fixed linear congruential sequence).
std::vector<uint32_t> scrambled(uint32_t n, uint32_t distinct) {
    std::vector<uint32_t> keys;
    uint32_t x = 12345;
    for (uint32_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        keys.push_back((x >> 8) % distinct);
    }
    return keys;
}

// Sorted by key, and equal keys in their input order, whatever the input's order; the
// comparisons stay within n log n (plus the short runs sorted by insertion), where an
// insertion sort of the whole list makes n^2/2 of them on a descending one.
TEST(ShortLists, StableSortIsStableAndTakesNLogNComparisons) {
    struct Case {
        const char* name;
        std::vector<uint32_t> keys;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one", {7}},
        {"one run, descending", descending(16)},
        {"one past a run", descending(17)},
        {"40,000 ascending", ascending(40000)},
        {"40,000 descending", descending(40000)},
        {"40,000 scrambled, many equal", scrambled(40000, 50)},
        {"1,000 all equal", std::vector<uint32_t>(1000, 3)},
        {"uneven last run", scrambled(16 * 5 + 3, 1000)},
    };
    for (const Case& c : cases) {
        std::vector<Keyed> items = keyed(c.keys);
        uint64_t comparisons = 0;
        stable_sort(items.data(), items.data() + items.size(), [&](const Keyed& a, const Keyed& b) {
            ++comparisons;
            return a.key < b.key;
        });
        ASSERT_EQ(items.size(), c.keys.size()) << c.name;
        for (size_t i = 1; i < items.size(); ++i) {
            ASSERT_LE(items[i - 1].key, items[i].key) << c.name << " at " << i;
            if (items[i - 1].key == items[i].key) {
                ASSERT_LT(items[i - 1].order, items[i].order) << c.name << " at " << i;
            }
        }
        double n = double(items.size());
        double bound = n * (std::log2(n + 1) + 8);
        EXPECT_LE(double(comparisons), bound) << c.name;
    }
}

}  // namespace
}  // namespace vexil
