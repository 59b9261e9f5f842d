//! The body of the `vexil` framework: spans, events, collectors and the macros.
//!
//! Depend on `vexil`, which re-exports all of this (and, with its `attributes` feature,
//! the `#[instrument]` attribute): this crate is separate so that it compiles while
//! the attribute's plug-in is still being built. The examples name it `vexil`.

#![warn(missing_docs)]
// One pin projection (`Instrumented::poll`) is the only unsafe code.
#![deny(unsafe_code)]

pub mod collector;
pub mod console;
mod early_exit;
mod entered;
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

// What the macros expand to; not part of the API.
#[doc(hidden)]
pub mod __private {
    pub use crate::early_exit::{observe, observe_result, Branch, FromResidual};
    pub use crate::span::{level_enabled, log_enabled, new_span, record_event, Parent};
    pub use core::ops::ControlFlow;

    use crate::field::Value;

    pub fn value<T: Value>(value: &T) -> &dyn Value {
        value
    }

    pub fn field_name(name: &str) -> &str {
        name
    }

    pub use crate::field::{
        DebugErrorText, DebugFieldText, DebugReturnText, DisplayErrorText, DisplayFieldText, DisplayReturnText,
        ParameterText,
    };
}
