//! What `#[vexil::instrument]` adds to a call, in nanoseconds, for each way the framework can
//! be set up: no collector, a collector whose level is off for the function, a collector that
//! does nothing, and the recording collector. Every case runs beside the same function without
//! the attribute, in rounds, and the fastest round of each counts.

use std::future::Future;
use std::hint::black_box;
use std::pin::pin;
use std::sync::atomic::{AtomicU8, Ordering};
use std::task::{Context, Poll, Waker};
use std::time::Instant;

use vexil::collector::{self, Collector, EventAttrs, SpanAttrs};
use vexil::field::FieldSet;
use vexil::recording::Recorder;
use vexil::{Id, Level};

const ROUNDS: usize = 7;

#[inline(never)]
fn plain(a: u64, b: u64) -> u64 {
    a.wrapping_mul(b)
}

#[inline(never)]
#[vexil::instrument]
fn instrumented(a: u64, b: u64) -> u64 {
    a.wrapping_mul(b)
}

// What the check of a level off costs at the least: two relaxed loads and branches in front
// of a cold call that borrows the parameters, as the generated code has.
static ANCHOR_SPAN_LEVEL: AtomicU8 = AtomicU8::new(0);
static ANCHOR_LOG_LEVEL: AtomicU8 = AtomicU8::new(0);

#[inline(never)]
fn checked_by_hand(a: u64, b: u64) -> u64 {
    if ANCHOR_SPAN_LEVEL.load(Ordering::Relaxed) >= 3 || ANCHOR_LOG_LEVEL.load(Ordering::Relaxed) >= 3 {
        cold_path(&a, &b);
    }
    a.wrapping_mul(b)
}

#[cold]
#[inline(never)]
fn cold_path(a: &u64, b: &u64) {
    black_box((a, b));
}

#[inline(never)]
async fn plain_async(a: u64, b: u64) -> u64 {
    a.wrapping_mul(b)
}

#[inline(never)]
#[vexil::instrument]
async fn instrumented_async(a: u64, b: u64) -> u64 {
    a.wrapping_mul(b)
}

/// Takes every span and event and keeps nothing.
struct NoOp {
    max_level: Option<Level>,
}

