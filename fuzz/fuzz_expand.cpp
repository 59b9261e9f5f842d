// libFuzzer target for the whole expansion: `vexil::instrument(args, item)`.
//
// Build:  cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DVEXIL_FUZZ=ON
//         cmake --build build/fuzz --target fuzzers   (ctest --test-dir build/fuzz: 3 s smoke runs)
// Run:    build/fuzz/fuzz_expand -max_len=4096 -timeout=5 -dict=fuzz/rust.dict fuzz/corpus-expand fuzz/seeds/expand
//
// The input is the argument text, a NUL byte, then the item text (no NUL: all of it
// is the item, with no arguments). When both lex, the target expands them and checks
// - that a second expansion gives the same canonical text (determinism), and
// - that an expansion of deep copies of the inputs (fresh buffers) gives it too.
// Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "entry/instrument.h"
#include "tokens/lexer.h"
#include "tokens/span.h"
#include "tokens/token.h"

namespace {

// A copy of `stream` in a buffer of its own, entry by entry.
vexil::TokenStream copy_stream(const vexil::TokenStream& stream) {
    vexil::TokenStreamBuilder out;
    for (vexil::TokenTree tree : stream) out.append(tree);
    return out.finish();
}

[[noreturn]] void fail(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "fuzz_expand: %s\n--- first:\n%s\n--- second:\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view args_text, item_text;
    size_t nul = input.find('\0');
    if (nul == std::string_view::npos) {
        item_text = input;
    } else {
        args_text = input.substr(0, nul);
        item_text = input.substr(nul + 1);
    }

    vexil::SpanTable spans;
    vexil::SpanTableScope scope(&spans);
    vexil::Result<vexil::TokenStream> args = vexil::lex(args_text, "<args>", spans);
    if (!args.ok()) return 0;
    vexil::Result<vexil::TokenStream> item = vexil::lex(item_text, "<item>", spans);
    if (!item.ok()) return 0;

    std::string first(vexil::to_string(vexil::instrument(args.value(), item.value())));
    std::string second(vexil::to_string(vexil::instrument(args.value(), item.value())));
    if (first != second) fail("two expansions differ", first, second);

    vexil::TokenStream args_copy = copy_stream(args.value());
    vexil::TokenStream item_copy = copy_stream(item.value());
    std::string copied(vexil::to_string(vexil::instrument(args_copy, item_copy)));
    if (first != copied) fail("the expansion of a copy differs", first, copied);
    return 0;
}
