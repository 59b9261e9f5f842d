//! Collectors receive spans and events; the program chooses one per thread or per process.

use std::cell::RefCell;
use std::fmt;
use std::sync::atomic::{AtomicU64, Ordering};
use std::sync::{Arc, OnceLock};

use crate::field::FieldSet;
use crate::span::Id;
use crate::Level;

/// What a collector learns about a new span.
pub struct SpanAttrs<'a> {
    pub name: &'a str,
    pub target: &'a str,
    pub level: Level,
    /// The explicit parent, or else the span entered on this thread when it was made.
    pub parent: Option<Id>,
    pub fields: &'a FieldSet<'a>,
}

/// What a collector learns about an event.
pub struct EventAttrs<'a> {
    pub target: &'a str,
    pub level: Level,
    /// The span the event happened in: the explicit parent, or else the entered span.
    pub span: Option<Id>,
    pub fields: &'a FieldSet<'a>,
}

/// Receives the spans and events of the threads it is installed on.
///
/// Only spans and events at or below [`max_level`](Collector::max_level) reach it. A span is
/// closed once, when its last [`Span`](crate::Span) handle is dropped.
pub trait Collector: Send + Sync + 'static {
    /// The most verbose level recorded; `None` records nothing.
    fn max_level(&self) -> Option<Level>;

    /// Whether log output is on for `level`; off unless a collector turns it on.
    fn log_enabled(&self, _level: Level) -> bool {
        false
    }

    /// Registers a new span and gives its id.
    fn new_span(&self, span: &SpanAttrs<'_>) -> Id;

    /// Records values for fields of an existing span.
    fn record(&self, span: Id, fields: &FieldSet<'_>);

    /// Notes that `span` follows from `cause`.
    fn follows_from(&self, span: Id, cause: Id);

    /// Records an event.
    fn event(&self, event: &EventAttrs<'_>);

    /// The span is entered on the current thread.
    fn enter(&self, span: Id);

    /// The span is left on the current thread.
    fn exit(&self, span: Id);

    /// The last handle of the span is gone.
    fn close(&self, span: Id);
}

/// An installed collector, shared by the spans made through it.
#[derive(Clone)]
pub struct Dispatch {
    collector: Arc<dyn Collector>,
    // Tells installations apart, also two of the same collector value.
    key: u64,
}

impl Dispatch {
    pub fn new(collector: impl Collector) -> Dispatch {
        static NEXT_KEY: AtomicU64 = AtomicU64::new(1);
        Dispatch { collector: Arc::new(collector), key: NEXT_KEY.fetch_add(1, Ordering::Relaxed) }
    }

    pub fn collector(&self) -> &dyn Collector {
        &*self.collector
    }

    pub(crate) fn same(&self, other: &Dispatch) -> bool {
        self.key == other.key
    }
}

impl fmt::Debug for Dispatch {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Dispatch({})", self.key)
    }
}

static GLOBAL: OnceLock<Dispatch> = OnceLock::new();

thread_local! {
    // Collectors installed on this thread, the last one in force.
    static THREAD_DEFAULTS: RefCell<Vec<Dispatch>> = const { RefCell::new(Vec::new()) };
}

/// The error of a second [`set_global`].
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct GlobalAlreadySet;

impl fmt::Display for GlobalAlreadySet {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("a global collector is already set")
    }
}

impl std::error::Error for GlobalAlreadySet {}

/// Installs `collector` for the whole process, once; threads without their own collector use it.
pub fn set_global(collector: impl Collector) -> Result<(), GlobalAlreadySet> {
    let mut installed = false;
    GLOBAL.get_or_init(|| {
        installed = true;
        Dispatch::new(collector)
    });
    if installed {
        Ok(())
    } else {
        Err(GlobalAlreadySet)
    }
}

/// Keeps a thread's collector installed; dropping it restores the previous one.
#[must_use = "the collector is uninstalled when the guard is dropped"]
pub struct DefaultGuard {
    key: u64,
    // Installed per thread, so the guard stays on its thread.
    _not_send: std::marker::PhantomData<*const ()>,
}

impl fmt::Debug for DefaultGuard {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "DefaultGuard({})", self.key)
    }
}

/// Installs `collector` for the current thread until the guard is dropped.
pub fn set_default(collector: impl Collector) -> DefaultGuard {
    let dispatch = Dispatch::new(collector);
    let key = dispatch.key;
    THREAD_DEFAULTS.with(|defaults| defaults.borrow_mut().push(dispatch));
    DefaultGuard { key, _not_send: std::marker::PhantomData }
}

impl Drop for DefaultGuard {
    fn drop(&mut self) {
        let key = self.key;
        // Guards may be dropped out of order; remove exactly this installation.
        let _ = THREAD_DEFAULTS.try_with(|defaults| {
            let mut defaults = defaults.borrow_mut();
            if let Some(at) = defaults.iter().rposition(|dispatch| dispatch.key == key) {
                defaults.remove(at);
            }
        });
    }
}

/// Runs `body` with `collector` installed on the current thread.
pub fn with_default<R>(collector: impl Collector, body: impl FnOnce() -> R) -> R {
    let _guard = set_default(collector);
    body()
}

/// The collector in force on this thread: its own, else the global one.
pub fn current() -> Option<Dispatch> {
    THREAD_DEFAULTS
        .try_with(|defaults| defaults.borrow().last().cloned())
        .ok()
        .flatten()
        .or_else(|| GLOBAL.get().cloned())
}
