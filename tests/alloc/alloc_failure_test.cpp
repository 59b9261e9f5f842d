// Allocation failure at every point of an expansion. The global operator new is
// replaced, so this is a binary of its own: for each fixture, the k-th allocation of
// an expansion through the C ABI entry throws std::bad_alloc, for k = 1, 2, ... until
// an expansion runs to its end without reaching the failure. Every faulted run must
// return the out-of-memory status or exactly the output of the unfaulted run; an
// abort (std::terminate from a noexcept path) ends the binary and fails the test.
//
// The same counting allocator checks that an expansion gives back everything it
// took, on the calling thread and on a thread made for it (as rustc's cross-thread
// strategy runs each expansion): no memory stays with a thread between expansions;
// and that what an expansion holds at its peak follows the tokens it is given, not
// the number of span ids the caller declares.
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ffi/bridge.h"
#include "ffi/bridge_abi.h"
#include "tokens/lexer.h"
#include "tokens/span.h"

namespace {

// Allocations left before the one that fails; 0 when no failure is armed.
thread_local long countdown = 0;
thread_local bool fault_hit = false;
// Bytes allocated by operator new and not yet freed, over all threads, and the most
// there have been since the last reset.
std::atomic<long> live_bytes{0};
std::atomic<long> peak_bytes{0};

void* allocate(size_t size) {
    if (countdown > 0 && --countdown == 0) {
        fault_hit = true;
        throw std::bad_alloc();
    }
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    long live = live_bytes += long(malloc_usable_size(p));
    for (long peak = peak_bytes; live > peak && !peak_bytes.compare_exchange_weak(peak, live);) {
    }
    return p;
}

void release(void* p) noexcept {
    if (!p) return;
    live_bytes -= long(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }

namespace {

using namespace vexil;

struct Fixture {
    const char* label;
    std::string args;
    std::string item;
};

// A body large enough that the expansion's arena takes several chunks.
std::string large_function() {
    std::string item = "fn large(items: &[u32]) -> u64 { let mut t = 0u64;";
    for (int i = 0; i < 100; ++i)
        item += " if items.len() > " + std::to_string(i) + " { t += (items[" + std::to_string(i) + "] as u64) * 3; }";
    return item + " t }";
}

const Fixture fixtures[] = {
    {"sync with fields, skip, err", "skip(b), fields(user.id = a + 1, %tag), err, level = \"debug\"",
     "pub fn f(&self, a: u32, b: Vec<u8>, tag: Option<String>) -> Result<u32, E> {\n"
     "    let mut total = 0;\n"
     "    for (i, x) in b.iter().enumerate() { if i % 2 == 0 { total += *x as u32; } }\n"
     "    match a { 0 => Err(E::Zero), n => Ok(n + total) }\n"
     "}"},
    {"async with ret", "ret(Display), name = \"fetch\"",
     "async fn fetch<T: Clone>(x: &T, (a, b): (u8, u8)) -> impl Sized { x.clone(); a + b }"},
    {"async-trait shape", "",
     "fn m<'a>(&'a self, k: u8) -> Pin<Box<dyn Future<Output = u8> + Send + 'a>> {"
     " Box::pin(async move { let __self = self; let k = k; let __ret: u8 = { k }; __ret }) }"},
    {"lenient path", "", "fn broken(x: u8) -> u8 { let = ; x }"},
    {"argument error", "level = 5, skip(x, 1)", "fn f() {}"},
    {"const fn refusal", "", "const fn f() -> u8 { 1 }"},
    {"not a function", "", "struct S { a: u8 }"},
    {"large body", "fields(n = items.len())", large_function()},
};

struct Input {
    std::vector<VexilTokenRecord> records;
    size_t arg_records = 0;
    std::string text;
    uint32_t span_count = 1;

    VexilExpandInput view() const {
        return {{records.data(), arg_records},
                {records.data() + arg_records, records.size() - arg_records},
                reinterpret_cast<const uint8_t*>(text.data()),
                text.size(),
                span_count,
                0};
    }
};

// Appends `source`'s tokens as records; the texts join one buffer.
bool append_records(Input& input, std::string_view source, SpanTable& spans) {
    Result<TokenStream> tokens = lex(source, "fixture.rs", spans);
    if (!tokens.ok()) {
        std::printf("fixture does not lex: %s\n", tokens.error().first_text().c_str());
        return false;
    }
    VexilExpandOutput out{};
    if (ffi::write_records(tokens.value(), &out) != VEXIL_STATUS_OK) return false;
    for (size_t i = 0; i < out.record_count; ++i) {
        VexilTokenRecord r = out.records[i];
        if (r.kind == VEXIL_TOKEN_IDENT || r.kind == VEXIL_TOKEN_LITERAL) r.text_offset += uint32_t(input.text.size());
        for (uint32_t id : {r.span, r.span_open, r.span_close})
            if (id >= input.span_count) input.span_count = id + 1;
        input.records.push_back(r);
    }
    input.text.append(reinterpret_cast<const char*>(out.text), out.text_len);
    vexil_expand_output_free(&out);
    return true;
}

struct Outcome {
    int32_t status;
    std::vector<unsigned char> records;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

Outcome expand(const Input& input, long fail_at) {
    VexilExpandInput in = input.view();
    VexilExpandOutput out{};
    fault_hit = false;
    countdown = fail_at;
    int32_t status = vexil_expand(&in, &out);
    countdown = 0;
    Outcome o{status, {}, {}};
    auto* bytes = reinterpret_cast<const unsigned char*>(out.records);
    o.records.assign(bytes, bytes + out.record_count * sizeof(VexilTokenRecord));
    o.text.assign(reinterpret_cast<const char*>(out.text), out.text_len);
    vexil_expand_output_free(&out);
    return o;
}

// Returns the number of fault points, or -1 after reporting a wrong outcome.
long check_every_fault_point(const Fixture& fixture) {
    SpanTable spans;
    Input input;
    if (!append_records(input, fixture.args, spans)) return -1;
    input.arg_records = input.records.size();
    if (!append_records(input, fixture.item, spans)) return -1;

    std::vector<std::pair<long, Outcome>> completed;  // faulted runs that did not report out of memory
    long k = 1;
    Outcome clean{};
    for (;; ++k) {
        Outcome o = expand(input, k);
        if (!fault_hit) {
            clean = std::move(o);
            break;
        }
        if (o.status != VEXIL_STATUS_OUT_OF_MEMORY) completed.emplace_back(k, std::move(o));
    }
    if (clean.status != VEXIL_STATUS_OK) {
        std::printf("%s: the unfaulted expansion failed with status %d\n", fixture.label, clean.status);
        return -1;
    }
    for (const auto& [at, o] : completed) {
        if (!(o == clean)) {
            std::printf("%s: allocation %ld failed: status %d and an output that differs from the unfaulted one\n",
                        fixture.label, at, o.status);
            return -1;
        }
    }
    return k - 1;
}

// Expands `fixture` once on this thread and once on a new one; both must leave the
// live bytes where they were. Returns false after reporting what stayed.
bool gives_everything_back(const Fixture& fixture) {
    SpanTable spans;
    Input input;
    if (!append_records(input, fixture.args, spans)) return false;
    input.arg_records = input.records.size();
    if (!append_records(input, fixture.item, spans)) return false;
    bool ok = true;
    long before = live_bytes;
    (void)expand(input, 0);
    if (long kept = live_bytes - before; kept != 0) {
        std::printf("%s: %ld bytes stayed with the thread after the expansion\n", fixture.label, kept);
        ok = false;
    }
    before = live_bytes;
    std::thread([&] { (void)expand(input, 0); }).join();
    if (long kept = live_bytes - before; kept != 0) {
        std::printf("%s: %ld bytes stayed after an expansion on a thread of its own\n", fixture.label, kept);
        ok = false;
    }
    return ok;
}

// The peak of live bytes during an expansion of `input`, above what was live before.
long peak_of(const Input& input) {
    long before = live_bytes;
    peak_bytes = before;
    (void)expand(input, 0);
    return peak_bytes - before;
}

// The same item with its span ids moved to the top of a declared count of 100 million
// must peak where it peaks with its ids packed. Returns false after reporting.
bool declared_span_count_costs_nothing(const Fixture& fixture) {
    SpanTable spans;
    Input packed;
    if (!append_records(packed, fixture.args, spans)) return false;
    packed.arg_records = packed.records.size();
    if (!append_records(packed, fixture.item, spans)) return false;
    Input spread = packed;
    spread.span_count = 100'000'000;
    uint32_t shift = spread.span_count - packed.span_count;
    for (VexilTokenRecord& r : spread.records)
        for (uint32_t* id : {&r.span, &r.span_open, &r.span_close})
            if (*id != 0) *id += shift;
    long packed_peak = peak_of(packed), spread_peak = peak_of(spread);
    if (spread_peak > packed_peak + 1024) {
        std::printf("%s: %ld bytes at the peak with 100 million span ids declared, %ld with %u\n", fixture.label,
                    spread_peak, packed_peak, packed.span_count);
        return false;
    }
    return true;
}

}  // namespace

int main() {
    bool ok = true;
    long total = 0;
    for (const Fixture& f : fixtures) {
        long points = check_every_fault_point(f);
        if (points < 0) {
            ok = false;
            continue;
        }
        if (points == 0) {
            std::printf("%s: no allocation at all, nothing was tested\n", f.label);
            ok = false;
        }
        std::printf("%-28s %5ld fault points\n", f.label, points);
        total += points;
    }
    std::printf("%ld fault points, each ended in the out-of-memory status or the unfaulted output\n", total);
    // Every fixture has run above, so what is made once per process (templates) exists.
    for (const Fixture& f : fixtures) ok = gives_everything_back(f) && ok;
    for (const Fixture& f : fixtures) ok = declared_span_count_costs_nothing(f) && ok;
    return ok ? 0 : 1;
}
