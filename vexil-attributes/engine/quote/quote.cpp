/*
 * Turns a prepared template and its bindings into tokens, and keeps the list of the engine's own
 * templates. A Template holds either a flat program of steps or an error; expand_into makes one
 * Expansion over the program, binds its slots, then walks the steps into the builder. A repetition
 * is a loop in that walk: entering it replaces the lists in the slot table by their current
 * elements, and leaving it puts the lists back. A failed binding or step ends in a compile error
 * in the output. SourceTemplate objects link themselves into a registry when constructed, and the
 * first get() parses those registered by then.
 */
#include "quote/quote.h"

#include "quote/compile_error.h"
#include "tokens/literal.h"
#include "tokens/pod_vector.h"

namespace vexil {

using quote_detail::Op;
using quote_detail::OpKind;

// ---- Values and lone tokens -------------------------------------------------------

Value::Value(const TokenStream& stream) noexcept : kind_(Kind::Stream) { ::new (&stream_) TokenStream(stream); }
Value::Value(const TokenTree& tree) noexcept : kind_(Kind::Tree) { ::new (&tree_) TokenTree(tree); }

Value::Value(StringView text) : Value(Kind::Literal, make_string_literal(text)) {}

// `other` keeps its kind and a moved-from member of that kind, so its own destructor still
// destroys the right one.
Value::Value(Value&& other) noexcept : kind_(other.kind_) {
    switch (kind_) {
        case Kind::Stream: ::new (&stream_) TokenStream(std::move(other.stream_)); break;
        case Kind::Tree: ::new (&tree_) TokenTree(std::move(other.tree_)); break;
        case Kind::Ident:
        case Kind::Literal: ::new (&text_) String(std::move(other.text_)); break;
        case Kind::List: ::new (&list_) List(std::move(other.list_)); break;
    }
}

Value::Value(const Value& other) : kind_(other.kind_) {
    switch (kind_) {
        case Kind::Stream: ::new (&stream_) TokenStream(other.stream_); break;
        case Kind::Tree: ::new (&tree_) TokenTree(other.tree_); break;
        case Kind::Ident:
        case Kind::Literal: ::new (&text_) String(other.text_); break;
        case Kind::List: ::new (&list_) List(other.list_); break;
    }
}

// The union does not know its live member; `kind_` alone selects the destructor, so it must always
// match what was constructed.
void Value::destroy() noexcept {
    switch (kind_) {
        case Kind::Stream: stream_.~TokenStream(); break;
        case Kind::Tree: tree_.~TokenTree(); break;
        case Kind::Ident:
        case Kind::Literal: text_.~String(); break;
        case Kind::List: list_.~List(); break;
    }
}

Value Value::ident(StringView text) { return Value(Kind::Ident, String(text)); }

Value Value::list(std::initializer_list<Value> items) {
    List list;
    list.reserve(items.size());
    // Elements of an initializer list are const, so each one is copied, not moved.
    for (const Value& item : items) list.emplace_back(item);
    return Value(ListTag{}, std::move(list));
}

TokenTree string_literal(StringView value, Span span) {
    return TokenTree::literal(make_string_literal(value), span);
}

// ---- Templates ------------------------------------------------------------------

Result<Template> Template::try_parse(StringView text) {
    VX_TRY(quote_detail::Program&& program, quote_detail::prepare_template(text));
    return Template(std::move(program));
}

Template Template::parse(StringView text) {
    auto parsed = try_parse(text);
    if (parsed) return std::move(parsed).value();
    return broken(parsed.error().first_text());
}

// `error` must not be empty: ok() tests nothing else, and an empty one would make this a valid
// template with no steps.
Template Template::broken(String error) {
    Template t;
    t.error_ = std::move(error);
    return t;
}

namespace {

// A function-local static is initialised on first call, so templates in other source files can
// register during start-up in whatever order their constructors run.
const SourceTemplate*& registry_head() {
    static const SourceTemplate* head = nullptr;
    return head;
}

}  // namespace

// `next_` takes the old head before the body replaces it, so registering A and then B gives the
// list B, A.
SourceTemplate::SourceTemplate(StringView name, StringView text) noexcept
    : name_(name), text_(text), next_(registry_head()) {
    registry_head() = this;
}

// Run once, as the initialisation of a function-local static: the language makes that
// thread-safe with no lock or atomic of ours (<mutex> and <atomic> were a noticeable
// share of the engine's compile time). After an allocation failure the next use runs
// it again, from the first template.
bool SourceTemplate::prepare_registered() {
    for (const SourceTemplate* t = first(); t; t = t->next_) {
        // The pointer is set only once its Template is complete. If an exception cuts the run
        // short, the finished ones stay and the rerun passes over them.
        if (!t->template_) t->template_ = new Template(Template::parse(t->text_));
    }
    return true;
}

const Template& SourceTemplate::get() const {
    // One flag shared by all SourceTemplate objects, not one per object. A template registered
    // after it is set is never prepared and falls through to `late`.
    static const bool prepared = prepare_registered();
    (void)prepared;
    if (template_) return *template_;
    static const Template late = Template::broken("a template was registered after the first use of templates");
    return late;
}

const SourceTemplate* SourceTemplate::first() { return registry_head(); }

// One expansion: the bound value of every slot, and the repetitions being walked.
class Expansion {
public:
    Expansion(const quote_detail::Program& program, TokenStreamBuilder& out, Span span)
        : program_(program), out_(out), span_(span) {
        current_.reserve(program.names.size());
        // Null marks a slot as unbound, which is how bind() finds the missing ones.
        for (size_t slot = 0; slot < program.names.size(); ++slot) current_.push_back(nullptr);
    }

