//! Running futures inside spans.

use std::future::Future;
use std::pin::Pin;
use std::task::{Context, Poll};

use crate::Span;

/// Attaches a span to a value; for futures, the span is entered around every poll.
pub trait Instrument: Sized {
    /// Wraps `self` so that `span` is entered while it is polled and left between polls.
    fn instrument(self, span: Span) -> Instrumented<Self> {
        Instrumented { inner: self, span }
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
    // Pinned whenever the `Instrumented` is (see `poll`); never moved out of a pinned one.
    inner: T,
    span: Span,
}

impl<T> Instrumented<T> {
    /// The span the value runs in.
    pub fn span(&self) -> &Span {
        &self.span
    }

    /// The wrapped value.
    pub fn inner(&self) -> &T {
        &self.inner
    }

    /// Gives back the wrapped value, leaving the span.
    pub fn into_inner(self) -> T {
        self.inner
    }
}

impl<F: Future> Future for Instrumented<F> {
    type Output = F::Output;

    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<F::Output> {
        // SAFETY: a pin projection of `inner`, the only place that reaches a pinned
        // `Instrumented<F>` mutably. It is sound because `inner` is never moved while pinned:
        // nothing here moves it, `Instrumented` has no `Drop` that could, it is not
        // `repr(packed)`, it is `Unpin` only when `F` is (the auto trait follows the fields),
        // and the only ways to the value by `&mut` or by value (`into_inner`) take the
        // wrapper unpinned. The span is used through a shared reference only.
        #[allow(unsafe_code)]
        let (inner, span) = unsafe {
            let this = self.get_unchecked_mut();
            (Pin::new_unchecked(&mut this.inner), &this.span)
        };
        let _entered = span.enter();
        inner.poll(cx)
    }
}
