// The first half of the instrumented body: everything that describes the span (its
// name, level, target, parent, parameter fields, custom fields, follows-from links).

#include "expand/body.h"
#include "expand/gen.h"
#include "expand/params.h"
#include "expand/renamer.h"
#include "quote/quote.h"
#include "tokens/pod_vector.h"
#include "tokens/short_lists.h"
#include "tokens/text.h"

namespace vexil {

namespace {

using attr::InstrumentArgs;

// One field candidate per name a parameter binds.
struct ParamEntry {
    TokenTree user_name;  // recorded under this name; what `skip` and fields refer to
    TokenTree real_name;  // the binding the generated code reads
    RecordType record_type;
    TokenStream cfg_attrs;  // its parameter's `cfg` and `cfg_attr` attributes, as written
};

// The configuration attributes of a parameter; its other attributes (lint levels)
// change nothing here.
TokenStream cfg_attrs_of(ast::AstNode param) {
    TokenStreamBuilder out;
    if (ast::SelfParam receiver = ast::SelfParam::cast(param))
        append_cfg_attrs(receiver.attrs(), out);
    else
        append_cfg_attrs(ast::Param::cast(param).attrs(), out);
    return out.finish();
}

ObjectVector<ParamName> names_of(ast::AstNode param) {
    // A receiver in any form is recorded as `self`, through its debug formatting.
    if (ast::SelfParam receiver = ast::SelfParam::cast(param))
    {
        ObjectVector<ParamName> names;
        names.push_back(ParamName{TokenTree::ident("self", receiver.span()), RecordType::Debug, TokenStream()});
        return names;
    }
    ast::Param typed = ast::Param::cast(param);
    ast::Pat pat = typed.pattern();
    ast::Type ty = typed.ty();
    if (!pat || !ty) return {};
    return param_names(pat, record_type_from_ty(ty));
}

ObjectVector<ParamEntry> param_entries(ast::ParamList params, ast::PathType concrete_self_type) {
    ObjectVector<ParamEntry> entries;
    for (ast::AstNode param : params.children()) {
        if (!ast::Param::cast(param) && !ast::SelfParam::cast(param)) continue;
        ObjectVector<ParamName> names = names_of(param);
        if (names.empty()) continue;
        TokenStream param_cfg = cfg_attrs_of(param);
        for (ParamName& n : names) {
            TokenTree user = n.ident;
            // In a desugared method the receiver arrives as `_self`; users know it as `self`.
            if (concrete_self_type && n.ident.text() == "_self") user = TokenTree::ident("self", n.ident.span());
            // Removed with its parameter, or with a struct pattern field around it.
            TokenStream cfg_attrs = param_cfg;
            if (!n.cfg_attrs.empty()) {
                TokenStreamBuilder both;
                both.append(param_cfg);
                both.append(n.cfg_attrs);
                cfg_attrs = both.finish();
            }
            entries.push_back({std::move(user), std::move(n.ident), n.record_type, std::move(cfg_attrs)});
        }
    }
    return entries;
}

// A set of names, filled and then sorted once, searched by binary search. It holds
// the names of one function's parameters or fields.
class NameSet {
public:
    void insert(StringView name) { names_.push_back(name); }
    void sort() {
        stable_sort(names_.begin(), names_.end(), [](StringView a, StringView b) { return a < b; });
    }
    bool contains(StringView name) const {
        size_t at = lower_bound_index(names_.data(), names_.size(), [name](StringView n) { return n < name; });
        return at < names_.size() && names_[at] == name;
    }

private:
    PodVector<StringView> names_;
};

// The parameter names custom fields take the place of: a field `x`, or `x.x`, claims
// the parameter `x`.
NameSet claimed_names(const InstrumentArgs& args) {
    NameSet claimed;
    if (!args.fields) return claimed;
    for (const auto& entry : args.fields->entries) {
        if (!entry.field.name.is_dotted()) continue;
        const auto& idents = entry.field.name.idents();
        if (idents.front().text() == idents.back().text()) claimed.insert(idents.front().text());
    }
    claimed.sort();
    return claimed;
}

bool is_recorded(const ParamEntry& entry, const InstrumentArgs& args, const NameSet& claimed) noexcept {
    StringView name = entry.user_name.text();
    return !args.skip_all && !args.skips.contains(name) && !claimed.contains(name);
}

const SourceTemplate value_field_template("plain field", "#user = #real,");

const SourceTemplate debug_field_template("debug field", "#user = ::vexil::field::debug(&#real),");

void print_param_field(const ParamEntry& entry, TokenStreamBuilder& out) {
    const SourceTemplate& t = entry.record_type == RecordType::Value ? value_field_template : debug_field_template;
    Binding b[] = {{"user", entry.user_name}, {"real", entry.real_name}};
    (void)t.expand_into(out, Span::call_site(), b);
}

// clippy's `used_underscore_binding` fires on a read of `_x` (not `__x`) at the user's
// span. A read at the call-site span would hide it, but does not resolve to a parameter
// that a `macro_rules!` fragment named; the statement making the read allows it instead.
bool is_underscore_binding(const TokenTree& name) {
    StringView text = name.text();
    return text.starts_with('_') && !text.starts_with("__");
}

// Whether the span expression reads an underscore binding: as a recorded parameter, or
// in a custom field value, where the renaming writes the parameter's own token.
bool reads_underscore_binding(const ObjectVector<ParamEntry>& entries, const InstrumentArgs& args,
                              const NameSet& claimed) {
    for (const ParamEntry& e : entries)
        if (is_underscore_binding(e.real_name) && (args.fields || is_recorded(e, args, claimed))) return true;
    return false;
}

const SourceTemplate allow_underscore_template("underscore binding read", "#[allow(clippy::used_underscore_binding)]");

// A parameter that the configuration may remove is read in a statement carrying its
// attributes, which rustc evaluates there; the statement shadows a default that records
// nothing. Two statements a parameter, whatever the attributes say.
const SourceTemplate not_recorded_template("parameter left out by the configuration", R"(
    let #binding = ::vexil::field::Empty;
)");

const SourceTemplate value_read_template("plain parameter under configuration", R"(
    #cfg_attrs #allow let #binding = ::vexil::__private::value(&#real);
)");

const SourceTemplate debug_read_template("debug parameter under configuration", R"(
    #cfg_attrs #allow
    let #binding = ::vexil::__private::ParameterText(&#real);
)");

const SourceTemplate configured_field_template("field of a parameter under configuration", "#user = #binding,");

// `binding` is `__vexil_param_N`, N the entry's place in the list: unique even where
// hygiene lets two parameters share a name.
void print_configured_param(const ParamEntry& entry, size_t index, const TokenStream& allow,
                            TokenStreamBuilder& reads, TokenStreamBuilder& fields) {
    String binding_text("__vexil_param_");
    binding_text += decimal(index);
    Value binding = Value::ident(binding_text);
    Binding d[] = {{"binding", binding}};
    (void)not_recorded_template.expand_into(reads, Span::call_site(), d);
    const SourceTemplate& t = entry.record_type == RecordType::Value ? value_read_template : debug_read_template;
    TokenStream allow_here = is_underscore_binding(entry.real_name) ? allow : TokenStream();
    Binding b[] = {
        {"cfg_attrs", entry.cfg_attrs}, {"allow", allow_here}, {"binding", binding}, {"real", entry.real_name}};
    (void)t.expand_into(reads, Span::call_site(), b);
    Binding f[] = {{"user", entry.user_name}, {"binding", binding}};
    (void)configured_field_template.expand_into(fields, Span::call_site(), f);
}

// Custom field values written with a parameter's user-facing name read its binding;
// `Self` reads the concrete self type.
void rename_field_values(attr::Fields& fields, ObjectVector<ParamEntry>& entries, ast::PathType concrete_self_type) {
    IdentAndTypesRenamer renamer;
    for (ParamEntry& e : entries) renamer.ident_pairs.emplace_back(std::move(e.user_name), std::move(e.real_name));
    if (concrete_self_type) renamer.type_pairs.emplace_back("Self", deep_copy(concrete_self_type.syntax()));
    for (auto& entry : fields.entries)
        if (entry.field.value) walk_mut(entry.field.value->box(), renamer);
}

const SourceTemplate skip_error_template("skip error",
                                          R"(compile_error!("attempting to skip non-existent parameter"))");

const SourceTemplate span_template("span expression", R"(
    ::vexil::span!(target: #target, #(parent: #parent,)* #level, #name, #param_fields #custom_fields)
)");

const SourceTemplate span_after_reads_template("span expression after parameter reads", R"(
    { #reads #span }
)");

const SourceTemplate span_with_allow_template("span expression with a lint allowed", R"(
    {
        #reads
        #allow
        let __vexil_attr_span = #span;
        __vexil_attr_span
    }
)");

// At the identifier, resolved as the call site: the user's own items cannot take the
// place of the compiler's macro.
TokenStream skip_error(const TokenTree& ident) {
    return skip_error_template.expand(ident.span().resolved_at_call_site());
}

TokenStream span_expression(InstrumentArgs& args, ast::ParamList params, StringView function_name,
                            ast::PathType concrete_self_type, const TokenStream& level, const TokenStream& target) {
    // With every argument skipped, nothing named and no field to rename, the entries go
    // unused: most attributes on a hot path say `skip_all`.
    ObjectVector<ParamEntry> entries;
    if (!args.skip_all || !args.skips.empty() || args.fields) entries = param_entries(params, concrete_self_type);
    NameSet user_names;
    for (const ParamEntry& e : entries) user_names.insert(e.user_name.text());
    user_names.sort();
    for (const TokenTree& s : args.skips)
        if (!user_names.contains(s.text())) return skip_error(s);

    NameSet claimed = claimed_names(args);
    TokenStream allow;
    if (reads_underscore_binding(entries, args, claimed)) allow = allow_underscore_template.expand(Span::call_site());
    TokenStreamBuilder param_fields;
    TokenStreamBuilder reads;
    bool any_configured = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ParamEntry& e = entries[i];
        if (!is_recorded(e, args, claimed)) continue;
        if (e.cfg_attrs.empty()) {
            print_param_field(e, param_fields);
        } else {
            any_configured = true;
            print_configured_param(e, i, allow, reads, param_fields);
        }
    }

    TokenStream custom_fields;
    if (args.fields) {
        rename_field_values(*args.fields, entries, concrete_self_type);
        custom_fields = args.fields->to_tokens();
    }

    // The name as written, else the function's name as a string literal.
    TokenTree name = args.name ? args.name->token() : string_literal(function_name);
    // Repeated over in the template: a list of zero or one.
    Value parent = args.parent ? Value::list({args.parent->to_tokens()}) : Value::list({});

    TokenStream span = span_template.expand(Span::call_site(), {{"target", target},
                                                                {"parent", parent},
                                                                {"level", level},
                                                                {"name", name},
                                                                {"param_fields", param_fields.finish()},
                                                                {"custom_fields", custom_fields}});
    // Functions whose parameters carry no configuration and no underscore name keep the
    // plain span expression.
    if (!allow.empty())
        return span_with_allow_template.expand(Span::call_site(),
                                               {{"reads", reads.finish()}, {"allow", allow}, {"span", span}});
    if (any_configured)
        return span_after_reads_template.expand(Span::call_site(), {{"reads", reads.finish()}, {"span", span}});
    return span;
}

const SourceTemplate follows_from_template("follows-from loop", R"(
    for __vexil_cause in #causes { __vexil_attr_span.follows_from(__vexil_cause); }
)");

TokenStream follows_from_statement(const InstrumentArgs& args) {
    if (!args.follows_from) return {};
    return follows_from_template.expand(Span::call_site(), {{"causes", args.follows_from->to_tokens()}});
}

ObjectOptional<EventTokens> event_tokens(const ObjectOptional<attr::EventArgs>& ev, const attr::Level& fallback,
                                        bool display_by_default) {
    if (!ev) return {};
    bool display = ev->mode == attr::FormatMode::Display ||
                   (ev->mode == attr::FormatMode::Default && display_by_default);
    return EventTokens{ev->level(fallback).to_tokens(), display};
}

}  // namespace

TokenStream gen_block(const TokenStream& block, Span block_span, ast::ParamList params, bool is_async_body,
                      InstrumentArgs&& args, StringView function_name, ast::PathType concrete_self_type) {
    TokenStreamBuilder out;
    gen_block_into(out, block, block_span, params, is_async_body, std::move(args), function_name, concrete_self_type);
    return out.finish();
}

void gen_block_into(TokenStreamBuilder& out, const TokenStream& block, Span block_span, ast::ParamList params,
                    bool is_async_body, InstrumentArgs&& args, StringView function_name,
                    ast::PathType concrete_self_type) {
    attr::Level span_level = args.level();
    BodyParts parts;
    parts.span_level = span_level.to_tokens();
    parts.target = args.target();
    parts.follows_from = follows_from_statement(args);
    parts.span_expr = span_expression(args, params, function_name, concrete_self_type, parts.span_level, parts.target);
    parts.block = block;
    parts.block_span = block_span;
    parts.is_async_body = is_async_body;
    // An error is displayed unless `Debug` is asked for; a return value is
    // debug-formatted unless `Display` is asked for.
    parts.err_event = event_tokens(args.err_args, attr::Level(attr::Level::Error), /*display_by_default=*/true);
    parts.ret_event = event_tokens(args.ret_args, span_level, /*display_by_default=*/false);
    gen_body_into(out, parts);
}

}  // namespace vexil
