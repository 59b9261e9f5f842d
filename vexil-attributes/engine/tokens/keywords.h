// Rust's keywords, as the Reference lists them: the one list that the parser's
// reserved-word test and the token printers read.
#pragma once

#include "tokens/edition.h"
#include "tokens/text.h"

namespace vexil {

enum class KeywordClass : unsigned char {
    Strict,    // never a name: `fn`, `self`, `_`
    Reserved,  // not used yet, never a name either: `abstract`, `yield`
    Weak,      // a keyword only in its place, otherwise a name: `union`, `macro_rules`
};

struct Keyword {
    StringView text;
    KeywordClass kind;
    Edition since;       // the first edition that reserves it (E2015: all of them)
    bool names_a_place;  // a path segment or a value (`self`, `crate`, `true`, `_`): it reads like a name
};

inline constexpr Keyword rust_keywords[] = {
    {"_", KeywordClass::Strict, Edition::E2015, true},
    {"as", KeywordClass::Strict, Edition::E2015, false},
    {"async", KeywordClass::Strict, Edition::E2018, false},
    {"await", KeywordClass::Strict, Edition::E2018, false},
    {"break", KeywordClass::Strict, Edition::E2015, false},
    {"const", KeywordClass::Strict, Edition::E2015, false},
    {"continue", KeywordClass::Strict, Edition::E2015, false},
    {"crate", KeywordClass::Strict, Edition::E2015, true},
    {"dyn", KeywordClass::Strict, Edition::E2018, false},
    {"else", KeywordClass::Strict, Edition::E2015, false},
    {"enum", KeywordClass::Strict, Edition::E2015, false},
    {"extern", KeywordClass::Strict, Edition::E2015, false},
    {"false", KeywordClass::Strict, Edition::E2015, true},
    {"fn", KeywordClass::Strict, Edition::E2015, false},
    {"for", KeywordClass::Strict, Edition::E2015, false},
    {"if", KeywordClass::Strict, Edition::E2015, false},
    {"impl", KeywordClass::Strict, Edition::E2015, false},
    {"in", KeywordClass::Strict, Edition::E2015, false},
    {"let", KeywordClass::Strict, Edition::E2015, false},
    {"loop", KeywordClass::Strict, Edition::E2015, false},
    {"match", KeywordClass::Strict, Edition::E2015, false},
    {"mod", KeywordClass::Strict, Edition::E2015, false},
    {"move", KeywordClass::Strict, Edition::E2015, false},
    {"mut", KeywordClass::Strict, Edition::E2015, false},
    {"pub", KeywordClass::Strict, Edition::E2015, false},
    {"ref", KeywordClass::Strict, Edition::E2015, false},
    {"return", KeywordClass::Strict, Edition::E2015, false},
    {"self", KeywordClass::Strict, Edition::E2015, true},
    {"Self", KeywordClass::Strict, Edition::E2015, true},
    {"static", KeywordClass::Strict, Edition::E2015, false},
    {"struct", KeywordClass::Strict, Edition::E2015, false},
    {"super", KeywordClass::Strict, Edition::E2015, true},
    {"trait", KeywordClass::Strict, Edition::E2015, false},
    {"true", KeywordClass::Strict, Edition::E2015, true},
    {"type", KeywordClass::Strict, Edition::E2015, false},
    {"unsafe", KeywordClass::Strict, Edition::E2015, false},
    {"use", KeywordClass::Strict, Edition::E2015, false},
    {"where", KeywordClass::Strict, Edition::E2015, false},
    {"while", KeywordClass::Strict, Edition::E2015, false},
    {"abstract", KeywordClass::Reserved, Edition::E2015, false},
    {"become", KeywordClass::Reserved, Edition::E2015, false},
    {"box", KeywordClass::Reserved, Edition::E2015, false},
    {"do", KeywordClass::Reserved, Edition::E2015, false},
    {"final", KeywordClass::Reserved, Edition::E2015, false},
    {"gen", KeywordClass::Reserved, Edition::E2024, false},
    {"macro", KeywordClass::Reserved, Edition::E2015, false},
    {"override", KeywordClass::Reserved, Edition::E2015, false},
    {"priv", KeywordClass::Reserved, Edition::E2015, false},
    {"try", KeywordClass::Reserved, Edition::E2018, false},
    {"typeof", KeywordClass::Reserved, Edition::E2015, false},
    {"unsized", KeywordClass::Reserved, Edition::E2015, false},
    {"virtual", KeywordClass::Reserved, Edition::E2015, false},
    {"yield", KeywordClass::Reserved, Edition::E2015, false},
    // `'static` is a weak keyword too, but a lifetime, not a word.
    {"macro_rules", KeywordClass::Weak, Edition::E2015, false},
    {"raw", KeywordClass::Weak, Edition::E2015, false},
    {"safe", KeywordClass::Weak, Edition::E2015, false},
    {"union", KeywordClass::Weak, Edition::E2015, false},
};

// The entry for `text`, or nullptr for a word that is no keyword in any edition.
constexpr const Keyword* find_keyword(StringView text) {
    for (const Keyword& k : rust_keywords)
        if (k.text == text) return &k;
    return nullptr;
}

// Whether a printer, which knows no edition, treats `text` as a keyword rather than a
// name when it spaces tokens: a strict keyword, or a reserved one that no edition lets
// name anything (`try` and `gen` are names before 2018 and 2024, as in `rng.gen()`), that
// does not stand for a place or a value.
constexpr bool prints_as_keyword(StringView text) {
    const Keyword* k = find_keyword(text);
    if (!k || k->kind == KeywordClass::Weak || k->names_a_place) return false;
    return k->kind == KeywordClass::Strict || k->since == Edition::E2015;
}

}  // namespace vexil
