// The lexer: Rust source text to the token stream a procedural macro would receive.
//
// Serves tests and the tool; under rustc the compiler lexes, and the plug-in lexes only
// the compiler's print of a function body, to decide whether it needs the body. By edition: from 2021
// reserved prefixes (`foo"x"`, `a#b`, `'a#`) are errors and C strings and raw
// lifetimes exist (before, `a#b` is three tokens); from 2024 `#"x"` and `##` are
// reserved, before they are plain punctuation. The default is 2021.
//
// What the procedural macro sees, and so what this produces:
// - whitespace and comments are dropped; doc comments become `#[doc = "..."]`
//   (`#![doc = "..."]` for inner ones), every token of it with the comment's span;
// - a lifetime or label `'a` is a joint `'` and the identifier `a`;
// - an operator is a run of one-character punctuation, each joint when the next
//   token is punctuation that follows without a space (`::` is `:` joint, `:` alone);
// - literals keep their text as written (a CR LF pair inside reads as LF);
// - groups carry spans for the whole group, the opening and the closing delimiter.
//
// Identifiers are checked against Unicode 14 XID_Start/XID_Continue but are not
// NFC-normalized as rustc does; source that relies on normalization lexes to the
// identifier as written.
#pragma once

#include <cstdint>

#include "tokens/edition.h"
#include "tokens/error.h"
#include "tokens/span.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil {

// Lexes `source`, registering every span in `spans` under a new file `file_name`.
Result<TokenStream> lex(StringView source, StringView file_name, SpanTable& spans,
                        Edition edition = Edition::E2021);
// The same for a file already registered in `spans`.
Result<TokenStream> lex(StringView source, uint32_t file, SpanTable& spans, Edition edition = Edition::E2021);
// The same with every token, and every error, at the call site and no table: for a
// text read only to look at its tokens (the plug-in reads the compiler's print of a
// function body so).
Result<TokenStream> lex_at_call_site(StringView source, Edition edition);

// Identifier characters (`_` starts identifiers too).
bool is_ident_start(char32_t c);
bool is_ident_continue(char32_t c);
// The end of the identifier that starts at `at` (`at` itself when none does).
size_t identifier_end(StringView text, size_t at);

}  // namespace vexil
