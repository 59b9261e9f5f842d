//! The `#[instrument]` attribute for functions, impl blocks and traits, for the
//! `vexil` instrumentation framework.
//!
//! See [`macro@instrument`].

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

mod abi;
mod from_records;
mod idents;
mod message;
mod to_records;

use abi::{ExpandInput, Expansion, Tokens};
use message::{message, Piece::Text};
use to_records::Input;

/// Instruments a function with a `vexil` span.
///
/// Every call of the function creates a span named after the function, records
/// the function's arguments as fields of the span, and keeps the span entered
/// while the function's body runs. The function keeps its attributes, visibility
/// and signature; only its body changes. Your crate must depend on `vexil`, which
/// the generated code names by absolute paths (`::vexil::...`). The framework re-exports
/// this attribute as `vexil::instrument` (feature `attributes`), whose documentation has a
/// runnable example of every argument; the examples here are not run.
///
/// ```ignore
/// use vexil_attributes::instrument;
///
/// #[instrument]
/// fn connect(host: &str, port: u16) -> std::io::Result<()> {
///     // runs inside a span named "connect", with fields `host` and `port`
///     Ok(())
/// }
/// ```
///
/// # Kinds of function
///
/// - An ordinary function: the span is created and entered only when its level is
///   enabled, and stays entered until the body's value has been produced.
/// - An `async fn`: the span is created on every call, and the function's future runs
///   inside it at every poll.
/// - A method produced by an asynchronous-trait desugaring, whose body only builds and
///   returns a future as its tail expression (`async move { ... }`, bare or in
///   `Box::pin(...)` or another `...Box::pin(...)` call, which stays the call written):
///   the future is instrumented rather than the outer function. A future built in a
///   statement that ends in `;` leaves the function an ordinary one.
///
/// A `const fn` cannot be instrumented.
///
/// # Recorded arguments
///
/// Each argument becomes a field under its name. Integers, floats, `bool`, `str`,
/// `String`, the `NonZero*` types and `Wrapping` (also behind references) are recorded
/// as values, everything else through its `Debug` formatting; an argument whose type
/// has no `Debug` implementation must be skipped. Arguments bound by tuple, struct and
/// tuple-struct patterns are recorded one by one.
///
/// # Arguments
///
/// Arguments go between the parentheses, in any order, optionally separated by
/// commas. Each may be given once unless said otherwise.
///
/// | argument | meaning |
/// |---|---|
/// | `name = "text"`, `name = CONST`, or a bare `"text"` | the span's name (default: the function's name) |
/// | `target = "text"` or `target = CONST` | the span's target (default: `module_path!()`) |
/// | `level = ...` | the span's level (default: info); see below |
/// | `parent = expr` | the span's parent, instead of the span current at the call |
/// | `follows_from = expr` | causes of the span: each item of the iterable `expr` is linked to it |
/// | `skip(a, b, ...)` | arguments not to record; `skip(self)` is common |
/// | `skip_all` | record no argument (not together with `skip`) |
/// | `fields(...)` | extra fields of the span; see below |
/// | `err` or `err(...)` | on an `Err` result, record it as an event; may be repeated, the last wins |
/// | `ret` or `ret(...)` | record the returned value as an event; may be repeated, the last wins |
///
/// Input that is none of these is skipped with a warning at its place.
///
/// ## Levels
///
/// `level = "trace"`, `"debug"`, `"info"`, `"warn"` or `"error"` (any case), a number
/// from `1` (trace) to `5` (error), or a path to a level value such as
/// `level = vexil::Level::DEBUG`.
///
/// ## `err(...)` and `ret(...)`
///
/// Up to two items, separated by a comma: `level = ...` for the event's level (by
/// default error for `err`, the span's level for `ret`), and `Debug` or `Display` for
/// how the value is formatted.
///
/// ```ignore
/// #[instrument(err(Display), ret(level = "debug", Debug))]
/// fn parse(input: &str) -> Result<u32, std::num::ParseIntError> {
///     input.parse()
/// }
/// ```
///
/// ## `fields(...)`
///
/// A comma-separated list of fields, each a name with an optional value:
///
/// - `name = expr` records the value of `expr`; `name = ?expr` records it with
///   `Debug` formatting, `name = %expr` with `Display` formatting;
/// - a name alone, `pending`, declares a field without a value, to be recorded later;
/// - `?name` and `%name` record the variable `name` in scope with `Debug` or `Display`
///   formatting.
///
/// A name is a dotted list of identifiers (`user.id`, `self.peer`), or an expression
/// in braces (`{ KEY }`) naming the field by a constant. A field with the name of an
/// argument replaces that argument's field.
///
/// ```ignore
/// #[instrument(skip(conn), fields(peer = %conn.peer(), request.id = id, pending))]
/// fn handle(conn: &Connection, id: u64) { /* ... */ }
/// ```
///
/// # Impl blocks and traits
///
/// On an `impl` block (inherent or of a trait, generic or `unsafe`) or a trait definition,
/// the attribute instruments every method with a body as if it carried the same attribute,
/// each span named after its method unless `name` is given. Declarations without a body,
/// associated constants and types, macro invocations and `const fn` methods stay as they
/// are; a method with its own `#[instrument(...)]` keeps only that one, and one marked
/// [`macro@no_instrument`] is left out. `skip(x)` skips `x` in the methods that have a
/// parameter `x`, and is an error only when none has one. With an error in the arguments
/// the block stays as written beside the error.
///
/// ```ignore
/// #[instrument(skip(self), level = "debug")]
/// impl Store {
///     fn get(&self, key: &str) -> Option<&str> { /* ... */ }
///     #[no_instrument]
///     fn len(&self) -> usize { /* ... */ }
/// }
/// ```
///
/// # Errors
///
/// Malformed arguments (a repeated argument, an unknown level, `skip` and `skip_all`
/// together, a skipped name that is not an argument, ...) are reported as compile
/// errors at the offending tokens. Errors in the function body are reported by the
/// compiler at their own places, as without the attribute.
#[proc_macro_attribute]
pub fn instrument(args: TokenStream, item: TokenStream) -> TokenStream {
    // The item's body is first offered without its contents, which the engine seldom needs.
    let mut result = expand_once(&args, &item, true);
    if let Ok(None) = result {
        result = expand_once(&args, &item, false);
    }
    match result {
        Ok(Some(output)) => output,
        Ok(None) => compile_error("internal error in `#[instrument]`: the engine asked for a body it was given"),
        Err(text) => compile_error(&message(&[Text("internal error in `#[instrument]`: "), Text(&text)])),
    }
}

