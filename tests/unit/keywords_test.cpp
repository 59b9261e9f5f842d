// Which words the token printers space as keywords: the parser's list seen by a printer
// that knows no edition.
#include <gtest/gtest.h>

#include "tokens/keywords.h"

namespace vexil {
namespace {

TEST(Keywords, PrintedAsKeywords) {
    struct {
        const char* word;
        bool keyword;
    } cases[] = {
        // Strict keywords of every edition, and those of 2018 (`dyn Trait`, `async move`).
        {"fn", true}, {"struct", true}, {"enum", true}, {"use", true}, {"dyn", true}, {"async", true}, {"await", true},
        // Reserved in every edition: never a name, so never glued like one.
        {"yield", true}, {"box", true}, {"abstract", true},
        // Names in some edition: `rng.gen()`, `try!(x)` in 2015.
        {"gen", false}, {"try", false},
        // Keywords that read as names or values: `self.x`, `Self::new()`, `crate::a`, `true`.
        {"self", false}, {"Self", false}, {"super", false}, {"crate", false}, {"true", false}, {"_", false},
        // Weak keywords are names outside their place: `a.union(b)`.
        {"union", false}, {"macro_rules", false}, {"safe", false}, {"raw", false},
        {"x", false}, {"Fn", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(prints_as_keyword(c.word), c.keyword) << c.word;
}

}  // namespace
}  // namespace vexil
