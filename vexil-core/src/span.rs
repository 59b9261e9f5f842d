//! Spans: named periods of work, entered while their work runs.

use std::fmt;
use std::marker::PhantomData;
use std::num::NonZeroU64;

use crate::collector::{self, Dispatch, EventAttrs, SpanAttrs};
use crate::entered;
use crate::field::FieldSet;
use crate::Level;

/// Identifies a span within its collector.
#[derive(Clone, Copy, PartialEq, Eq, Hash, PartialOrd, Ord)]
pub struct Id(NonZeroU64);

impl Id {
    /// The id numbered `n`; `None` for zero.
    pub fn from_u64(n: u64) -> Option<Id> {
        NonZeroU64::new(n).map(Id)
    }

    /// The id numbered `index + 1`: collectors that count their spans give out 1, 2, 3...
    pub fn nth(index: usize) -> Id {
        Id(NonZeroU64::MIN.saturating_add(index as u64))
    }

    /// The id's number.
    pub fn into_u64(self) -> u64 {
        self.0.get()
    }
}

impl fmt::Debug for Id {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Id({})", self.0)
    }
}

/// A span, or a disabled one that records nothing. Clones are handles to the same span; the
/// span is closed when the last of them is dropped.
pub struct Span {
    inner: Option<Inner>,
}

struct Inner {
    id: Id,
    dispatch: Dispatch,
}

impl Span {
    /// A disabled span.
    pub const fn none() -> Span {
        Span { inner: None }
    }

    /// The innermost span entered on this thread for the collector in force, or a disabled
    /// span.
    pub fn current() -> Span {
        collector::with_current(|dispatch| {
            let dispatch = dispatch?;
            let id = entered::innermost(dispatch.key())?;
            // An entered span is alive: its `Entered` guard borrows a handle.
            dispatch.handles().add(id);
            Some(Inner { id, dispatch: dispatch.clone() })
        })
        .map_or(Span::none(), |inner| Span { inner: Some(inner) })
    }

    /// `true` when the span records nothing.
    pub fn is_disabled(&self) -> bool {
        self.inner.is_none()
    }

    /// The span's id; `None` when disabled.
    pub fn id(&self) -> Option<Id> {
        self.inner.as_ref().map(|inner| inner.id)
    }

    /// Enters the span on this thread until the guard is dropped.
    #[must_use = "the span is left as soon as the guard is dropped"]
    #[inline]
    pub fn enter(&self) -> Entered<'_> {
        if let Some(inner) = &self.inner {
            inner.enter();
        }
        Entered { span: self, _not_send: PhantomData }
    }

    /// Runs `body` inside the span.
    pub fn in_scope<R>(&self, body: impl FnOnce() -> R) -> R {
        let _entered = self.enter();
        body()
    }

    /// Links `cause` (a span or a span id) to this span as one it follows from.
    pub fn follows_from(&self, cause: impl AsId) -> &Span {
        if let (Some(inner), Some(cause)) = (&self.inner, cause.as_id()) {
            inner.dispatch.collector().follows_from(inner.id, cause);
        }
        self
    }

    /// Records a value for the field `name`, typically one declared with
    /// [`Empty`](crate::field::Empty).
    pub fn record(&self, name: &str, value: &dyn crate::field::Value) -> &Span {
        if let Some(inner) = &self.inner {
            inner.dispatch.collector().record(inner.id, &[(name, value)]);
        }
        self
    }
}

impl Inner {
    #[inline(never)]
    fn enter(&self) {
        entered::push(self.id, self.dispatch.key());
        self.dispatch.collector().enter(self.id);
    }

    #[inline(never)]
    fn exit(&self) {
        self.dispatch.collector().exit(self.id);
        entered::pop(self.id, self.dispatch.key());
    }

    // The last handle is gone. A guard that was forgotten (`mem::forget`) on this thread
    // left the span on the entered stack: it is taken off and exited first, so that the
    // closed span is never handed out again as the current one or as a parent.
    #[inline(never)]
    fn release(&self) {
        if !self.dispatch.handles().release(self.id) {
            return;
        }
        let forgotten = entered::remove_all(self.id, self.dispatch.key());
        let collector = self.dispatch.collector();
        for _ in 0..forgotten {
            collector.exit(self.id);
        }
        collector.close(self.id);
    }
}

impl Clone for Span {
    fn clone(&self) -> Span {
        let inner = self.inner.as_ref().map(|inner| {
            inner.dispatch.handles().add(inner.id);
            Inner { id: inner.id, dispatch: inner.dispatch.clone() }
        });
        Span { inner }
    }
}