/// Leaves a method out of an `impl` block or a trait that carries
/// [`macro@instrument`], which removes the marker. On its own it returns the item
/// unchanged; it takes no arguments.
///
/// ```ignore
/// #[instrument]
/// impl Store {
///     #[no_instrument]
///     fn len(&self) -> usize { /* ... */ }
/// }
/// ```
#[proc_macro_attribute]
pub fn no_instrument(args: TokenStream, item: TokenStream) -> TokenStream {
    let Some(first) = args.into_iter().next() else {
        return item;
    };
    // The item stays, so that its uses compile beside the error.
    let mut out = compile_error_at(first.span(), "`#[no_instrument]` takes no arguments");
    out.extend(item);
    out
}

/// `::core::compile_error! { "message" }` with every token at `span`.
fn compile_error_at(span: Span, text: &str) -> TokenStream {
    let mut literal = Literal::string(text);
    literal.set_span(span);
    let mut message = Group::new(Delimiter::Brace, TokenTree::Literal(literal).into());
    message.set_span(span);
    let mut colons_a = Punct::new(':', Spacing::Joint);
    colons_a.set_span(span);
    let mut colons_b = Punct::new(':', Spacing::Alone);
    colons_b.set_span(span);
    let mut bang = Punct::new('!', Spacing::Alone);
    bang.set_span(span);
    let trees = [
        TokenTree::Punct(colons_a.clone()),
        TokenTree::Punct(colons_b.clone()),
        TokenTree::Ident(Ident::new("core", span)),
        TokenTree::Punct(colons_a),
        TokenTree::Punct(colons_b),
        TokenTree::Ident(Ident::new("compile_error", span)),
        TokenTree::Punct(bang),
        TokenTree::Group(message),
    ];
    trees.into_iter().collect()
}

/// Converts both streams, runs the engine and converts its result back; `None` when the
/// engine needs the body's contents that `withhold` kept back.
fn expand_once(args: &TokenStream, item: &TokenStream, withhold: bool) -> Result<Option<TokenStream>, String> {
    let mut input = Input::new();
    input.add_stream(args.clone())?;
    let args_count = input.records.len();
    input.add_item(item.clone(), withhold)?;
    let records = input.records.as_ptr();
    let mut request = ExpandInput {
        args: Tokens { records, record_count: args_count },
        // The item's records follow the arguments'.
        item: Tokens { records: records.wrapping_add(args_count), record_count: input.records.len() - args_count },
        text: input.text.as_ptr(),
        text_len: input.text.len(),
        span_count: input.span_count()?,
        stack_budget: 0,
    };
    let mut expansion = Expansion::run(&request);
    if expansion.status() == abi::STATUS_NEEDS_DEEP_STACK {
        expansion = Expansion::run_deep(&mut request);
    }
    if expansion.status() == abi::STATUS_NEEDS_CONTENTS && withhold {
        return Ok(None);
    }
    if expansion.status() != abi::STATUS_OK {
        return Err(failure_text(expansion.status(), &expansion.message()));
    }
    match (expansion.records(), expansion.text()) {
        (Some(records), Some(text)) => Ok(Some(from_records::build(records, text, &input)?)),
        (None, _) => Err("the engine returned no records".to_string()),
        (_, None) => Err("the engine returned no text".to_string()),
    }
}

fn failure_text(status: i32, text: &str) -> String {
    let what = match status {
        abi::STATUS_MALFORMED_INPUT => "the engine rejected its input",
        abi::STATUS_OUT_OF_MEMORY => "the engine ran out of memory",
        abi::STATUS_INTERNAL_ERROR => "the engine failed",
        _ => "the engine returned an unknown status",
    };
    if text.is_empty() {
        what.to_string()
    } else {
        message(&[Text(what), Text(": "), Text(text)])
    }
}

/// `::core::compile_error! { "message" }` at the call site: source text, which the
/// compiler lexes in one call with the call-site span (building the trees one by one
/// is much code in every build of the crate, for a path that seldom runs).
fn compile_error(text: &str) -> TokenStream {
    let literal = Literal::string(text).to_string();
    let source = message(&[Text("::core::compile_error! { "), Text(&literal), Text(" }")]);
    match source.parse() {
        Ok(stream) => stream,
        // The text is a path, `!` and a brace group around a literal the compiler
        // printed: it always lexes.
        Err(_) => TokenStream::new(),
    }
}
