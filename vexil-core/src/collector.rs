//! Collectors receive spans and events; the program chooses one per thread or per process.

use std::cell::{Cell, RefCell};
use std::collections::HashMap;
use std::fmt;
use std::sync::atomic::{AtomicU64, AtomicU8, AtomicUsize, Ordering};
use std::sync::{Arc, Mutex, OnceLock, PoisonError, Weak};

use crate::field::FieldSet;
use crate::level::{admits, max_level_code};
use crate::span::Id;
use crate::Level;

/// What a collector learns about a new span.
pub struct SpanAttrs<'a> {
    /// The span's name.
    pub name: &'a str,
    /// Where the span comes from: a module path unless given.
    pub target: &'a str,
    /// The span's level.
    pub level: Level,
    /// The explicit parent, or else the span entered on this thread when it was made.
    pub parent: Option<Id>,
    /// The fields as written, with their values.
    pub fields: &'a FieldSet<'a>,
}

/// What a collector learns about an event.
pub struct EventAttrs<'a> {
    /// Where the event comes from: a module path unless given.
    pub target: &'a str,
    /// The event's level.
    pub level: Level,
    /// The span the event happened in: the explicit parent, or else the entered span.
    pub span: Option<Id>,
    /// The fields as written, with their values.
    pub fields: &'a FieldSet<'a>,
}

/// Receives the spans and events of the threads it is installed on.
///
/// Only spans and events at or below [`max_level`](Collector::max_level) reach it; when that
/// level changes after installation, the collector calls [`refresh_max_levels`], and the new
/// level (raised or lowered) holds from then on. A span is
/// closed once, when its last [`Span`](crate::Span) handle is dropped. The ids of the spans
/// that are open at one time must differ.
pub trait Collector: Send + Sync + 'static {
    /// The most verbose level recorded; `None` records nothing.
    fn max_level(&self) -> Option<Level>;

    /// The most verbose level with log output on; `None`, the default, for none. Log output
    /// is asked about only for levels at or below it.
    fn max_log_level(&self) -> Option<Level> {
        None
    }

    /// Whether log output is on for `level`: by default, whether `level` is at or below
    /// [`max_log_level`](Collector::max_log_level).
    fn log_enabled(&self, level: Level) -> bool {
        admits(self.max_log_level(), level)
    }

    /// Whether spans and events of `target` at `level` (at or below
    /// [`max_level`](Collector::max_level)) reach the collector; by default all do.
    fn enabled(&self, _target: &str, _level: Level) -> bool {
        true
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
    // One thin pointer and a tag: a dispatch is moved and cloned on every span, so it is
    // kept small enough to travel in registers.
    registered: Registration,
}

// The global collector lives as long as the process, so its handles need no counting.
#[derive(Clone)]
enum Registration {
    Global(&'static Registered),
    Scoped(Arc<Registered>),
}

struct Registered {
    // Tells installations apart, also two of the same collector value.
    key: u64,
    handles: HandleCounts,
    collector: Box<dyn Collector>,
}

impl Registered {
    fn new(collector: impl Collector) -> Registered {
        Registered { key: next_key(), handles: HandleCounts::default(), collector: Box::new(collector) }
    }
}

impl Dispatch {
    /// Wraps `collector` for installation.
    pub fn new(collector: impl Collector) -> Dispatch {
        Dispatch { registered: Registration::Scoped(Arc::new(Registered::new(collector))) }
    }

    fn new_global(collector: impl Collector) -> Dispatch {
        Dispatch { registered: Registration::Global(Box::leak(Box::new(Registered::new(collector)))) }
    }

    /// The collector itself.
    #[inline]
    pub fn collector(&self) -> &dyn Collector {
        &*self.registered().collector
    }

    #[inline]
    fn registered(&self) -> &Registered {
        match &self.registered {
            Registration::Global(registered) => registered,
            Registration::Scoped(registered) => registered,
        }
    }

