//! `#[instrument]` on the methods of an `#[async_trait]` impl, and on hand-written
//! methods of the shape that such crates desugar to: the span belongs to the returned
//! future, entered at each of its polls, and records the method's parameters, `self`
//! included.
//!
//! `async-trait` expands first (it is the impl's attribute) and leaves `#[instrument]`
//! on the method it rewrote, whose body is `Box::pin(async move { ... })`.

use std::fmt;
use std::future::Future;
use std::pin::{pin, Pin};
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};

use async_trait::async_trait;
use vexil::field::FieldValue;
use vexil::recording::{Recorder, Recording};
use vexil::{collector, Id, Level, Span};
use vexil_attributes::instrument;

// --- helpers ---

fn poll_once<F: Future>(future: Pin<&mut F>) -> Poll<F::Output> {
    struct NoopWaker;
    impl Wake for NoopWaker {
        fn wake(self: Arc<Self>) {}
    }
    let waker = Waker::from(Arc::new(NoopWaker));
    future.poll(&mut Context::from_waker(&waker))
}

/// Pending at its first poll, ready at its second.
struct YieldOnce(bool);

impl Future for YieldOnce {
    type Output = ();
    fn poll(mut self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<()> {
        if self.0 {
            Poll::Ready(())
        } else {
            self.0 = true;
            cx.waker().wake_by_ref();
            Poll::Pending
        }
    }
}

fn yield_once() -> YieldOnce {
    YieldOnce(false)
}

fn recorded<R>(body: impl FnOnce() -> R) -> (R, Recording) {
    let recorder = Recorder::new();
    let result = collector::with_default(recorder.clone(), body);
    (result, recorder.recording())
}

fn fields_of(fields: &[vexil::field::RecordedField]) -> Vec<(&str, Option<FieldValue>)> {
    fields.iter().map(|field| (field.name.as_str(), field.value.clone())).collect()
}

fn unsigned(n: u128) -> Option<FieldValue> {
    Some(FieldValue::Unsigned(n))
}
fn debug(s: &str) -> Option<FieldValue> {
    Some(FieldValue::Debug(s.to_string()))
}

/// Runs `future` to its end, polling it by hand; gives its value and the recording
/// after each poll.
fn polls<F: Future>(recorder: &Recorder, future: F) -> (F::Output, Vec<Vec<String>>) {
    let mut future = pin!(future);
    let mut after_each = Vec::new();
    loop {
        let poll = poll_once(future.as_mut());
        assert_eq!(Span::current().id(), None, "no span is left entered after a poll");
        after_each.push(recorder.recording().lines());
        if let Poll::Ready(value) = poll {
            return (value, after_each);
        }
    }
}

// --- the trait and its async-trait impl ---

#[derive(Debug, Clone, PartialEq)]
struct StoreError(String);

impl fmt::Display for StoreError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "store error: {}", self.0)
    }
}

#[async_trait]
trait Store {
    async fn get(&self, key: u32) -> u32;
    async fn put(&mut self, key: u32, value: u32) -> Result<u32, StoreError>;
    async fn into_total(self, extra: u32) -> u32
    where
        Self: Sized;
    async fn current(&self) -> Option<Id>;
}

#[derive(Debug, Clone, PartialEq)]
struct Memory {
    base: u32,
    writes: u32,
}

#[async_trait]
impl Store for Memory {
    #[instrument(fields(base = self.base), ret)]
    async fn get(&self, key: u32) -> u32 {
        yield_once().await;
        self.base + key
    }

    #[instrument(err, fields(writes = self.writes))]
    async fn put(&mut self, key: u32, value: u32) -> Result<u32, StoreError> {
        yield_once().await;
        if value == 0 {
            return Err(StoreError(format!("zero at {key}")));
        }
        self.writes += 1;
        Ok(self.writes)
    }

    #[instrument(ret(Display))]
    async fn into_total(self, extra: u32) -> u32
    where
        Self: Sized,
    {
        yield_once().await;
        self.base + self.writes + extra
    }

    #[instrument(name = "now", level = "debug", skip(self))]
    async fn current(&self) -> Option<Id> {
        yield_once().await;
        Span::current().id()
    }
}

#[test]
fn async_trait_method_span_is_entered_at_every_poll() {
    let recorder = Recorder::new();
    let _installed = collector::set_default(recorder.clone());
    let memory = Memory { base: 10, writes: 0 };
    let future = memory.get(5);
    assert_eq!(recorder.recording(), Recording::default(), "calling the method builds the future only");

    let (value, after_each) = polls(&recorder, future);
    assert_eq!(value, 15);
    assert_eq!(
        after_each,
        [
            vec!["new get{self=Memory { base: 10, writes: 0 } key=5 base=10}", "enter get", "exit get"],
            vec![
                "new get{self=Memory { base: 10, writes: 0 } key=5 base=10}",
                "enter get",
                "exit get",
                "enter get",
                "event in get: return=15",
                "exit get",
                "close get",
            ],
        ]
    );
    let recording = recorder.recording();
    let span = &recording.spans[0];
    assert_eq!((span.target.as_str(), span.level), ("async_trait_methods", Level::INFO));
    assert_eq!(
        fields_of(&span.fields),
        [("self", debug("Memory { base: 10, writes: 0 }")), ("key", unsigned(5)), ("base", unsigned(10))]
    );
}

