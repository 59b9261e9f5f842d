// Memory of one large expansion through the C ABI entry, as the plug-in runs it: the
// peak of the engine's own heap (every operator new, the tree arena's chunks
// included) above what was live before the call, per input token record. The
// records themselves (28 bytes each way) belong to the bridge and are not counted.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "ffi/bridge.h"
#include "ffi/bridge_abi.h"
#include "tokens/lexer.h"
#include "tokens/span.h"

namespace {

// Usable bytes of the blocks now held through the operators below, and the highest value reached
// since the benchmark last reset it. Both are plain variables, so the figures need allocations to
// come from one thread at a time.
size_t live_bytes = 0;
size_t peak_bytes = 0;

void* counted(size_t size) {
    // malloc(0) may return null, which the next line would take for exhaustion; operator new must
    // give a non-null pointer even for size zero.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    // Counts the usable size, not the requested one, because uncounted() gets only the pointer and
    // must subtract the same amount.
    live_bytes += malloc_usable_size(p);
    if (live_bytes > peak_bytes) peak_bytes = live_bytes;
    return p;
}

void uncounted(void* p) {
    if (!p) return;
    live_bytes -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(size_t size) { return counted(size); }
void* operator new[](size_t size) { return counted(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }

namespace {

using namespace vexil;

const char* body = R"(
    let mut total = 0u64;
    for (i, item) in items.iter().enumerate() {
        match item.kind {
            Kind::A { weight, .. } if weight > limit => total += weight as u64 * 2,
            Kind::B(ref name) => { if name.len() > 3 && !name.starts_with('_') { total += name.len() as u64; } }
            _ => continue,
        }
        if i % 100 == 0 { log!("checkpoint {}", i); }
    }
)";

// The records and text of `fn large(..) { {body} {body} ... }`.
struct Request {
    std::vector<VexilTokenRecord> records;
    size_t arg_records = 0;
    std::string text;
    uint32_t span_count = 1;
};

// Lexes the source, writes it out as bridge records and adds those to the request. Both calls
// share one span table, so span ids are kept as they are, while text offsets have to be shifted.
bool append(Request& r, const std::string& source, SpanTable& spans) {
    Result<TokenStream> tokens = lex(source, "bench.rs", spans);
    if (!tokens.ok()) return false;
    VexilExpandOutput out{};
    if (ffi::write_records(tokens.value(), &out) != VEXIL_STATUS_OK) return false;
    for (size_t i = 0; i < out.record_count; ++i) {
        VexilTokenRecord rec = out.records[i];
        // Offsets start at zero in each output. With 30 bytes already in r.text, an identifier at
        // offset 4 moves to 34, so this must run before the text is appended below.
        if (rec.kind == VEXIL_TOKEN_IDENT || rec.kind == VEXIL_TOKEN_LITERAL) rec.text_offset += uint32_t(r.text.size());
        // Keeps span_count one above the highest id seen: an id of 9 makes it 10.
        for (uint32_t id : {rec.span, rec.span_open, rec.span_close})
            if (id >= r.span_count) r.span_count = id + 1;
        r.records.push_back(rec);
    }
    r.text.append(reinterpret_cast<const char*>(out.text), out.text_len);
    vexil_expand_output_free(&out);
    return true;
}

void BM_ExpansionPeakBytesPerToken(benchmark::State& state) {
    SpanTable spans;
    Request request;
    std::string item = "pub fn large(&self, items: &[Item], limit: u32) -> Result<u64, Error> {";
    for (int64_t i = 0; i < state.range(0); ++i) item += "{" + std::string(body) + "}\n";
    item += "Ok(0) }";
    if (!append(request, "skip(items), fields(n = limit), err", spans)) return state.SkipWithError("args do not lex");
    request.arg_records = request.records.size();
    if (!append(request, item, spans)) return state.SkipWithError("item does not lex");
    size_t item_records = request.records.size() - request.arg_records;
    // The input borrows pointers into the request's vector and string, so it is built only after
    // both appends, whose growth could move the buffers.
    VexilExpandInput input{{request.records.data(), request.arg_records},
                           {request.records.data() + request.arg_records, item_records},
                           reinterpret_cast<const uint8_t*>(request.text.data()),
                           request.text.size(),
                           request.span_count,
                           0};
    size_t peak = 0;
    for (auto _ : state) {
        VexilExpandOutput out{};
        size_t before = live_bytes;
        // Drops the peak left by setup or an earlier iteration. With 10 MB live before the call
        // and a high point of 14 MB, the iteration counts 4 MB.
        peak_bytes = live_bytes;
        int32_t status = vexil_expand(&input, &out);
        peak = std::max(peak, peak_bytes - before);
        // Released before the status check, so a failed expansion frees its output too.
        vexil_expand_output_free(&out);
        if (status != VEXIL_STATUS_OK) return state.SkipWithError("expansion failed");
    }
    state.counters["input_tokens"] = double(item_records);
    state.counters["peak_bytes_per_token"] = double(peak) / double(item_records);
}

// The argument is the number of body copies in the generated function.
BENCHMARK(BM_ExpansionPeakBytesPerToken)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
