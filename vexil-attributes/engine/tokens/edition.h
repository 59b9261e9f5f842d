// Rust editions, where they change how source is lexed and which words are keywords.
//
// The lexer takes the edition explicitly. The grammar reads the edition of the
// current thread, which is 2021 unless a scope installs another: the tool does for
// the files it parses; under rustc the plug-in installs Unknown. The compiler
// tells no edition, but hands only items valid in their own: words that are
// keywords only from 2018 (`async`, `await`, `dyn`, `try`) and `gen` are then read
// as identifiers, and as keywords only where nothing but the keyword fits.
#pragma once

#include "tokens/pod_optional.h"
#include "tokens/text.h"

namespace vexil {

enum class Edition : unsigned char { E2015, E2018, E2021, E2024, Unknown };

// Whether `async`, `await`, `dyn` and `try` are reserved in `edition`.
constexpr bool reserves_2018_keywords(Edition edition) {
    return edition != Edition::E2015 && edition != Edition::Unknown;
}

// "2015", "2018", "2021" or "2024" (and "unknown", which no text names).
PodOptional<Edition> edition_from_text(StringView text);
StringView edition_text(Edition edition);

Edition current_edition();

// Installs an edition for the grammar for the lifetime of the scope (per thread).
class EditionScope {
public:
    explicit EditionScope(Edition edition);
    ~EditionScope();
    EditionScope(const EditionScope&) = delete;
    EditionScope& operator=(const EditionScope&) = delete;

private:
    Edition previous_;
};

}  // namespace vexil
