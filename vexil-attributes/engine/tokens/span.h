// Spans: opaque handles on source locations.
//
// The engine never looks inside a span. Under rustc a span is an index into the
// bridge's table of real compiler spans; under the lexer (tests and the tool) it is
// an index into a SpanTable that records file, byte range, line and column.
// Span 0 is always the call site: the location of the attribute's invocation.
#pragma once

#include <cstdint>

#include "tokens/object_vector.h"
#include "tokens/pod_vector.h"
#include "tokens/text.h"

namespace vexil {

struct Span {
    uint32_t id = 0;

    // An id with this bit is the span at the location of the id without it that
    // resolves names as the call site does. The compiler resolves a path by its
    // span's edition: `::core` at a user's token names a module of a 2015 crate's root,
    // at this span the crate `core`, while the compiler still reports at the token.
    static constexpr uint32_t call_site_resolution = 0x8000'0000u;

    static constexpr Span call_site() { return Span{}; }
    constexpr bool is_call_site() const { return id == 0; }
    // This location, resolved as the call site (the call site itself stays as it is).
    constexpr Span resolved_at_call_site() const { return Span{id == 0 ? 0 : id | call_site_resolution}; }
    // The span whose location this one has: itself unless resolved at the call site.
    constexpr Span location_span() const { return Span{id & ~call_site_resolution}; }
    friend constexpr bool operator==(Span, Span) = default;
};

// A source range as the lexer saw it. Lines and columns are 1-based; columns count
// characters (code points), as rustc counts them.
struct SourceLocation {
    uint32_t file = 0;
    uint32_t lo = 0, hi = 0;  // byte offsets, half-open
    uint32_t line = 0, column = 0;
    uint32_t end_line = 0, end_column = 0;  // position just past the last character
};

// Span table of a host that has real source locations (the lexer's). It can join
// two spans of the same file into one covering both.
class SpanTable {
public:
    SpanTable();

    uint32_t add_file(String name);
    const String& file_name(uint32_t file) const { return files_[file]; }

    Span add(const SourceLocation& location);
    // Location of a span (of its location span), or nullptr for the call site and
    // foreign spans.
    const SourceLocation* location(Span span) const;
    Span join(Span first, Span last);

private:
    ObjectVector<String> files_;
    PodVector<SourceLocation> locations_;  // index = span id; entry 0 unused
};

// Installs a table for the lifetime of the scope (per thread): that of the host the
// current expansion runs under, or nullptr (rustc's bridge: spans are the compiler's
// and stable rustc cannot join them).
class SpanTableScope {
public:
    explicit SpanTableScope(SpanTable* table);
    static SpanTable* current();  // the table installed on this thread
    ~SpanTableScope();
    SpanTableScope(const SpanTableScope&) = delete;
    SpanTableScope& operator=(const SpanTableScope&) = delete;

private:
    SpanTable* previous_;
};

// The span from `first` to `last`; `first` where the host cannot join.
Span join_spans(Span first, Span last);

}  // namespace vexil
