// The engine's own templates are prepared here, once each, so that a malformed one
// fails the tests instead of a user's expansion.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "quote/quote.h"

namespace vexil {
namespace {

TEST(SourceTemplates, EveryEngineTemplatePrepares) {
    std::set<std::string_view> names;
    for (const SourceTemplate* t = SourceTemplate::first(); t; t = t->next()) {
        auto prepared = Template::try_parse(t->text());
        EXPECT_TRUE(prepared.ok()) << t->name() << ": " << (prepared.ok() ? "" : prepared.error().first_text());
        EXPECT_TRUE(t->get().ok()) << t->name();
        EXPECT_TRUE(names.insert(std::string_view(t->name())).second) << "two templates are named " << t->name();
    }
    // Templates of every layer that writes them are registered (linked in).
    for (std::string_view name : {"argument warning", "fake-return shim", "span expression", "boxed future",
                                  "skip error", "const fn refusal"})
        EXPECT_TRUE(names.count(name)) << name;
}

}  // namespace
}  // namespace vexil
