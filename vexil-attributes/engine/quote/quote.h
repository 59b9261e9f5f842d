// The token builder: token streams written as templates of Rust text.
//
// A template is prepared once (lexed by the real lexer and turned into a flat list of
// steps) and expanded in one pass into a TokenStreamBuilder. The engine's own templates
// are SourceTemplates at namespace scope, registered so that one test prepares them all:
//
//   const SourceTemplate shim("fake-return shim", R"(
//       #[allow(#(#lints),*)] if false { let __fake: #ty = loop {}; return __fake; }
//   )");
//   TokenStream out = shim.expand(span, {{"lints", lint_paths}, {"ty", ty_tokens}});
//
// Template syntax: Rust tokens, as the lexer reads them from the text, plus
//   #name          the value bound to `name` (see Value)
//   #( ... )*      the contents once per element of the lists (and optional values)
//                  bound to the placeholders inside; with nothing to repeat over, an error
//   #( ... ),*     the same with the punctuation between `)` and `*` as separator
//   ##             a literal `#`
//   #[  #!         a literal `#`, so attributes `#[...]` and `#![...]` read as written
// Any other use of `#` is an error, and so are comments, unbalanced delimiters and
// anything the lexer refuses.
//
// Spans: every template token and group (whole, opening and closing delimiter) takes
// the one span given to `expand`, the call site by default, and so do the identifiers
// and literals made from printable values; interpolated tokens and streams keep their
// own spans.
//
// Spacing is rustc's, as the lexer gives it: a punctuation character immediately
// followed by another is joint (`::`, `=>`, `#!`), the last of a run is alone, and a
// lifetime's `'` is joint before its identifier. The `#` of a slot or a repetition is
// not output, so the punctuation before it stays alone.
//
// Errors are values. A malformed template, a missing or unused binding, or a list where
// a token is expected makes `try_parse`/`try_expand` fail; `parse`/`expand` never fail
// and emit `::core::compile_error!` with the message instead, so the fault shows in the
// first test (or compilation) that uses the template.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "tokens/error.h"
#include "tokens/object_optional.h"
#include "tokens/object_vector.h"
#include "tokens/pod_vector.h"
#include "tokens/slice.h"
#include "tokens/span.h"
#include "tokens/text.h"
#include "tokens/token.h"

namespace vexil {

class Expansion;

// What a placeholder can stand for. A tagged union rather than a std::variant: every
// binding list of a template holds these, and its special members stay out of line.
class Value {
public:
    // Out of line, as the other conversions: every binding list makes a few. Copying a
    // handle only counts a reference, so these cannot throw, and a binding list made
    // of them needs no unwinding path for the elements made before.
    Value(const TokenStream& stream) noexcept;
    Value(const TokenTree& tree) noexcept;
    // Text becomes a string literal, escaped as Rust needs (make_string_literal).
    Value(const char* text) : Value(StringView(text)) {}
    // Any owning text type (String; std::string in the tool and the tests).
    template <class Text>
        requires(!std::is_same_v<Text, StringView> && text_detail::CharSequence<Text>)
    Value(const Text& text) : Value(StringView(text)) {}
    Value(StringView text);
    // `true` or `false`. A template so that pointers and numbers do not convert to it.
    template <class B>
        requires std::is_same_v<B, bool>
    Value(B b) : Value(Kind::Ident, b ? "true" : "false") {}
    // An unsuffixed integer literal (`-5` is one literal token, as rustc makes it).
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char> &&
                 !std::is_same_v<I, char8_t> && !std::is_same_v<I, char16_t> && !std::is_same_v<I, char32_t> &&
                 !std::is_same_v<I, wchar_t>)
    Value(I n) : Value(Kind::Literal, decimal(n)) {}
    // A list repeats in `#( ... )*`; an optional value is a list of zero or one. Any
    // container (std::vector, ObjectVector ...) and any optional (std::optional,
    // ObjectOptional) will do, so this header needs neither <vector> nor <optional>.
    template <class Items>
        requires(!std::is_convertible_v<const Items&, StringView>) &&
                requires(const Items& items) { items.begin(); items.end(); items.size(); }
    Value(const Items& items) : Value(ListTag{}, list_of(items)) {}
    template <class Optional>
        requires requires(const Optional& item) { item.has_value(); *item; }
    Value(const Optional& item) : Value(ListTag{}, List()) {
        if (item) list_.emplace_back(*item);
    }

    Value(Value&& other) noexcept;
    Value(const Value& other);
    Value& operator=(Value other) noexcept;
    ~Value() { destroy(); }

    // An identifier made from text (`r#type` for a raw one), with the expansion's span.
    static Value ident(StringView text);
    static Value list(std::initializer_list<Value> items);

private:
    friend class Expansion;
    enum class Kind : uint8_t { Stream, Tree, Ident, Literal, List };
    using List = ObjectVector<Value>;
    struct ListTag {};
    Value(Kind text_kind, String text) : kind_(text_kind) { ::new (&text_) String(std::move(text)); }
    Value(ListTag, List list) noexcept : kind_(Kind::List) { ::new (&list_) List(std::move(list)); }
    template <class Items>
    static List list_of(const Items& items) {
        List list;
        list.reserve(items.size());
        for (const auto& item : items) list.emplace_back(item);
        return list;
    }
    void destroy() noexcept;