impl Collector for NoOp {
    fn max_level(&self) -> Option<Level> {
        self.max_level
    }
    fn new_span(&self, _span: &SpanAttrs<'_>) -> Id {
        Id::nth(0)
    }
    fn record(&self, _span: Id, _fields: &FieldSet<'_>) {}
    fn follows_from(&self, _span: Id, _cause: Id) {}
    fn event(&self, _event: &EventAttrs<'_>) {}
    fn enter(&self, _span: Id) {}
    fn exit(&self, _span: Id) {}
    fn close(&self, _span: Id) {}
}

// Nanoseconds per call of `call`, over `calls` calls.
fn per_call(calls: u64, mut call: impl FnMut(u64) -> u64) -> f64 {
    let start = Instant::now();
    let mut sum = 0u64;
    for i in 0..calls {
        sum = sum.wrapping_add(call(black_box(i)));
    }
    black_box(sum);
    start.elapsed().as_nanos() as f64 / calls as f64
}

fn poll_once<F: Future>(future: F) -> F::Output {
    let mut future = pin!(future);
    match future.as_mut().poll(&mut Context::from_waker(Waker::noop())) {
        Poll::Ready(output) => output,
        Poll::Pending => unreachable!("the benchmark's futures finish in one poll"),
    }
}

#[derive(Clone, Copy, PartialEq)]
enum Shape {
    Sync,
    Async,
    // The hand-written check in place of the instrumented function.
    Anchor,
}

struct Case {
    name: &'static str,
    calls: u64,
    shape: Shape,
    // Installs the case's collector for one round; the guard uninstalls it.
    install: fn() -> Option<collector::DefaultGuard>,
    plain: f64,
    instrumented: f64,
}

impl Case {
    fn new(name: &'static str, calls: u64, shape: Shape, install: fn() -> Option<collector::DefaultGuard>) -> Case {
        Case { name, calls, shape, install, plain: f64::INFINITY, instrumented: f64::INFINITY }
    }

    fn round(&mut self) {
        let _guard = (self.install)();
        let (plain_ns, instrumented_ns) = match self.shape {
            Shape::Sync => (per_call(self.calls, |i| plain(i, 3)), per_call(self.calls, |i| instrumented(i, 3))),
            Shape::Async => (
                per_call(self.calls, |i| poll_once(plain_async(i, 3))),
                per_call(self.calls, |i| poll_once(instrumented_async(i, 3))),
            ),
            Shape::Anchor => (per_call(self.calls, |i| plain(i, 3)), per_call(self.calls, |i| checked_by_hand(i, 3))),
        };
        self.plain = self.plain.min(plain_ns);
        self.instrumented = self.instrumented.min(instrumented_ns);
    }

    fn report(&self) {
        println!(
            "{:<34} {:>9.2} {:>9.2} {:>9.2}",
            self.name,
            self.plain,
            self.instrumented,
            self.instrumented - self.plain
        );
    }
}

fn no_collector() -> Option<collector::DefaultGuard> {
    None
}

fn level_off() -> Option<collector::DefaultGuard> {
    Some(collector::set_default(NoOp { max_level: Some(Level::WARN) }))
}

fn no_op() -> Option<collector::DefaultGuard> {
    Some(collector::set_default(NoOp { max_level: Some(Level::TRACE) }))
}

fn recording() -> Option<collector::DefaultGuard> {
    Some(collector::set_default(Recorder::new()))
}

fn main() {
    // Written once at run time, so that the compiler cannot assume the anchor's levels.
    ANCHOR_SPAN_LEVEL.store(black_box(0), Ordering::Relaxed);
    ANCHOR_LOG_LEVEL.store(black_box(0), Ordering::Relaxed);
    let mut thread_cases = [
        Case::new("anchor: two loads and a branch", 20_000_000, Shape::Anchor, no_collector),
        Case::new("no collector", 20_000_000, Shape::Sync, no_collector),
        Case::new("level off", 20_000_000, Shape::Sync, level_off),
        Case::new("no-op collector (this thread)", 5_000_000, Shape::Sync, no_op),
        Case::new("recording collector", 100_000, Shape::Sync, recording),
        Case::new("async, no collector", 10_000_000, Shape::Async, no_collector),
        Case::new("async, no-op collector", 5_000_000, Shape::Async, no_op),
    ];
    let mut global_cases = [
        Case::new("no-op collector (global)", 5_000_000, Shape::Sync, no_collector),
        Case::new("async, no-op collector (global)", 5_000_000, Shape::Async, no_collector),
    ];
    // `framework-bench WORD...` runs only the cases whose names contain one of the words.
    let words: Vec<String> = std::env::args().skip(1).collect();
    let chosen = |case: &Case| words.is_empty() || words.iter().any(|word| case.name.contains(word.as_str()));
    for _ in 0..ROUNDS {
        for case in thread_cases.iter_mut().filter(|case| chosen(case)) {
            case.round();
        }
    }
    // A global collector cannot be taken away again, so its cases come last.
    if collector::set_global(NoOp { max_level: Some(Level::TRACE) }).is_err() {
        eprintln!("framework-bench: a global collector was already set");
    }
    for _ in 0..ROUNDS {
        for case in global_cases.iter_mut().filter(|case| chosen(case)) {
            case.round();
        }
    }
    println!("nanoseconds per call, fastest of {ROUNDS} rounds");
    println!("{:<34} {:>9} {:>9} {:>9}", "case", "plain", "instr.", "overhead");
    for case in thread_cases.iter().chain(&global_cases).filter(|case| chosen(case)) {
        case.report();
    }
}
