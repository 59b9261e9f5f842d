// Token streams printed as Rust source for a person to read: the tool's output (and the
// text it hands to rustfmt) and the tests' expected expansions. Built only with the
// tool's engine (tool_sources.txt): the plug-in never prints tokens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/span.h"
#include "tokens/token.h"

namespace vexil {

// How a group without delimiters (a macro fragment) shows: not at all, its contents
// printed in place, or between `«` and `»`, which keeps the printed text Rust only
// when there is no such group.
enum class InvisibleGroups : uint8_t { Transparent, Marked };

// Rust source for `stream`: statements, items, attributes, match arms and fields in a
// block each on a line of their own, blocks indented by four spaces (up to a depth of
// 16, so that the output stays linear in the input); a brace group that holds no `;`
// and is short stays inline (`else { x.await }`, `P { x, y }`). Spaces where they read
// well, and never where they would change the tokens: lexing the text again gives the
// same tokens, a joint punctuation glued to the next one, an alone one never.
std::string print_source(const TokenStream& stream, InvisibleGroups invisible = InvisibleGroups::Transparent);

// The printer's pieces, for listings that show tokens one by one or pick some of them.
enum class PieceKind : uint8_t { Ident, Punct, Literal, Open, Close };

// A token in reading order; a group is an Open and a Close piece, unless it is an
// invisible group printed transparently.
struct SourcePiece {
    PieceKind kind;
    std::string_view text;  // identifiers, literals and delimiters
    char ch = 0;            // punctuation, or an ASCII delimiter (0 for `«` `»`)
    Spacing spacing = Spacing::Alone;
    bool in_block = false;     // a statement or item position: at the top, or in a brace group that breaks lines
    bool empty_group = false;  // an Open or Close of a group with nothing inside
    bool breaks_lines = false; // an Open or Close of a brace group whose contents take lines of their own
    Span span = Span::call_site();
    uint32_t open_piece = 0;  // a Close: the index of its Open
};

std::vector<SourcePiece> source_pieces(const TokenStream& stream, InvisibleGroups invisible);

// Pieces with the spacing of `print_source`, all on one line: for runs of tokens that
// are not a whole stream (a piece may be an Open without its Close).
std::string print_pieces_inline(const std::vector<SourcePiece>& pieces);

}  // namespace vexil
