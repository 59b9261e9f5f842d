// libFuzzer target for the grammar: lex, `parse_file`, and print the tree again.
//
// Build:  cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DVEXIL_FUZZ=ON
//         cmake --build build/fuzz --target fuzzers   (ctest --test-dir build/fuzz: 3 s smoke runs)
// Run:    build/fuzz/fuzz_parse -max_len=4096 -timeout=5 -dict=fuzz/rust.dict fuzz/corpus-parse fuzz/seeds/parse
//
// Whatever the input, lexing and parsing must return (a value or an error). When the
// file parses, printing the tree must give back the lexed tokens; otherwise the
// target aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "syntax/items.h"
#include "tokens/lexer.h"
#include "tokens/span.h"
#include "tokens/token.h"
#include "syntax/tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    vexil::SpanTable spans;
    vexil::SpanTableScope scope(&spans);
    vexil::Result<vexil::TokenStream> tokens = vexil::lex(source, "<fuzz>", spans);
    if (!tokens.ok()) return 0;
    vexil::Result<vexil::NodeBox> tree = vexil::parse_file(tokens.value());
    if (!tree.ok()) return 0;
    vexil::TokenStream printed = vexil::to_tokens(*tree.value());
    if (!vexil::same_tokens(printed, tokens.value())) {
        std::fprintf(stderr, "fuzz_parse: printing the tree gives other tokens\n--- lexed:\n%s\n--- printed:\n%s\n",
                     vexil::to_string(tokens.value()).c_str(), vexil::to_string(printed).c_str());
        std::abort();
    }
    return 0;
}
