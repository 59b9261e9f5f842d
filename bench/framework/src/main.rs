//! What `#[vexil::instrument]` adds to a call, in nanoseconds, for each way the framework can
//! be set up: no collector, a collector whose level is off for the function, a collector that
//! does nothing, and the recording collector. Every case runs beside the same function without
//! the attribute, in rounds, and the fastest round of each counts.

use std::future::Future;
use std::hint::black_box;
use std::pin::pin;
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

struct Case {
    name: &'static str,
    calls: u64,
    is_async: bool,
    // Installs the case's collector for one round; the guard uninstalls it.
    install: fn() -> Option<collector::DefaultGuard>,
    plain: f64,
    instrumented: f64,
}

impl Case {
    fn new(name: &'static str, calls: u64, is_async: bool, install: fn() -> Option<collector::DefaultGuard>) -> Case {
        Case { name, calls, is_async, install, plain: f64::INFINITY, instrumented: f64::INFINITY }
    }

    fn round(&mut self) {
        let _guard = (self.install)();
        let (plain_ns, instrumented_ns) = if self.is_async {
            (
                per_call(self.calls, |i| poll_once(plain_async(i, 3))),
                per_call(self.calls, |i| poll_once(instrumented_async(i, 3))),
            )
        } else {
            (per_call(self.calls, |i| plain(i, 3)), per_call(self.calls, |i| instrumented(i, 3)))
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
    let mut thread_cases = [
        Case::new("no collector", 20_000_000, false, no_collector),
        Case::new("level off", 20_000_000, false, level_off),
        Case::new("no-op collector (this thread)", 5_000_000, false, no_op),
        Case::new("recording collector", 100_000, false, recording),
        Case::new("async, no collector", 10_000_000, true, no_collector),
        Case::new("async, no-op collector", 5_000_000, true, no_op),
    ];
    let mut global_cases = [
        Case::new("no-op collector (global)", 5_000_000, false, no_collector),
        Case::new("async, no-op collector (global)", 5_000_000, true, no_collector),
    ];
    for _ in 0..ROUNDS {
        for case in &mut thread_cases {
            case.round();
        }
    }
    // A global collector cannot be taken away again, so its cases come last.
    if collector::set_global(NoOp { max_level: Some(Level::TRACE) }).is_err() {
        eprintln!("framework-bench: a global collector was already set");
    }
    for _ in 0..ROUNDS {
        for case in &mut global_cases {
            case.round();
        }
    }
    println!("nanoseconds per call, fastest of {ROUNDS} rounds");
    println!("{:<34} {:>9} {:>9} {:>9}", "case", "plain", "instr.", "overhead");
    for case in thread_cases.iter().chain(&global_cases) {
        case.report();
    }
}
