// Cost of one expansion, as the compiler pays it for every annotated function: a
// typical method (a page of code, several parameters, custom fields, `err`) and a
// large one (a few thousand lines), from argument and item tokens to the output.
#include <benchmark/benchmark.h>

#include <string>

#include "entry/instrument.h"
#include "syntax/tree.h"
#include "tokens/lexer.h"
#include "tokens/span.h"

namespace {

using namespace vexil;

const char* typical_body = R"(
    let mut total = 0u64;
    for (i, item) in items.iter().enumerate() {
        match item.kind {
            Kind::A { weight, .. } if weight > limit => total += weight as u64 * 2,
            Kind::B(ref name) => {
                let len = name.len();
                if len > 3 && !name.starts_with('_') { total += len as u64; }
            }
            _ => continue,
        }
        if i % 100 == 0 { log!("checkpoint {}", i); }
    }
    let ratio = total as f64 / (items.len().max(1) as f64);
    if ratio.is_nan() { return Err(Error::Empty); }
    Ok(Summary { total, ratio, label: format!("{}:{}", self.name, total) })
)";

std::string function_with(int bodies) {
    std::string item = "pub fn summarize(&self, items: &[Item], limit: u32, tag: Option<String>) -> Result<Summary, Error> {";
    for (int i = 0; i < bodies; ++i) item += "{" + std::string(typical_body) + "}\n";
    return item + "}";
}

void expand(benchmark::State& state, int bodies) {
    SpanTable spans;
    SpanTableScope scope(&spans);
    std::string item_text = function_with(bodies);
    Result<TokenStream> args = lex(R"(skip(items), fields(user.id = self.id, %tag), err, level = "debug")", "args", spans);
    Result<TokenStream> item = lex(item_text, "item", spans);
    if (!args.ok() || !item.ok()) {
        state.SkipWithError("fixture does not lex");
        return;
    }
    for (auto _ : state) {
        TreeArenaScope arena;  // as the C ABI entry opens one per expansion
        TokenStream out = instrument(args.value(), item.value());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(item_text.size()));
}

void BM_ExpandTypicalFunction(benchmark::State& state) { expand(state, 1); }
void BM_ExpandLargeFunction(benchmark::State& state) { expand(state, 200); }

BENCHMARK(BM_ExpandTypicalFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpandLargeFunction)->Unit(benchmark::kMillisecond);

}  // namespace