#[test]
fn async_trait_receivers_and_events() {
    let ((first, second, total), recording) = recorded(|| {
        let mut memory = Memory { base: 1, writes: 0 };
        let first = futures_executor::block_on(memory.put(7, 3));
        let second = futures_executor::block_on(memory.put(8, 0));
        let total = futures_executor::block_on(memory.into_total(100));
        (first, second, total)
    });
    assert_eq!(first, Ok(1));
    assert_eq!(second, Err(StoreError("zero at 8".to_string())));
    assert_eq!(total, 102);
    let spans: Vec<_> = recording.spans.iter().map(|span| (span.name.as_str(), fields_of(&span.fields))).collect();
    assert_eq!(
        spans,
        [
            (
                "put",
                vec![
                    ("self", debug("Memory { base: 1, writes: 0 }")),
                    ("key", unsigned(7)),
                    ("value", unsigned(3)),
                    ("writes", unsigned(0)),
                ]
            ),
            (
                "put",
                vec![
                    ("self", debug("Memory { base: 1, writes: 1 }")),
                    ("key", unsigned(8)),
                    ("value", unsigned(0)),
                    ("writes", unsigned(1)),
                ]
            ),
            ("into_total", vec![("self", debug("Memory { base: 1, writes: 1 }")), ("extra", unsigned(100))]),
        ]
    );
    let events: Vec<_> =
        recording.events.iter().map(|event| (event.level, fields_of(&event.fields), event.span)).collect();
    assert_eq!(
        events,
        [
            (
                Level::ERROR,
                vec![("error", Some(FieldValue::Display("store error: zero at 8".into())))],
                Some(recording.spans[1].id)
            ),
            (Level::INFO, vec![("return", Some(FieldValue::Display("102".into())))], Some(recording.spans[2].id)),
        ]
    );
}

#[test]
fn async_trait_method_through_a_trait_object() {
    let (inside, recording) = recorded(|| {
        let store: Box<dyn Store + Send + Sync> = Box::new(Memory { base: 0, writes: 0 });
        futures_executor::block_on(store.current())
    });
    let span = &recording.spans[0];
    assert_eq!((span.name.as_str(), span.level), ("now", Level::DEBUG));
    assert!(span.fields.is_empty(), "{:?}", span.fields);
    assert_eq!(inside, Some(span.id), "the body runs inside the span");

    let recorder = Recorder::new().with_max_level(Some(Level::INFO));
    let inside = collector::with_default(recorder.clone(), || {
        futures_executor::block_on(Memory { base: 0, writes: 0 }.current())
    });
    assert_eq!(inside, None, "a disabled span leaves the body outside any span");
    assert_eq!(recorder.recording(), Recording::default());
}

// --- the same methods written by hand in the inner-function shape ---

impl Memory {
    /// `get` of the impl above, as a desugaring that calls an inner `async fn`.
    #[instrument(name = "get", fields(base = self.base), ret)]
    fn get_by_hand<'a>(&'a self, key: u32) -> Pin<Box<dyn Future<Output = u32> + Send + 'a>> {
        async fn run(_self: &Memory, key: u32) -> u32 {
            yield_once().await;
            _self.base + key
        }
        Box::pin(run(self, key))
    }

    #[instrument(err, fields(writes = self.writes))]
    fn put_by_hand<'a>(
        &'a mut self,
        key: u32,
        value: u32,
    ) -> Pin<Box<dyn Future<Output = Result<u32, StoreError>> + Send + 'a>> {
        async fn run(_self: &mut Memory, key: u32, value: u32) -> Result<u32, StoreError> {
            yield_once().await;
            if value == 0 {
                return Err(StoreError(format!("zero at {key}")));
            }
            _self.writes += 1;
            Ok(_self.writes)
        }
        Box::pin(run(self, key, value))
    }

    #[instrument(ret, fields(kind = std::any::type_name::<Self>(), base = self.base))]
    fn into_total_by_hand(self, extra: u32) -> Pin<Box<dyn Future<Output = u32> + Send>> {
        let unused_before = extra;
        async fn run(mut _self: Memory, extra: u32) -> u32 {
            yield_once().await;
            _self.writes += extra;
            _self.base + _self.writes
        }
        let _ = unused_before;
        Box::pin(run(self, extra))
    }
}