    #[inline]
    pub(crate) fn handles(&self) -> &HandleCounts {
        &self.registered().handles
    }

    #[inline]
    pub(crate) fn key(&self) -> u64 {
        self.registered().key
    }
}

fn next_key() -> u64 {
    static NEXT_KEY: AtomicU64 = AtomicU64::new(1);
    NEXT_KEY.fetch_add(1, Ordering::Relaxed)
}

impl fmt::Debug for Dispatch {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Dispatch({})", self.key())
    }
}

/// How many [`Span`](crate::Span) handles each span of one collector has, kept only for spans
/// with more than one: most spans are never cloned, and those cost no allocation.
#[derive(Default)]
pub(crate) struct HandleCounts {
    // The number of entries in `counts`; zero lets a dropped handle skip the lock.
    shared: AtomicUsize,
    counts: Mutex<HashMap<Id, usize>>,
}

impl HandleCounts {
    /// Notes one more handle of `span`.
    pub(crate) fn add(&self, span: Id) {
        let mut counts = self.counts.lock().unwrap_or_else(PoisonError::into_inner);
        *counts.entry(span).or_insert(1) += 1;
        self.shared.store(counts.len(), Ordering::Release);
    }

    /// Notes that a handle of `span` is gone; `true` when it was the last one.
    pub(crate) fn release(&self, span: Id) -> bool {
        if self.shared.load(Ordering::Acquire) == 0 {
            return true;
        }
        let mut counts = self.counts.lock().unwrap_or_else(PoisonError::into_inner);
        let Some(count) = counts.get_mut(&span) else { return true };
        *count -= 1;
        if *count == 1 {
            counts.remove(&span);
            self.shared.store(counts.len(), Ordering::Release);
        }
        false
    }
}

static GLOBAL: OnceLock<Dispatch> = OnceLock::new();

thread_local! {
    // Collectors installed on this thread, the last one in force.
    static THREAD_DEFAULTS: RefCell<Vec<Dispatch>> = const { RefCell::new(Vec::new()) };
}

// The most verbose levels of all installed collectors, as `Level::code` (0: none). A level
// above them is off everywhere, which the macros find out with one load.
// One static for both, so that code checking both reaches them through one address.
struct MaxLevels {
    span: AtomicU8,
    log: AtomicU8,
}

static MAX_LEVELS: MaxLevels = MaxLevels { span: AtomicU8::new(0), log: AtomicU8::new(0) };

// Counts the changes of installations and levels anywhere; a thread's copy of its own
// collector's level (below) is good while this has not moved. It starts above the copies'
// initial epoch, so that each thread reads its level once.
static EPOCH: AtomicU64 = AtomicU64::new(1);

thread_local! {
    // The most verbose level (as a code) of the collector in force on this thread, and the
    // epoch it was read at. Without a destructor, so that reading it is one load.
    static CURRENT_LEVEL: Cell<(u64, u8)> = const { Cell::new((0, 0)) };
}

/// Whether the collector in force on this thread records `level`; inlined, one thread-local
/// load and one compare while no installation or level has changed since the last call.
#[inline(always)]
pub(crate) fn current_records(level: Level) -> bool {
    let (epoch, code) = CURRENT_LEVEL.with(Cell::get);
    let code = if epoch == EPOCH.load(Ordering::Relaxed) { code } else { read_current_level() };
    level.code() <= code
}

#[cold]
#[inline(never)]
fn read_current_level() -> u8 {
    // The epoch is read first: a change after it moves the epoch again, so the copy is
    // read anew next time.
    let epoch = EPOCH.load(Ordering::Acquire);
    let code = with_current(|dispatch| max_level_code(dispatch.and_then(|dispatch| dispatch.collector().max_level())));
    CURRENT_LEVEL.with(|current| current.set((epoch, code)));
    code
}

// The collectors installed per thread, on every thread, for recomputing the levels above.
static SCOPED: Mutex<Vec<(u64, Weak<Registered>)>> = Mutex::new(Vec::new());