    union {
        TokenStream stream_;
        TokenTree tree_;
        String text_;  // Ident and Literal
        List list_;
    };
    Kind kind_;
};

struct Binding {
    StringView name;
    Value value;
};

namespace quote_detail {

enum class OpKind : uint8_t { Ident, Literal, Punct, Open, Close, Interpolate, Repeat, RepeatEnd };

// One prepared step. Ident/Literal: `a`, `b` = offset and length of the text.
// Interpolate: `a` = slot. Repeat: `a` = index of its RepeatEnd, `b` = repetition.
// RepeatEnd: `a` = index of its Repeat.
struct Op {
    OpKind kind;
    Delimiter delimiter;
    Spacing spacing;
    char ch;
    uint32_t a = 0;
    uint32_t b = 0;
};

struct Repetition {
    String separator;        // punctuation between two repetitions, may be empty
    PodVector<uint32_t> slots;  // placeholders used anywhere inside
};

struct Program {
    PodVector<Op> ops;
    String text;
    ObjectVector<String> names;  // slot -> placeholder name, in order of first use
    ObjectVector<Repetition> repetitions;
};

// Lexes template text and reads its placeholders; errors name the line and column in
// the template.
Result<Program> prepare_template(StringView text);

}  // namespace quote_detail

class Template {
public:
    static Result<Template> try_parse(StringView text);
    // Never fails: a malformed template expands to a compile error (SourceTemplate uses it).
    static Template parse(StringView text);

    bool ok() const { return error_.empty(); }
    const String& error() const { return error_; }
    // Placeholder names, in order of first appearance.
    const ObjectVector<String>& names() const { return program_.names; }

    TokenStream expand(std::initializer_list<Binding> bindings = {}) const;
    TokenStream expand(Span span, std::initializer_list<Binding> bindings = {}) const;
    TokenStream expand(Span span, Slice<Binding> bindings) const;
    Result<TokenStream> try_expand(Span span, std::initializer_list<Binding> bindings = {}) const;
    Result<TokenStream> try_expand(Span span, Slice<Binding> bindings) const;
    // Appends to `out`. On failure the appended tokens end in a compile error and every
    // group opened here is closed, so `out` stays usable.
    Status expand_into(TokenStreamBuilder& out, Span span, Slice<Binding> bindings) const;

private:
    friend class SourceTemplate;
    Template() = default;
    explicit Template(quote_detail::Program&& program) noexcept : program_(std::move(program)) {}
    static Template broken(String error);
    quote_detail::Program program_;
    String error_;
};

// A template of the engine's own source. Defined at namespace scope only (it registers
// itself and is never unregistered). The first use of any template prepares every
// registered one, once, safely from any thread; one registered later (not at namespace
// scope) expands to an internal error.
class SourceTemplate {
public:
    SourceTemplate(StringView name, StringView text) noexcept;
    SourceTemplate(const SourceTemplate&) = delete;
    SourceTemplate& operator=(const SourceTemplate&) = delete;

    StringView name() const { return name_; }
    StringView text() const { return text_; }
    const Template& get() const;

    TokenStream expand(std::initializer_list<Binding> bindings = {}) const { return get().expand(bindings); }
    TokenStream expand(Span span, std::initializer_list<Binding> bindings = {}) const {
        return get().expand(span, bindings);
    }
    TokenStream expand(Span span, Slice<Binding> bindings) const { return get().expand(span, bindings); }
    Status expand_into(TokenStreamBuilder& out, Span span, Slice<Binding> bindings) const {
        return get().expand_into(out, span, bindings);
    }

    // Every registered template, the most recently registered first.
    static const SourceTemplate* first();
    const SourceTemplate* next() const { return next_; }

private:
    StringView name_;
    StringView text_;
    const SourceTemplate* next_;
    static bool prepare_registered();

    // Written only while the first use prepares every template, read after it. Made
    // then and kept for the life of the process, as the templates themselves are: a
    // template of the engine has nothing to destroy at exit.
    mutable const Template* template_ = nullptr;
};

// Lone tokens for generated code.
TokenTree ident(StringView text, Span span = Span::call_site());
TokenTree string_literal(StringView value, Span span = Span::call_site());  // escaped
TokenTree integer_literal(uint64_t value, Span span = Span::call_site());

// The streams with the punctuation `separator` (e.g. "," or "::") between them.
TokenStream join(Slice<TokenStream> items, StringView separator, Span span = Span::call_site());
void join_into(TokenStreamBuilder& out, Slice<TokenStream> items, StringView separator,
               Span span = Span::call_site());

}  // namespace vexil