#[test]
fn hand_written_inner_function_behaves_like_async_trait() {
    let by_macro = {
        let recorder = Recorder::new();
        let _installed = collector::set_default(recorder.clone());
        polls(&recorder, Memory { base: 3, writes: 0 }.get(4))
    };
    let by_hand = {
        let recorder = Recorder::new();
        let _installed = collector::set_default(recorder.clone());
        let memory = Memory { base: 3, writes: 0 };
        let future = memory.get_by_hand(4);
        assert_eq!(recorder.recording(), Recording::default(), "calling the method builds the future only");
        polls(&recorder, future)
    };
    assert_eq!(by_hand.0, 7);
    assert_eq!(by_hand, by_macro);
}

#[test]
fn hand_written_inner_function_records_self_and_renames_it_in_fields() {
    let ((first, second, total), recording) = recorded(|| {
        let mut memory = Memory { base: 1, writes: 0 };
        let first = futures_executor::block_on(memory.put_by_hand(7, 3));
        let second = futures_executor::block_on(memory.put_by_hand(8, 0));
        (first, second, futures_executor::block_on(memory.into_total_by_hand(5)))
    });
    assert_eq!((first, second), (Ok(1), Err(StoreError("zero at 8".to_string()))));
    assert_eq!(total, 7);
    let spans: Vec<_> = recording.spans.iter().map(|span| (span.name.as_str(), fields_of(&span.fields))).collect();
    assert_eq!(
        spans,
        [
            (
                "put_by_hand",
                vec![
                    ("self", debug("Memory { base: 1, writes: 0 }")),
                    ("key", unsigned(7)),
                    ("value", unsigned(3)),
                    ("writes", unsigned(0)),
                ]
            ),
            (
                "put_by_hand",
                vec![
                    ("self", debug("Memory { base: 1, writes: 1 }")),
                    ("key", unsigned(8)),
                    ("value", unsigned(0)),
                    ("writes", unsigned(1)),
                ]
            ),
            (
                "into_total_by_hand",
                vec![
                    ("self", debug("Memory { base: 1, writes: 1 }")),
                    ("extra", unsigned(5)),
                    ("kind", Some(FieldValue::Str("async_trait_methods::Memory".into()))),
                    ("base", unsigned(1)),
                ]
            ),
        ]
    );
    let events: Vec<_> =
        recording.events.iter().map(|event| (event.level, fields_of(&event.fields), event.span)).collect();
    assert_eq!(
        events,
        [
            (
                Level::ERROR,
                vec![("error", Some(FieldValue::Display("store error: zero at 8".into())))],
                Some(recording.spans[1].id)
            ),
            (Level::INFO, vec![("return", debug("7"))], Some(recording.spans[2].id)),
        ]
    );
}

// --- a future that is not the body's value, and a `pin` function of the user's own ---

// A future built in a statement is dropped there: these bodies are ordinary ones, and
// the span covers the call.
#[allow(unused_must_use, clippy::let_unit_value)]
mod future_statements {
    use std::cell::Cell;

    use vexil_attributes::instrument;

    #[instrument(skip(out))]
    pub fn a(out: &Cell<u8>) {
        async { 1 };
        let _z = out.replace(2);
    }

    #[instrument]
    pub fn b() {
        async { 1 };
    }

    #[instrument(skip(out))]
    pub fn c(out: &Cell<u8>) {
        let _ = out.replace(3);
        Box::pin(async { 1 });
    }

    #[instrument(skip(out), ret)]
    pub fn a_ret(out: &Cell<u8>) {
        async { 1 };
        let _z = out.replace(2);
    }

    #[instrument(ret)]
    pub fn b_ret() {
        async { 1 };
    }

    #[instrument(skip(out), ret)]
    pub fn c_ret(out: &Cell<u8>) {
        let _ = out.replace(3);
        Box::pin(async { 1 });
    }
}