/// Whether some installed collector may record `level`; `false` means none does.
#[inline(always)]
pub(crate) fn any_records(level: Level) -> bool {
    level.code() <= MAX_LEVELS.span.load(Ordering::Relaxed)
}

/// Whether some installed collector may have log output on for `level`.
#[inline(always)]
pub(crate) fn any_logs(level: Level) -> bool {
    level.code() <= MAX_LEVELS.log.load(Ordering::Relaxed)
}

/// Recomputes the most verbose levels over all installed collectors, which spare the
/// collectors any question about a level that none of them records, and has every thread
/// read its own collector's level anew. Installing and
/// uninstalling do this; a collector whose [`max_level`](Collector::max_level) or
/// [`max_log_level`](Collector::max_log_level) changes later calls it.
pub fn refresh_max_levels() {
    let mut scoped = SCOPED.lock().unwrap_or_else(PoisonError::into_inner);
    scoped.retain(|(_, registered)| registered.strong_count() > 0);
    let mut span_level = 0;
    let mut log_level = 0;
    let mut include = |collector: &dyn Collector| {
        span_level = span_level.max(max_level_code(collector.max_level()));
        log_level = log_level.max(max_level_code(collector.max_log_level()));
    };
    if let Some(global) = GLOBAL.get() {
        include(global.collector());
    }
    for (_, registered) in scoped.iter() {
        if let Some(registered) = registered.upgrade() {
            include(&*registered.collector);
        }
    }
    MAX_LEVELS.span.store(span_level, Ordering::Relaxed);
    MAX_LEVELS.log.store(log_level, Ordering::Relaxed);
    EPOCH.fetch_add(1, Ordering::Release);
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
        Dispatch::new_global(collector)
    });
    if installed {
        refresh_max_levels();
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
    let key = dispatch.key();
    if let Registration::Scoped(registered) = &dispatch.registered {
        let weak = Arc::downgrade(registered);
        SCOPED.lock().unwrap_or_else(PoisonError::into_inner).push((key, weak));
    }
    let _ = THREAD_DEFAULTS.try_with(|defaults| defaults.borrow_mut().push(dispatch));
    refresh_max_levels();
    DefaultGuard { key, _not_send: std::marker::PhantomData }
}

impl Drop for DefaultGuard {
    fn drop(&mut self) {
        let key = self.key;
        // Guards may be dropped out of order; remove exactly this installation. The
        // collector is dropped after the list is released, so its `Drop` may use the list.
        let removed = THREAD_DEFAULTS.try_with(|defaults| {
            let mut defaults = defaults.borrow_mut();
            let at = defaults.iter().rposition(|dispatch| dispatch.key() == key)?;
            Some(defaults.remove(at))
        });
        SCOPED.lock().unwrap_or_else(PoisonError::into_inner).retain(|(other, _)| *other != key);
        drop(removed);
        refresh_max_levels();
    }
}

/// Runs `body` with `collector` installed on the current thread.
pub fn with_default<R>(collector: impl Collector, body: impl FnOnce() -> R) -> R {
    let _guard = set_default(collector);
    body()
}

/// The collector in force on this thread: its own, else the global one.
pub fn current() -> Option<Dispatch> {
    with_current(|dispatch| dispatch.cloned())
}

/// Calls `f` with the collector in force on this thread, borrowed. `f` must not install or
/// uninstall collectors.
#[inline]
pub(crate) fn with_current<R>(mut f: impl FnMut(Option<&Dispatch>) -> R) -> R {
    let in_thread = THREAD_DEFAULTS.try_with(|defaults| match defaults.try_borrow() {
        Ok(defaults) => Some(f(defaults.last().or_else(|| GLOBAL.get()))),
        Err(_) => None,
    });
    match in_thread {
        Ok(Some(result)) => result,
        _ => f(GLOBAL.get()),
    }
}
