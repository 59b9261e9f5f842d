// The entry point as one stream, for the tool and the tests; the plug-in takes the
// slotted expansion and fills the body slot on the compiler's side. Built only with
// the tool's engine (tool_sources.txt), not into the plug-in, whose deep-input thread
// is the Rust standard library's, started by the bridge crate.
#include <exception>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#define VEXIL_DEEP_STACK_THREAD 1
#endif

#include "entry/instrument.h"
#include "syntax/tree.h"
#include "tokens/edition.h"
#include "tokens/span.h"

namespace vexil {

namespace {

#ifdef VEXIL_DEEP_STACK_THREAD
// The work on a thread of its own. It is on the engine's own values, which the calling
// thread hands over while it waits: the thread takes its span table and edition, and
// its own tree arena, since no tree outlives the call.
struct DeepStackJob {
    void (*work)(void*);
    void* context;
    SpanTable* spans;
    Edition edition;
    std::exception_ptr failure;

    static void* run(void* self) noexcept {
        auto& job = *static_cast<DeepStackJob*>(self);
        try {
            SpanTableScope spans(job.spans);
            EditionScope edition(job.edition);
            TreeArenaScope trees;
            job.work(job.context);
        } catch (...) {
            job.failure = std::current_exception();
        }
        return nullptr;
    }
};
#endif

}  // namespace

bool run_on_deep_stack(void (*work)(void* context), void* context) {
#ifdef VEXIL_DEEP_STACK_THREAD
    DeepStackJob job{work, context, SpanTableScope::current(), current_edition(), {}};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t thread;
    bool started = pthread_attr_setstacksize(&attributes, deep_stack_size) == 0 &&
                   pthread_create(&thread, &attributes, &DeepStackJob::run, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started || pthread_join(thread, nullptr) != 0) return false;
    if (job.failure) std::rethrow_exception(job.failure);
    return true;
#else
    (void)work;
    (void)context;
    return false;
#endif
}

// Deep input that the caller's stack cannot take runs again on a stack of its own:
// rustc accepts code nested about 1,000 levels deep, which must read as it does.
SlottedExpansion instrument_slotted(const TokenStream& args, const TokenStream& item) {
    BudgetedExpansion shallow = instrument_within(args, item, caller_stack_budget);
    if (!shallow.out_of_stack) return std::move(shallow.expansion);
    struct Deep {
        const TokenStream* args;
        const TokenStream* item;
        SlottedExpansion result;
    } deep{&args, &item, {}};
    auto expand = [](void* context) {
        auto& d = *static_cast<Deep*>(context);
        d.result = instrument_within(*d.args, *d.item, deep_stack_budget).expansion;
    };
    if (run_on_deep_stack(expand, &deep)) return std::move(deep.result);
    // Without a thread the caller's stack decides: what it could not read fails as
    // input nested too deeply does.
    return std::move(shallow.expansion);
}

TokenStream instrument(const TokenStream& args, const TokenStream& item) {
    SlottedExpansion expansion = instrument_slotted(args, item);
    if (!expansion.body.valid()) return expansion.stream;
    return fill_body_slot(expansion.stream, expansion.body.contents());
}

}  // namespace vexil