impl Drop for Span {
    #[inline]
    fn drop(&mut self) {
        if let Some(inner) = &self.inner {
            inner.release();
        }
    }
}

impl fmt::Debug for Span {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self.id() {
            Some(id) => write!(f, "Span({})", id.into_u64()),
            None => f.write_str("Span(disabled)"),
        }
    }
}

/// Keeps a span entered; made by [`Span::enter`].
pub struct Entered<'a> {
    span: &'a Span,
    // Entering is per thread, so the guard stays on its thread.
    _not_send: PhantomData<*const ()>,
}

impl Drop for Entered<'_> {
    #[inline]
    fn drop(&mut self) {
        if let Some(inner) = &self.span.inner {
            inner.exit();
        }
    }
}

impl fmt::Debug for Entered<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Entered({:?})", self.span)
    }
}

/// What names a span: a span, a span id, or `None` for no span (a parent of `None` makes a
/// root span).
#[diagnostic::on_unimplemented(
    message = "`{Self}` does not name a span",
    label = "expected a span or a span id",
    note = "a parent or a cause is `None`, a `Span`, a `&Span`, an `Id` or an `Option<Id>`"
)]
pub trait AsId {
    /// The id of the span named; `None` for no span or a disabled one.
    fn as_id(&self) -> Option<Id>;
}

impl AsId for Span {
    fn as_id(&self) -> Option<Id> {
        self.id()
    }
}

impl AsId for Id {
    fn as_id(&self) -> Option<Id> {
        Some(*self)
    }
}

impl AsId for Option<Id> {
    fn as_id(&self) -> Option<Id> {
        *self
    }
}

impl<T: AsId + ?Sized> AsId for &T {
    fn as_id(&self) -> Option<Id> {
        (**self).as_id()
    }
}

/// Where a new span or event gets its parent from.
#[doc(hidden)]
pub enum Parent {
    /// The span entered on this thread, if any.
    Contextual,
    Explicit(Option<Id>),
}

impl Parent {
    pub fn explicit(parent: impl AsId) -> Parent {
        Parent::Explicit(parent.as_id())
    }

    fn resolve(self, dispatch: &Dispatch) -> Option<Id> {
        match self {
            Parent::Contextual => entered::innermost(dispatch.key()),
            Parent::Explicit(id) => id,
        }
    }
}

// The macros' questions about levels: an inlined check of the most verbose level of all
// collectors first, so that a level off everywhere costs one load and a branch, and the
// collector in force asked only past it.

#[doc(hidden)]
#[inline]
pub fn level_enabled(level: Level) -> bool {
    collector::any_records(level) && collector::current_records(level)
}

#[doc(hidden)]
#[inline]
pub fn log_enabled(level: Level) -> bool {
    collector::any_logs(level) && current_logs(level)
}

#[inline(never)]
fn current_logs(level: Level) -> bool {
    collector::with_current(|dispatch| dispatch.is_some_and(|dispatch| dispatch.collector().log_enabled(level)))
}

/// The body of `span!`, once its level is enabled ([`level_enabled`]): the span, if the
/// collector in force takes spans of `target` at `level`. Out of line, so that the caller's
/// code is one call, kept out of the way of the path that records nothing.
#[doc(hidden)]
#[cold]
pub fn new_span(target: &str, level: Level, parent: Parent, name: &str, fields: &FieldSet<'_>) -> Span {
    let Some(dispatch) = dispatch_taking(target, level) else {
        return Span::none();
    };
    let parent = parent.resolve(&dispatch);
    let id = dispatch.collector().new_span(&SpanAttrs { name, target, level, parent, fields });
    Span { inner: Some(Inner { id, dispatch }) }
}

/// The body of `event!`, once its level is enabled: records the event, if the collector in
/// force takes events of `target` at `level`.
#[doc(hidden)]
#[cold]
pub fn record_event(target: &str, level: Level, parent: Parent, fields: &FieldSet<'_>) {
    if let Some(dispatch) = dispatch_taking(target, level) {
        let span = parent.resolve(&dispatch);
        dispatch.collector().event(&EventAttrs { target, level, span, fields });
    }
}

/// The collector in force, if it takes spans and events of `target` at `level`. Asked
/// with the thread's state released: the collector's code may use it.
fn dispatch_taking(target: &str, level: Level) -> Option<Dispatch> {
    let dispatch = collector::with_current(|dispatch| dispatch.cloned())?;
    dispatch.collector().enabled(target, level).then_some(dispatch)
}
