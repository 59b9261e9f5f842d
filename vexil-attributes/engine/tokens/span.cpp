/*
 * Spans are handed out as indices into an append-only list of locations; joining two of them
 * appends a third. `join_spans` reaches the list through a per-thread pointer that scopes set and
 * restore.
 */
#include "tokens/span.h"

namespace vexil {

// Takes index 0, so the first `add` returns id 1.
SpanTable::SpanTable() { locations_.push_back(SourceLocation{}); }

uint32_t SpanTable::add_file(String name) {
    files_.push_back(std::move(name));
    return uint32_t(files_.size() - 1);
}

Span SpanTable::add(const SourceLocation& location) {
    locations_.push_back(location);
    return Span{uint32_t(locations_.size() - 1)};
}

const SourceLocation* SpanTable::location(Span span) const {
    uint32_t id = span.location_span().id;
    if (id == 0 || id >= locations_.size()) return nullptr;
    return &locations_[id];
}

Span SpanTable::join(Span first, Span last) {
    const SourceLocation* a = location(first);
    const SourceLocation* b = location(last);
    if (!a || !b || a->file != b->file) return first;
    if (first == last) return first;
    SourceLocation joined = *a;
    // Each end widens separately, so order does not matter: 10..14 joined with 2..5 gives 2..14.
    if (b->hi > a->hi) {
        joined.hi = b->hi;
        joined.end_line = b->end_line;
        joined.end_column = b->end_column;
    }
    if (b->lo < a->lo) {
        joined.lo = b->lo;
        joined.line = b->line;
        joined.column = b->column;
    }
    // A new id, without `call_site_resolution` even if `first` had it.
    return add(joined);
}

namespace {
thread_local SpanTable* current_table = nullptr;
}

SpanTableScope::SpanTableScope(SpanTable* table) : previous_(current_table) { current_table = table; }
// Nested scopes must end in reverse order.
SpanTableScope::~SpanTableScope() { current_table = previous_; }
SpanTable* SpanTableScope::current() { return current_table; }

Span join_spans(Span first, Span last) {
    if (SpanTable* table = current_table) return table->join(first, last);
    return first;
}

}  // namespace vexil
