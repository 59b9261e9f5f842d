//! `vexil`: spans and events for instrumenting programs.
//!
//! A [`Span`] names a period of work and carries fields; it is entered while the work runs,
//! and events recorded meanwhile belong to it. Spans and events go to a
//! [`Collector`](collector::Collector), installed for a thread ([`collector::set_default`]) or
//! for the process ([`collector::set_global`]). Two come with the crate: the
//! [`Recorder`](recording::Recorder), which keeps everything as plain data for tests, and the
//! [`Console`](console::Console), which prints a tree of spans and events.
//!
//! ```
//! use vexil::{event, span, Level};
//! use vexil::recording::Recorder;
//!
//! let recorder = Recorder::new();
//! vexil::collector::with_default(recorder.clone(), || {
//!     let span = span!(target: "app", Level::INFO, "load", path = "a.toml");
//!     let _entered = span.enter();
//!     event!(target: "app", Level::DEBUG, bytes = 120_u64);
//! });
//! assert_eq!(
//!     recorder.recording().lines(),
//!     ["new load{path=\"a.toml\"}", "enter load", "event in load: bytes=120", "exit load", "close load"],
//! );
//! ```
//!
//! With the `attributes` feature, `#[vexil::instrument]` writes these calls for a function.

#![warn(missing_docs)]
#![forbid(unsafe_code)]

// Everything but the attribute lives in `vexil-core`, so that it compiles while the
// attribute's plug-in is built; its macros name their helpers through `$crate`, and
// the attribute's output names `::vexil::...`, which resolves here.
#[doc(inline)]
pub use vexil_core::*;