    // Stores pointers to the bound values, not copies, so the bindings must outlive run(). Each
    // name must match exactly one slot, and each slot must end up with a value.
    Status bind(Slice<Binding> bindings) {
        for (size_t i = 0; i < bindings.size(); ++i) {
            const Binding& binding = bindings[i];
            for (size_t j = 0; j < i; ++j)
                if (bindings[j].name == binding.name) return fail("`#", binding.name, "` is bound twice");
            size_t slot = 0;
            while (slot < program_.names.size() && program_.names[slot] != binding.name) ++slot;
            if (slot == program_.names.size()) return fail("`#", binding.name, "` is not used by the template");
            current_[slot] = &binding.value;
        }
        for (size_t slot = 0; slot < current_.size(); ++slot)
            if (!current_[slot]) return fail("no value bound to `#", program_.names[slot], "`");
        return success();
    }

    // `i` is the index of the step to run. With a Repeat at 2 and its RepeatEnd at 5, zero
    // repetitions jump from 2 to 6, and each further iteration jumps from 5 back to 3, past the
    // Repeat, so that it is not entered again.
    Status run() {
        const PodVector<Op>& ops = program_.ops;
        size_t i = 0;
        while (i < ops.size()) {
            const Op& op = ops[i];
            switch (op.kind) {
                case OpKind::Ident: out_.ident(text(op), span_); break;
                case OpKind::Literal: out_.literal(text(op), span_); break;
                case OpKind::Punct: out_.punct(op.ch, op.spacing, span_); break;
                case OpKind::Open: out_.open_group(op.delimiter, span_); break;
                case OpKind::Close: out_.close_group(); break;
                case OpKind::Interpolate: VX_CHECK(interpolate(op.a)); break;
                case OpKind::Repeat: {
                    VX_TRY(bool entered, enter(uint32_t(i)));
                    if (!entered) {
                        i = op.a + 1;
                        continue;
                    }
                    break;
                }
                case OpKind::RepeatEnd:
                    if (next_iteration()) {
                        i = op.a + 1;
                        continue;
                    }
                    break;
            }
            ++i;
        }
        return success();
    }

    // The message joined from its pieces here, so callers hold no string.
    SyntaxError fail(StringView a, StringView b = {}, StringView c = {},
                     StringView d = {}) const {
        return SyntaxError(span_, concat(a, b, c, d));
    }

private:
    // A list being walked and the slot it came from, kept here because `current_` holds one of its
    // elements meanwhile.
    struct Driver {
        uint32_t slot;
        const Value* list;
    };
    struct Frame {
        uint32_t repeat_op;
        uint32_t iteration;
        uint32_t count;
        size_t drivers_begin;  // its drivers are drivers_[drivers_begin ..]
    };

    StringView text(const Op& op) const { return StringView(program_.text).substr(op.a, op.b); }

    // Null for a value that is not a list; such a value does not drive a repetition and is the
    // same in every iteration.
    static const Value::List* as_list(const Value* v) {
        return v->kind_ == Value::Kind::List ? &v->list_ : nullptr;
    }

    Status interpolate(uint32_t slot) {
        const Value& v = *current_[slot];
        switch (v.kind_) {
            case Value::Kind::Stream: out_.append(v.stream_); break;
            case Value::Kind::Tree: out_.append(v.tree_); break;
            case Value::Kind::Ident: out_.ident(v.text_, span_); break;
            case Value::Kind::Literal: out_.literal(v.text_, span_); break;
            // Reached when a list is used outside a repetition, or when lists are nested deeper
            // than the repetitions around the slot.
            case Value::Kind::List:
                return fail("`#", program_.names[slot], "` is a list or optional value: use it inside `#( ... )*`");
        }
        return success();
    }

