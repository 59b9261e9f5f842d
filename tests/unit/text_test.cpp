// The engine's text types: the inline buffer's boundary, copies and moves across it,
// searching, out-of-range positions, ordering, sizes that cannot be allocated, and
// decimal formatting.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <string_view>

#include "tokens/text.h"

namespace vexil {
namespace {

// Texts on both sides of the inline buffer's boundary.
const size_t kLengths[] = {0, 1, String::INLINE_CAPACITY - 1, String::INLINE_CAPACITY, String::INLINE_CAPACITY + 1, 100};

// The letters cycle through the alphabet, so neighbours differ and a lost, doubled or shifted
// character shows up in the comparison. A text of 100 ends in 'v', since 99 % 26 is 21.
std::string text_of_length(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(char('a' + i % 26));
    return s;
}

// The text, its size and its NUL, as c_str() readers see it.
void expect_text(const String& s, const std::string& expected) {
    // Both sides carry their sizes, so a NUL inside the text does not cut the comparison short.
    EXPECT_EQ(std::string(s), expected);
    EXPECT_EQ(s.size(), expected.size());
    EXPECT_GE(s.capacity(), s.size());
    // Index size() is one past the text. The terminator has to be there even when the text fills
    // the inline buffer exactly.
    EXPECT_EQ(s.c_str()[s.size()], '\0');
}

// Builds the same text in three ways, because each reaches the boundary differently: at once, step
// by step, and in one jump from a text already stored.
TEST(String, HoldsTextAcrossTheInlineBoundary) {
    for (size_t n : kLengths) {
        SCOPED_TRACE(n);
        std::string expected = text_of_length(n);
        expect_text(String(StringView(expected)), expected);
        // Grown one character at a time, and in one append onto a short text.
        String pushed;
        for (char c : expected) pushed.push_back(c);
        expect_text(pushed, expected);
        // The one character already there makes the result n + 1 long: INLINE_CAPACITY - 1 then
        // fills the buffer exactly, and INLINE_CAPACITY is the first of the lengths that has to
        // leave it.
        String appended("x");
        appended.append(StringView(expected));
        expect_text(appended, "x" + expected);
        // Compares two conditions, so it holds in both directions: a text that fits must stay
        // inline, and a longer one must report another capacity.
        EXPECT_EQ(String(StringView(expected)).capacity() == String::INLINE_CAPACITY, n <= String::INLINE_CAPACITY);
    }
}

TEST(String, CopiesAndMovesKeepTheTextOnBothSidesOfTheBoundary) {
    for (size_t n : kLengths) {
        // Pairs each length with each other one, 36 in all, so an assignment meets inline over
        // inline, inline over heap, heap over inline and heap over heap.
        for (size_t m : kLengths) {
            SCOPED_TRACE(std::to_string(n) + " over " + std::to_string(m));
            // The old text is all 'z', so characters left over from it after an assignment would
            // stand out against the alphabet of `a`.
            std::string a = text_of_length(n), b = std::string(m, 'z');
            String source{StringView(a)};
            String copy(source);
            expect_text(copy, a);
            // The source is checked again after the copy, since the two must not influence each
            // other.
            expect_text(source, a);
            String moved(std::move(copy));
            expect_text(moved, a);
            // A moved-from String must be empty and terminated. That is stricter than std::string,
            // which only promises a valid but unspecified value.
            expect_text(copy, "");

            String target{StringView(b)};
            target = source;
            expect_text(target, a);
            String move_target{StringView(b)};
            move_target = std::move(target);
            expect_text(move_target, a);
            expect_text(target, "");
            // A moved-from string is usable again.
            target.append(StringView(b));
            expect_text(target, b);
        }
    }
}

TEST(String, AppendsAndAssignsTextThatLiesInItself) {
    for (size_t n : kLengths) {
        SCOPED_TRACE(n);
        std::string text = text_of_length(n);
        String doubled{StringView(text)};
        // The view points into the storage that append may have to replace. The characters must be
        // read before the old buffer goes away, or the second half would be garbage.
        doubled.append(StringView(doubled));
        expect_text(doubled, text + text);
        String tail{StringView(text)};
        // Source and destination overlap in one buffer: for n = 100, the last 50 characters move
        // to the front. For n = 1, n / 2 is 0 and the whole text is assigned onto itself.
        tail = StringView(tail).substr(n / 2);
        expect_text(tail, text.substr(n / 2));
        String self{StringView(text)};
        // The reference makes this a true self-assignment without the literal `self = self` that
        // some compilers warn about.
        const String& alias = self;
        self = alias;
        expect_text(self, text);
    }
}

TEST(String, EditsInPlace) {
    // The lambdas capture nothing, so they convert to plain function pointers and the table needs
    // no std::function.
    struct Case {
        const char* what;
        void (*edit)(String&);
        const char* expected;
    };
    // Each expected text starts from "abcdef". resize takes the final size, so 20 adds 14 dashes,
    // while append takes the number to add, so 12 gives 18 characters.
    const Case cases[] = {
        {"resize up", [](String& s) { s.resize(20, '-'); }, "abcdef--------------"},
        {"resize down", [](String& s) { s.resize(2); }, "ab"},
        {"pop back", [](String& s) { s.pop_back(); }, "abcde"},
        {"append copies", [](String& s) { s.append(12, '!'); }, "abcdef!!!!!!!!!!!!"},
        {"clear", [](String& s) { s.clear(); }, ""},
        {"concatenate", [](String& s) { s = "<" + s + '>' + StringView("|") + String("end"); }, "<abcdef>|end"},
    };
    for (const Case& c : cases) {
        String s("abcdef");
        c.edit(s);
        SCOPED_TRACE(c.what);
        expect_text(s, c.expected);
    }
}

TEST(String, PositionsPastTheEndThrowAndSizesThatCannotBeHeldDoNotWrap) {
    const StringView view("abc");
    // A position equal to the size is valid and gives an empty text; only a greater one throws. A
    // count that reaches past the end is cut to what is there.
    EXPECT_EQ(view.substr(3), "");
    EXPECT_EQ(view.substr(1, 100), "bc");
    EXPECT_THROW((void)view.substr(4), OutOfRange);
    EXPECT_THROW((void)StringView().substr(1), OutOfRange);
    String s("abc");
    EXPECT_THROW((void)s.substr(4), OutOfRange);
    expect_text(s, "abc");

    // The sums would wrap if added without a check: 3 + (huge - 1) comes out as 1, which would
    // seem to fit the present buffer.
    const size_t huge = std::numeric_limits<size_t>::max();
    EXPECT_THROW(s.reserve(huge), std::bad_alloc);
    EXPECT_THROW(s.append(huge - 1, 'x'), std::bad_alloc);
    EXPECT_THROW(s.resize(huge), std::bad_alloc);
    // A view whose size would overflow the sum.
    EXPECT_THROW(s.append(StringView(s.data(), huge - 1)), std::bad_alloc);
    // The failed calls must leave text, size and terminator as they were. The last view claims far
    // more characters than exist, so its size has to be refused before any of them is read.
    expect_text(s, "abc");
}

TEST(StringView, FindsCharactersAndTexts) {
    struct Case {
        const char* text;
        const char* needle;
        size_t from;
        size_t at;
    };
    const size_t npos = StringView::npos;
    // `from` and `at` both count from the start of the text, so "c" from 3 is found at 5, not 2.
    // An empty needle matches at `from` up to and including the size: 3 works in "abc", 4 does
    // not. "aaab" has a false start at 0 before the match at 1.
    const Case cases[] = {
        {"abcabc", "c", 0, 2},     {"abcabc", "c", 3, 5},    {"abcabc", "c", 6, npos}, {"abcabc", "c", 99, npos},
        {"abcabc", "bc", 0, 1},    {"abcabc", "bc", 2, 4},   {"abcabc", "abcd", 0, npos},
        {"aaab", "aab", 0, 1},     {"abc", "", 0, 0},        {"abc", "", 3, 3},        {"abc", "", 4, npos},
        {"", "a", 0, npos},        {"a*/b", "*/", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle + " from " + std::to_string(c.from));
        StringView text(c.text), needle(c.needle);
        EXPECT_EQ(text.find(needle, c.from), c.at);
        // std::string_view answers the same question, which also checks the table's own
        // expectations.
        EXPECT_EQ(text.find(needle, c.from), std::string_view(c.text).find(c.needle, c.from));
        // One-character needles go through the overload for a single character as well, and it
        // must agree.
        if (needle.size() == 1) {
            EXPECT_EQ(text.find(needle[0], c.from), c.at);
        }
        EXPECT_EQ(String(c.text).find(needle, c.from), c.at);
    }
    EXPECT_EQ(StringView("br\"x\"").find_first_of("\"'"), 2u);
    EXPECT_EQ(StringView("abc").find_first_of("\"'"), npos);
    // The `/` at 1 is also in the set, so the answer 2 shows that the search begins at the given
    // position.
    EXPECT_EQ(StringView("a/*b").find_first_of("*/", 2), 2u);
    EXPECT_TRUE(StringView("r#type").starts_with("r#"));
    // A prefix longer than the text must give false, not a read beyond its end.
    EXPECT_FALSE(StringView("r").starts_with("r#"));
    EXPECT_TRUE(StringView("Box::pin").ends_with("::pin"));
    EXPECT_FALSE(StringView("pin").ends_with("::pin"));
    EXPECT_TRUE(String("a.b").contains('.'));
    EXPECT_FALSE(String("ab").contains('.'));
}

TEST(StringView, ComparesAndOrdersAsBytes) {
    struct Case {
        std::string a, b;
    };
    // "a\x7F" sorts before "a\x80" only if bytes compare as unsigned; as a signed char, 0x80 would
    // be negative. The last pair has explicit lengths, because a comparison that stops at the NUL
    // would call the two equal.
    const Case cases[] = {
        {"", ""},      {"", "a"},         {"a", "b"},     {"ab", "abc"},
        {"abc", "abd"}, {"a\x7F", "a\x80"}, {"z", "\xE9"}, {std::string("a\0b", 3), std::string("a\0c", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        StringView a(c.a), b(c.b);
        String owned_a(a), owned_b(b);
        EXPECT_EQ(a == b, c.a == c.b);
        // Owned strings and views are mixed on either side, so each combination of operands must
        // give the order std::string gives.
        EXPECT_EQ(owned_a == b, c.a == c.b);
        EXPECT_EQ(a != owned_b, c.a != c.b);
        EXPECT_EQ(a < b, c.a < c.b);
        EXPECT_EQ(b < a, c.b < c.a);
        EXPECT_EQ(owned_a < owned_b, c.a < c.b);
        EXPECT_EQ(owned_b < a, c.b < c.a);
        EXPECT_TRUE(owned_a == c.a && c.a == owned_a);  // against a std::string, either side
    }
}

TEST(Decimal, FormatsEveryMagnitude) {
    EXPECT_EQ(decimal(0), "0");
    EXPECT_EQ(decimal(0u), "0");
    EXPECT_EQ(decimal(7), "7");
    EXPECT_EQ(decimal(-1), "-1");
    EXPECT_EQ(decimal(uint32_t(4294967295u)), "4294967295");
    EXPECT_EQ(decimal(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(decimal(std::numeric_limits<int64_t>::max()), "9223372036854775807");
    // The magnitude of the smallest value does not fit in int64_t, so simply negating it would
    // overflow.
    EXPECT_EQ(decimal(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    // A signed char has to print as a number, not as a character.
    EXPECT_EQ(decimal(std::numeric_limits<signed char>::min()), "-128");
}

}  // namespace
}  // namespace vexil
