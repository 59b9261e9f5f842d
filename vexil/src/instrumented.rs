//! Running futures inside spans.

use std::future::Future;
use std::pin::Pin;
use std::task::{Context, Poll};

use crate::Span;

/// Attaches a span to a value; for futures, the span is entered around every poll.
pub trait Instrument: Sized {
    /// Wraps `self` so that `span` is entered while it is polled and left between polls.
    fn instrument(self, span: Span) -> Instrumented<Self> {
        // Boxing pins the inner future without any unsafe projection.
        Instrumented { inner: Box::pin(self), span }
    }

    /// Wraps `self` in the span entered at this point, if any.
    fn in_current_span(self) -> Instrumented<Self> {
        self.instrument(Span::current())
    }
}

impl<T> Instrument for T {}

/// A value that runs inside a span; made by [`Instrument::instrument`].
#[derive(Debug)]
#[must_use = "futures do nothing unless polled"]
pub struct Instrumented<T> {
    inner: Pin<Box<T>>,
    span: Span,
}

impl<T> Instrumented<T> {
    /// The span the value runs in.
    pub fn span(&self) -> &Span {
        &self.span
    }
}

impl<F: Future> Future for Instrumented<F> {
    type Output = F::Output;

    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<F::Output> {
        let this = self.get_mut();
        let _entered = this.span.enter();
        this.inner.as_mut().poll(cx)
    }
}