    // Starts the repetition at `repeat_op`; false when it repeats zero times.
    Result<bool> enter(uint32_t repeat_op) {
        // The slots include those used only in inner repetitions, so nested lists lose one level
        // per repetition. With `x` bound to [[a, b], [c]], the outer one runs twice and the inner
        // one runs 2 times, then once. A flat list there would be reduced to single values by the
        // outer one, and the inner one would fail.
        const quote_detail::Repetition& rep = program_.repetitions[program_.ops[repeat_op].b];
        // `drivers_` is a stack shared by the open repetitions; this one owns the part from
        // `begin` on.
        size_t begin = drivers_.size();
        const Value::List* first = nullptr;
        for (uint32_t slot : rep.slots) {
            const Value::List* list = as_list(current_[slot]);
            if (!list) continue;
            if (first && list->size() != first->size()) {
                drivers_.truncate(begin);
                return fail(concat("lists of different lengths in one repetition: `#", program_.names[slot],
                                   "` has ", decimal(list->size())),
                            " elements, another ", decimal(first->size()));
            }
            first = list;
            drivers_.push_back({slot, current_[slot]});
        }
        // No driver was pushed in this case, so there is nothing to take off the stack.
        if (!first) return fail("repetition over no list or optional value");
        // `current_` has not been changed yet, so dropping the drivers is enough to undo the
        // entry.
        if (first->empty()) {
            drivers_.truncate(begin);
            return false;
        }
        frames_.push_back({repeat_op, 0, uint32_t(first->size()), begin});
        select(frames_.back());
        return true;
    }

    // Moves the innermost repetition on; false (and the lists restored) when it is done.
    bool next_iteration() {
        Frame& frame = frames_.back();
        // Counts up before testing, so the separator goes only between iterations: with a count of
        // 3 it is written at 1 and 2, and at 3 the repetition ends.
        if (++frame.iteration < frame.count) {
            out_.puncts(program_.repetitions[program_.ops[frame.repeat_op].b].separator, span_);
            select(frame);
            return true;
        }
        // Without this, a later repetition over the same slot would find the last element instead
        // of the list.
        for (size_t d = frame.drivers_begin; d < drivers_.size(); ++d) current_[drivers_[d].slot] = drivers_[d].list;
        drivers_.truncate(frame.drivers_begin);
        frames_.pop_back();
        return false;
    }

    void select(const Frame& frame) {
        // Indexes the list saved in the driver, since `current_` already holds the previous
        // element after the first iteration.
        for (size_t d = frame.drivers_begin; d < drivers_.size(); ++d)
            current_[drivers_[d].slot] = &(*as_list(drivers_[d].list))[frame.iteration];
    }

    const quote_detail::Program& program_;
    TokenStreamBuilder& out_;
    Span span_;
    PodVector<const Value*> current_;  // slot -> value in the current iteration
    PodVector<Driver> drivers_;
    PodVector<Frame> frames_;
};

Status Template::expand_into(TokenStreamBuilder& out, Span span, Slice<Binding> bindings) const {
    // The caller may have groups open already; only those above this depth are closed after a
    // failure. With `depth` 1 and a failure inside two template groups, 3 are open and 2 get
    // closed.
    size_t depth = out.open_groups();
    Status status = success();
    if (!ok()) {
        status = SyntaxError(span, concat("malformed template: ", error_));
    } else {
        Expansion expansion(program_, out, span);
        status = expansion.bind(bindings);
        if (status) status = expansion.run();
    }
    // Beyond this point the expansion has failed. Tokens already written stay in `out`, and the
    // error follows them inside whatever group was open.
    if (status) return status;
    // A fault of ours, shown to the user as a compile error instead of a crash.
    append_compile_error(out, SyntaxError(span, concat("internal error: ", status.error().first_text())));
    while (out.open_groups() > depth) out.close_group();
    return status;
}

TokenStream Template::expand(Span span, Slice<Binding> bindings) const {
    TokenStreamBuilder out;
    // Room for the template's own tokens: no growth until the first interpolation.
    out.reserve(program_.ops.size(), program_.text.size());
    (void)expand_into(out, span, bindings);
    // The status can be dropped above because a failure is already in the stream as a compile
    // error.
    return out.finish();
}

TokenStream Template::expand(Span span, std::initializer_list<Binding> bindings) const {
    return expand(span, Slice<Binding>(bindings.begin(), bindings.size()));
}

}  // namespace vexil