/// Instruments a function: every call makes a span named after the function, records the
/// parameters as its fields and keeps it entered while the body runs (at every poll, for an
/// `async fn`).
///
/// ```
/// use vexil::instrument;
/// # use vexil::recording::Recorder;
///
/// #[instrument]
/// fn connect(host: &str, port: u16) -> bool {
///     vexil::event!(vexil::Level::INFO, message = "connecting");
///     port != 0
/// }
///
/// # let recorder = Recorder::new();
/// # vexil::collector::with_default(recorder.clone(), || {
/// assert!(connect("db.local", 5432));
/// # });
/// # assert_eq!(
/// #     recorder.recording().lines(),
/// #     ["new connect{host=\"db.local\" port=5432}", "enter connect", "event in connect: message=\"connecting\"", "exit connect", "close connect"],
/// # );
/// ```
///
/// Integers, floats, `bool`, `str`, `String`, the `NonZero` integers and `Wrapping` (also
/// behind references) are recorded as values; any other parameter through its `Debug`
/// formatting, so a parameter whose type has no `Debug` must be skipped or recorded
/// another way. The arguments below go between the parentheses, in any order, separated by
/// commas. Each example runs under a [`Recorder`](crate::recording::Recorder) and shows what
/// it records.
///
/// `name = "..."` (or a bare string) names the span; `target = "..."` sets its target
/// (`module_path!()` by default); `level = "debug"` (or `1` to `5` for trace to error, or a
/// [`Level`] such as `Level::WARN`) sets its level, `info` by default:
///
/// ```
/// # use vexil::recording::Recorder;
/// #[vexil::instrument(name = "load", target = "app::config", level = "debug")]
/// fn read_config() {}
///
/// #[vexil::instrument("save", level = vexil::Level::WARN)]
/// fn write_config() {}
///
/// # let recorder = Recorder::new();
/// # vexil::collector::with_default(recorder.clone(), || {
/// read_config();
/// write_config();
/// # });
/// let recording = recorder.recording();
/// let load = recording.span_named("load").unwrap();
/// assert_eq!((load.target.as_str(), load.level), ("app::config", vexil::Level::DEBUG));
/// assert_eq!(recording.span_named("save").unwrap().level, vexil::Level::WARN);
/// ```
///
/// `skip(a, ...)` leaves parameters out, `skip_all` all of them; `fields(...)` adds fields
/// as [`span!`] writes them (`name = value`, `name = ?value`, `name = %value`, dotted
/// names, `name = field::Empty` to record later), which may read the parameters and `self`;
/// a field named like a parameter replaces it:
///
/// ```
/// # use vexil::recording::Recorder;
/// struct Pool { name: &'static str }
///
/// impl Pool {
///     #[vexil::instrument(skip(self, secret), fields(pool = self.name, user.len = user.len(), kind = ?kind))]
///     fn login(&self, user: &str, secret: &str, kind: Option<u8>) {}
/// }
///
/// #[vexil::instrument(skip_all, fields(rows = vexil::field::Empty))]
/// fn import(data: Vec<u8>) {
///     vexil::Span::current().record("rows", &data.len());
/// }
///
/// # let recorder = Recorder::new();
/// # vexil::collector::with_default(recorder.clone(), || {
/// Pool { name: "main" }.login("ana", "hunter2", Some(1));
/// import(vec![1, 2, 3]);
/// # });
/// let lines = recorder.recording().lines();
/// assert_eq!(lines[0], "new login{user=\"ana\" pool=\"main\" user.len=3 kind=Some(1)}");
/// assert_eq!(lines[4..], ["new import{rows=3}", "enter import", "record import", "exit import", "close import"]);
/// assert_eq!(recorder.recording().span_named("import").unwrap().field("rows"), Some(&vexil::field::FieldValue::Unsigned(3)));
/// ```
///
/// `ret` records the return value as an event (`Debug` by default, `ret(Display)` for
/// `Display`, at the span's level unless `ret(level = ...)`); `err` records the error of an
/// `Err` result (`Display` by default, `err(Debug)` for `Debug`, at `error` unless
/// `err(level = ...)`):
///
/// ```
/// # use vexil::recording::Recorder;
/// #[vexil::instrument(ret, err)]
/// fn parse(text: &str) -> Result<u16, std::num::ParseIntError> {
///     text.parse()
/// }
///
/// #[vexil::instrument(ret(Display, level = "debug"))]
/// fn greeting() -> String {
///     "hello".to_string()
/// }
///
/// #[vexil::instrument(err(Debug, level = "warn"))]
/// fn check(n: u8) -> Result<(), Vec<u8>> {
///     if n > 9 { Err(vec![n]) } else { Ok(()) }
/// }
///
/// # let recorder = Recorder::new();
/// # vexil::collector::with_default(recorder.clone(), || {
/// let _ = (parse("80"), parse("x"), greeting(), check(10));
/// # });
/// let events: Vec<String> = recorder.recording().lines().into_iter().filter(|line| line.starts_with("event")).collect();
/// assert_eq!(events, [
///     "event in parse: return=80",
///     "event in parse: error=invalid digit found in string",
///     "event in greeting: return=hello",
///     "event in check: error=[10]",
/// ]);
/// let levels: Vec<vexil::Level> = recorder.recording().events.iter().map(|event| event.level).collect();
/// assert_eq!(levels, [vexil::Level::INFO, vexil::Level::ERROR, vexil::Level::DEBUG, vexil::Level::WARN]);
/// ```
///
/// `parent = ...` gives the span a parent (`None`, a span or an id) instead of the span
/// entered at the call; `follows_from = ...` links each span (or id) of an iterable as a
/// cause:
///
/// ```
/// # use vexil::recording::Recorder;
/// # use vexil::{span, Level, Span};
/// #[vexil::instrument(parent = None, follows_from = causes)]
/// fn background(causes: Vec<Span>) {}
///
/// # let recorder = Recorder::new();
/// # vexil::collector::with_default(recorder.clone(), || {
/// let request = span!(Level::INFO, "request");
/// let _entered = request.enter();
/// background(vec![request.clone()]);
/// # });
/// let recording = recorder.recording();
/// let spawned = recording.span_named("background").unwrap();
/// assert_eq!((spawned.parent, spawned.follows_from.clone()), (None, vec![recording.span_named("request").unwrap().id]));
/// ```
///
/// An `async fn` is entered at each poll and left between them; an `async-trait` method is
/// instrumented through the future it builds:
///
/// ```
/// # use vexil::recording::Recorder;
/// # use std::future::Future;
/// #[vexil::instrument(ret)]
/// async fn double(n: u32) -> u32 {
///     n * 2
/// }
///
/// # let recorder = Recorder::new();
/// # vexil::collector::with_default(recorder.clone(), || {
/// # let waker = std::task::Waker::noop();
/// # let mut cx = std::task::Context::from_waker(&waker);
/// let mut future = std::pin::pin!(double(21));
/// assert_eq!(future.as_mut().poll(&mut cx), std::task::Poll::Ready(42));
/// # });
/// assert_eq!(
///     recorder.recording().lines(),
///     ["new double{n=21}", "enter double", "event in double: return=42", "exit double", "close double"],
/// );
/// ```
///
/// A `const fn` cannot be instrumented; misspelt arguments are errors at their place, and
/// input that is no argument at all is skipped with a warning.
///
/// On an `impl` block or a trait, the attribute instruments every method with a body as if
/// each carried it, with its own name as the span's name. `skip(x)` skips `x` in the
/// methods that have it; a method with its own `#[instrument(...)]` keeps only that one, and
/// [`macro@no_instrument`] leaves a method out. A `const fn` method is left as it is.
///
/// ```
/// # use vexil::recording::Recorder;
/// struct Counter(u32);
///
/// #[vexil::instrument(skip(self), level = "debug")]
/// impl Counter {
///     fn add(&mut self, n: u32) {
///         self.0 += n;
///     }
///     #[vexil::no_instrument]
///     fn get(&self) -> u32 {
///         self.0
///     }
/// }
///
/// # let recorder = Recorder::new();
/// # vexil::collector::with_default(recorder.clone(), || {
/// let mut counter = Counter(0);
/// counter.add(2);
/// assert_eq!(counter.get(), 2);
/// # });
/// assert_eq!(recorder.recording().lines(), ["new add{n=2}", "enter add", "exit add", "close add"]);
/// ```
#[cfg(feature = "attributes")]
pub use vexil_attributes::instrument;

/// Leaves a method out of an `impl` block or a trait that carries `#[instrument]`. On its
/// own it changes nothing; it takes no arguments.
#[cfg(feature = "attributes")]
pub use vexil_attributes::no_instrument;