#[test]
fn a_future_built_in_a_statement_leaves_the_body_ordinary() {
    use future_statements::*;
    use std::cell::Cell;

    type Case = (&'static str, fn(&Cell<u8>), u8);
    let cases: [Case; 6] = [
        ("a", |out| a(out), 2),
        ("b", |_| b(), 0),
        ("c", |out| c(out), 3),
        ("a_ret", |out| a_ret(out), 2),
        ("b_ret", |_| b_ret(), 0),
        ("c_ret", |out| c_ret(out), 3),
    ];
    for (name, call, written) in cases {
        let out = Cell::new(0);
        let ((), recording) = recorded(|| call(&out));
        assert_eq!(out.get(), written, "{name}");
        let mut expected = vec![format!("new {name}"), format!("enter {name}")];
        if name.ends_with("_ret") {
            expected.push(format!("event in {name}: return=()"));
        }
        expected.extend([format!("exit {name}"), format!("close {name}")]);
        assert_eq!(recording.lines(), expected, "{name}: the span is entered while the body runs");
    }
}

/// What `MyBox::pin` and `TagBox::pin` return: the future boxed, its value tagged.
struct Tagged<F> {
    future: Pin<Box<F>>,
    tag: &'static str,
}

impl<F: Future> Future for Tagged<F> {
    type Output = (&'static str, F::Output);
    fn poll(self: Pin<&mut Self>, cx: &mut Context<'_>) -> Poll<Self::Output> {
        let this = self.get_mut();
        this.future.as_mut().poll(cx).map(|value| (this.tag, value))
    }
}

struct MyBox;

impl MyBox {
    fn pin<F: Future>(future: F) -> Tagged<F> {
        Tagged { future: Box::pin(future), tag: "my box" }
    }
}

struct TagBox;

impl TagBox {
    fn pin<F: Future>(future: F, tag: &'static str) -> Tagged<F> {
        Tagged { future: Box::pin(future), tag }
    }
}

thread_local! {
    static DYN_BOX_CALLS: std::cell::Cell<u32> = const { std::cell::Cell::new(0) };
}

/// A `pin` of the user's own with the standard one's type: it must still be the one called.
struct DynBox;

impl DynBox {
    fn pin<'a, T>(future: impl Future<Output = T> + Send + 'a) -> Pin<Box<dyn Future<Output = T> + Send + 'a>> {
        DYN_BOX_CALLS.with(|calls| calls.set(calls.get() + 1));
        Box::pin(future)
    }
}

#[instrument]
fn my_box(x: u32) -> Tagged<impl Future<Output = u32>> {
    MyBox::pin(async move {
        yield_once().await;
        x + 1
    })
}

#[instrument(ret)]
fn my_box_ret(x: u32) -> Tagged<impl Future<Output = u32>> {
    MyBox::pin(async move {
        yield_once().await;
        x * 2
    })
}

#[instrument(err)]
fn tag_box_err(x: u32) -> Tagged<impl Future<Output = Result<u32, StoreError>>> {
    TagBox::pin(
        async move {
            yield_once().await;
            if x == 0 {
                return Err(StoreError("zero".to_string()));
            }
            Ok(x)
        },
        "tag box",
    )
}

#[instrument(ret)]
fn dyn_box(x: u32) -> Pin<Box<dyn Future<Output = u32> + Send>> {
    DynBox::pin(async move { x + 10 })
}

/// Calls `make` and polls the future it gives to its end under a recorder of its own;
/// gives the future's value and the recording after each poll.
fn run_future<F: Future>(make: impl FnOnce() -> F) -> (F::Output, Vec<Vec<String>>) {
    let recorder = Recorder::new();
    let _installed = collector::set_default(recorder.clone());
    let future = make();
    assert_eq!(recorder.recording(), Recording::default(), "calling the function builds the future only");
    polls(&recorder, future)
}

#[test]
fn a_pin_function_of_the_users_own_is_the_one_called() {
    let (value, after_each) = run_future(|| my_box(5));
    assert_eq!(value, ("my box", 6));
    assert_eq!(
        after_each,
        [
            vec!["new my_box{x=5}", "enter my_box", "exit my_box"],
            vec!["new my_box{x=5}", "enter my_box", "exit my_box", "enter my_box", "exit my_box", "close my_box"],
        ],
        "the span is entered at each poll of the future"
    );

    let (value, after_each) = run_future(|| my_box_ret(4));
    assert_eq!(value, ("my box", 8));
    assert_eq!(
        after_each.last().unwrap()[3..],
        ["enter my_box_ret", "event in my_box_ret: return=8", "exit my_box_ret", "close my_box_ret"]
    );

    let (value, after_each) = run_future(|| tag_box_err(0));
    assert_eq!(value, ("tag box", Err(StoreError("zero".to_string()))));
    assert_eq!(
        after_each.last().unwrap()[3..],
        ["enter tag_box_err", "event in tag_box_err: error=store error: zero", "exit tag_box_err", "close tag_box_err"]
    );
    let (value, after_each) = run_future(|| tag_box_err(3));
    assert_eq!(value, ("tag box", Ok(3)));
    assert_eq!(after_each.last().unwrap()[3..], ["enter tag_box_err", "exit tag_box_err", "close tag_box_err"]);

    let calls_before = DYN_BOX_CALLS.with(|calls| calls.get());
    let (value, after_each) = run_future(|| dyn_box(1));
    assert_eq!(value, 11);
    assert_eq!(DYN_BOX_CALLS.with(|calls| calls.get()), calls_before + 1, "`DynBox::pin` built the future");
    assert_eq!(
        after_each,
        [vec!["new dyn_box{x=1}", "enter dyn_box", "event in dyn_box: return=11", "exit dyn_box", "close dyn_box"]]
    );
}
