// `#[instrument]` expanded over a whole source file, as rustc would expand it, and the
// errors and warnings those expansions raise.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tokens/token.h"

namespace vexil::tool {

enum class Severity : unsigned char { Error, Warning };

// An error or warning that the compiler would report for an expansion.
struct Diagnostic {
    Severity severity;
    Span span;  // never the call site: that is replaced by the attribute's `#`
    std::string message;
};

struct ExpansionRequest {
    // Arguments that replace those written in every expanded attribute.
    std::optional<TokenStream> args;
    // Only the functions of this name are expanded and returned (one after the
    // other), whether or not they carry the attribute; one without it is expanded as
    // if it carried `#[instrument]`, when it has a body.
    std::optional<std::string> function;
};

struct FileExpansion {
    TokenStream tokens;
    std::vector<Diagnostic> diagnostics;  // in the order the expansions ran
    size_t expanded = 0;                  // expansions run, nested ones included
};

// Expands every item that carries the attribute, in modules, impl and trait blocks
// and function bodies, but not inside macro invocations or attributes. Items are
// found by their tokens, so a file whose bodies hold syntax of any kind or depth is
// expanded as rustc would. An expansion's output is searched again, as rustc does:
// an instrumented function inside an instrumented function is expanded after the
// outer one, in the outer one's output. The rest of the file is kept token for token,
// spans included. The engine runs as under rustc: its groups get the delimiter spans
// that the compiler's bridge can give them.
FileExpansion expand_file(const TokenStream& file, const ExpansionRequest& request);

// The errors and warnings in the output of one expansion: the
// `compile_error!` invocations and deprecation-note blocks it wrote. Those already in
// `input` (the user's own, passed through) are not reported. Spans at the call site
// become `call_site`.
std::vector<Diagnostic> diagnostics_of_expansion(const TokenStream& input, const TokenStream& output, Span call_site);

}  // namespace vexil::tool
