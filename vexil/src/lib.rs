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

// One pin projection (`Instrumented::poll`) is the only unsafe code.
#![deny(unsafe_code)]

pub mod collector;
pub mod console;
pub mod field;
pub mod filter;
mod instrumented;
pub mod level;
mod macros;
pub mod recording;
pub mod span;
pub mod timeline;

pub use instrumented::{Instrument, Instrumented};
pub use level::Level;
pub use span::{Entered, Id, Span};

#[cfg(feature = "attributes")]
pub use vexil_attributes::instrument;

// What the macros expand to; not part of the API.
#[doc(hidden)]
pub mod __private {
    pub use crate::span::{dispatch_for, level_enabled, log_enabled, new_event, new_span, Parent};
    pub use crate::span::accepts;

    use crate::field::Value;

    pub fn value<T: Value>(value: &T) -> &dyn Value {
        value
    }

    pub fn field_name(name: &str) -> &str {
        name
    }

    pub use crate::field::{DebugError, DebugField, DebugParameter, DebugReturn, DisplayError, DisplayField, DisplayReturn};
}
