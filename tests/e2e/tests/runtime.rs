//! What instrumented functions record at run time, read back from the recording
//! collector: span names, targets, levels and fields, parents and causes, when the
//! span is entered, and the return and error events.

use std::fmt;
use std::future::Future;
use std::num::{NonZeroU32, ParseIntError, Wrapping};
use std::pin::{pin, Pin};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};

use vexil::field::FieldValue;
use vexil::recording::{EventRecord, Recorder, Recording, SpanRecord};
use vexil::{collector, Id, Level, Span};
use vexil_attributes::instrument;

// --- helpers ---

/// Runs `body` with a fresh recorder installed on this thread.
fn recorded<R>(body: impl FnOnce() -> R) -> (R, Recording) {
    let recorder = Recorder::new();
    let result = collector::with_default(recorder.clone(), body);
    (result, recorder.recording())
}

/// Runs `body` with a recorder that records up to `max`.
fn recorded_up_to<R>(max: Option<Level>, body: impl FnOnce() -> R) -> (R, Recording) {
    let recorder = Recorder::new().with_max_level(max);
    let result = collector::with_default(recorder.clone(), body);
    (result, recorder.recording())
}

/// The only span of `recording`.
fn only_span(recording: &Recording) -> &SpanRecord {
    assert_eq!(recording.spans.len(), 1, "{:#?}", recording.lines());
    &recording.spans[0]
}

/// The only event of `recording`.
fn only_event(recording: &Recording) -> &EventRecord {
    assert_eq!(recording.events.len(), 1, "{:#?}", recording.lines());
    &recording.events[0]
}

/// A span's or an event's fields as (name, value) pairs, in order.
fn fields_of(fields: &[vexil::field::RecordedField]) -> Vec<(&str, Option<FieldValue>)> {
    fields.iter().map(|field| (field.name.as_str(), field.value.clone())).collect()
}

fn unsigned(n: u128) -> Option<FieldValue> {
    Some(FieldValue::Unsigned(n))
}
fn signed(n: i128) -> Option<FieldValue> {
    Some(FieldValue::Signed(n))
}
fn text(s: &str) -> Option<FieldValue> {
    Some(FieldValue::Str(s.to_string()))
}
fn debug(s: &str) -> Option<FieldValue> {
    Some(FieldValue::Debug(s.to_string()))
}
fn display(s: &str) -> Option<FieldValue> {
    Some(FieldValue::Display(s.to_string()))
}

/// Polls `future` once with a waker that does nothing.
fn poll_once<F: Future>(future: Pin<&mut F>) -> Poll<F::Output> {
    struct NoopWaker;
    impl Wake for NoopWaker {
        fn wake(self: Arc<Self>) {}
    }
    let waker = Waker::from(Arc::new(NoopWaker));
    future.poll(&mut Context::from_waker(&waker))
}

/// Polls `future` until it is ready.
fn block_on<F: Future>(future: F) -> F::Output {
    let mut future = pin!(future);
    loop {
        if let Poll::Ready(value) = poll_once(future.as_mut()) {
            return value;
        }
    }
}

/// A future that is pending at its first poll and ready at its second.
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

/// The id of the span entered where it is called.
fn current_id() -> Option<Id> {
    Span::current().id()
}

// --- names, targets and levels ---

const SPAN_NAME: &str = "named_by_const";
const TARGET: &str = "target_by_const";

#[instrument]
fn default_args() {}

#[instrument(name = "custom")]
fn named() {}

#[instrument("bare_literal")]
fn named_by_literal() {}

#[instrument(name = SPAN_NAME)]
fn named_by_const() {}

#[instrument(target = "my::target")]
fn targeted() {}

#[instrument(target = TARGET)]
fn targeted_by_const() {}

#[instrument(level = "debug")]
fn level_debug() {}

#[instrument(level = "WARN")]
fn level_warn_upper() {}

#[instrument(level = 2)]
fn level_two() {}

#[instrument(level = 5)]
fn level_five() {}

#[instrument(level = vexil::Level::WARN)]
fn level_path() {}

#[instrument(level = Level::TRACE)]
fn level_imported_path() {}

#[instrument(name = "all", target = "t", level = "error")]
fn everything_at_once() {}

mod inner {
    #[vexil_attributes::instrument]
    pub fn in_module() {}
}

#[test]
fn name_target_and_level() {
    // (function, name, target, level)
    let cases: [(fn(), &str, &str, Level); 14] = [
        (default_args, "default_args", "runtime", Level::INFO),
        (named, "custom", "runtime", Level::INFO),
        (named_by_literal, "bare_literal", "runtime", Level::INFO),
        (named_by_const, "named_by_const", "runtime", Level::INFO),
        (targeted, "targeted", "my::target", Level::INFO),
        (targeted_by_const, "targeted_by_const", "target_by_const", Level::INFO),
        (level_debug, "level_debug", "runtime", Level::DEBUG),
        (level_warn_upper, "level_warn_upper", "runtime", Level::WARN),
        (level_two, "level_two", "runtime", Level::DEBUG),
        (level_five, "level_five", "runtime", Level::ERROR),
        (level_path, "level_path", "runtime", Level::WARN),
        (level_imported_path, "level_imported_path", "runtime", Level::TRACE),
        (everything_at_once, "all", "t", Level::ERROR),
        (inner::in_module, "in_module", "runtime::inner", Level::INFO),
    ];
    for (function, name, target, level) in cases {
        let ((), recording) = recorded(function);
        let span = only_span(&recording);
        assert_eq!((span.name.as_str(), span.target.as_str(), span.level), (name, target, level), "{name}");
        assert!(span.fields.is_empty(), "{name}: {:?}", span.fields);
        assert!(span.closed, "{name}");
    }
}

// --- parameters ---

#[allow(clippy::too_many_arguments)]
#[instrument]
fn parameter_types(
    a: u64,
    b: i8,
    s: &str,
    owned: String,
    f: f64,
    flag: bool,
    ch: char,
    bytes: Vec<u8>,
    maybe: Option<u32>,
    nz: NonZeroU32,
    wrapped: Wrapping<u16>,
    pair: (u8, u8),
    twice: &&str,
    unit: (),
    path: std::num::NonZeroU32,
) -> usize {
    let _ = (a, b, f, flag, ch, maybe, nz, wrapped, pair, twice, unit, path);
    s.len() + owned.len() + bytes.len()
}

#[test]
fn parameters_are_recorded_as_values_or_through_debug() {
    let one = NonZeroU32::new(1).unwrap();
    let (len, recording) = recorded(|| {
        parameter_types(
            7,
            -2,
            "hi",
            "owned".to_string(),
            1.5,
            true,
            'c',
            vec![1, 2],
            Some(3),
            one,
            Wrapping(9),
            (4, 5),
            &"deep",
            (),
            one,
        )
    });
    assert_eq!(len, 9);
    assert_eq!(
        fields_of(&only_span(&recording).fields),
        [
            ("a", unsigned(7)),
            ("b", signed(-2)),
            ("s", text("hi")),
            ("owned", text("owned")),
            ("f", Some(FieldValue::F64(1.5))),
            ("flag", Some(FieldValue::Bool(true))),
            ("ch", debug("'c'")),
            ("bytes", debug("[1, 2]")),
            ("maybe", debug("Some(3)")),
            ("nz", unsigned(1)),
            ("wrapped", unsigned(9)),
            ("pair", debug("(4, 5)")),
            ("twice", text("deep")),
            ("unit", debug("()")),
            ("path", unsigned(1)),
        ]
    );
}

#[derive(Debug, Clone, Copy)]
struct Point {
    x: i32,
    y: i32,
}

#[derive(Debug)]
struct Pair(u8, &'static str);

#[allow(clippy::too_many_arguments)]
#[instrument]
fn patterns(
    (left, right): (u8, u8),
    Point { x, y: py }: Point,
    Pair(number, _): Pair,
    &by_ref: &u32,
    mut count: usize,
    whole @ Point { .. }: Point,
    _: u8,
    [first, _]: [u8; 2],
    ref named: String,
) -> i64 {
    count += 1;
    let _ = (whole, named, Pair(0, "unused").1);
    i64::from(left)
        + i64::from(right)
        + i64::from(x + py)
        + i64::from(number)
        + i64::from(by_ref)
        + count as i64
        + i64::from(first)
}

#[test]
fn parameters_bound_by_patterns() {
    let point = Point { x: 10, y: 20 };
    let (sum, recording) =
        recorded(|| patterns((1, 2), point, Pair(3, "three"), &4, 5, point, 0, [6, 7], "n".to_string()));
    assert_eq!(sum, 1 + 2 + 30 + 3 + 4 + 6 + 6);
    // Names inside tuple, struct and tuple-struct patterns go through `Debug`; a
    // reference pattern keeps the record type of its type; wildcards and slice
    // patterns record nothing.
    assert_eq!(
        fields_of(&only_span(&recording).fields),
        [
            ("left", debug("1")),
            ("right", debug("2")),
            ("x", debug("10")),
            ("py", debug("20")),
            ("number", debug("3")),
            ("by_ref", unsigned(4)),
            ("count", unsigned(5)),
            ("whole", debug("Point { x: 10, y: 20 }")),
            ("named", text("n")),
        ]
    );
}

#[derive(Debug, Clone)]
struct Account {
    id: u32,
    balance: i64,
}

impl Account {
    #[instrument]
    fn by_ref(&self, amount: i64) -> i64 {
        self.balance + amount
    }

    #[instrument]
    fn by_mut(&mut self, amount: i64) -> i64 {
        self.balance += amount;
        self.balance
    }

    #[instrument]
    fn by_value(self) -> u32 {
        self.id
    }

    #[instrument]
    fn boxed(self: Box<Self>) -> u32 {
        self.id
    }

    #[instrument]
    fn by_mut_value(mut self, id: u32) -> u32 {
        self.id += id;
        self.id
    }

    #[instrument(skip(self))]
    fn skipping_self(&self, note: &str) -> usize {
        note.len()
    }

    #[instrument]
    fn associated(id: u32) -> Account {
        Account { id, balance: 0 }
    }
}

#[test]
fn receivers_are_recorded_as_self() {
    let account = Account { id: 1, balance: 10 };
    let shown = "Account { id: 1, balance: 10 }";
    // (call, result, fields)
    type Call = Box<dyn Fn(Account) -> i64>;
    let cases: Vec<(&str, Call, i64, Vec<(&str, Option<FieldValue>)>)> = vec![
        ("by_ref", Box::new(|a: Account| a.by_ref(5)), 15, vec![("self", debug(shown)), ("amount", signed(5))]),
        ("by_mut", Box::new(|mut a: Account| a.by_mut(-3)), 7, vec![("self", debug(shown)), ("amount", signed(-3))]),
        ("by_value", Box::new(|a: Account| a.by_value().into()), 1, vec![("self", debug(shown))]),
        ("boxed", Box::new(|a: Account| Box::new(a).boxed().into()), 1, vec![("self", debug(shown))]),
        (
            "by_mut_value",
            Box::new(|a: Account| a.by_mut_value(4).into()),
            5,
            vec![("self", debug(shown)), ("id", unsigned(4))],
        ),
        ("skipping_self", Box::new(|a: Account| a.skipping_self("abc") as i64), 3, vec![("note", text("abc"))]),
        ("associated", Box::new(|_: Account| Account::associated(9).id.into()), 9, vec![("id", unsigned(9))]),
    ];
    for (name, call, want, fields) in cases {
        let (got, recording) = recorded(|| call(account.clone()));
        assert_eq!(got, want, "{name}");
        let span = only_span(&recording);
        assert_eq!(span.name, name);
        assert_eq!(fields_of(&span.fields), fields, "{name}");
    }
}

// --- skips and custom fields ---

const KEY: &str = "braced.key";

#[derive(Debug)]
struct NoDisplay;

#[instrument(skip(secret, other))]
fn skips(id: u32, secret: &str, other: NoDisplay) -> u32 {
    let _ = (secret, other);
    id
}

#[instrument(skip_all)]
fn skips_all(id: u32, secret: &str) -> usize {
    id as usize + secret.len()
}

#[instrument(skip_all, fields(only = 1))]
fn skips_all_with_field(id: u32) -> u32 {
    id
}

#[instrument(fields(
    user.id = id,
    peer = %addr,
    request = ?req,
    %addr,
    ?req,
    { KEY } = "k",
    type = "reserved",
    double = id * 2,
))]
fn custom_fields(id: u32, addr: std::net::Ipv4Addr, req: Vec<u8>) -> u32 {
    let _ = (addr, req);
    id
}

#[instrument(fields(x = 5))]
fn claimed(x: u32) -> u32 {
    x
}

#[instrument(fields(x.y = 5))]
fn dotted_does_not_claim(x: u32) -> u32 {
    x
}

#[instrument(fields(x.x = 5))]
fn dotted_same_ends_claims(x: u32) -> u32 {
    x
}

#[instrument(fields())]
fn empty_field_list(x: u32) -> u32 {
    x
}

#[instrument(skip(before_recording), fields(pending, later.value, never))]
fn recorded_later(x: u32, before_recording: &dyn Fn()) -> u32 {
    before_recording();
    let span = Span::current();
    span.record("pending", &(x + 1));
    span.record("later.value", &"done");
    x
}

#[test]
fn skipped_parameters_are_left_out() {
    let ((), recording) = recorded(|| {
        assert_eq!(skips(3, "hidden", NoDisplay), 3);
    });
    assert_eq!(fields_of(&only_span(&recording).fields), [("id", unsigned(3))]);

    let ((), recording) = recorded(|| {
        assert_eq!(skips_all(3, "four"), 7);
    });
    assert!(only_span(&recording).fields.is_empty());

    let ((), recording) = recorded(|| {
        assert_eq!(skips_all_with_field(3), 3);
    });
    assert_eq!(fields_of(&only_span(&recording).fields), [("only", signed(1))]);
}

#[test]
fn custom_fields_follow_the_parameters() {
    let addr = std::net::Ipv4Addr::new(10, 0, 0, 1);
    let ((), recording) = recorded(|| {
        assert_eq!(custom_fields(21, addr, vec![1]), 21);
    });
    assert_eq!(
        fields_of(&only_span(&recording).fields),
        // `%addr` and `?req` name the parameters and so take their places; `user.id`
        // does not claim `id`.
        [
            ("id", unsigned(21)),
            ("user.id", unsigned(21)),
            ("peer", display("10.0.0.1")),
            ("request", debug("[1]")),
            ("addr", display("10.0.0.1")),
            ("req", debug("[1]")),
            ("braced.key", text("k")),
            ("type", text("reserved")),
            ("double", unsigned(42)),
        ]
    );
}

#[test]
fn custom_fields_claim_parameters_of_their_name() {
    // (function, fields)
    let cases: [(fn(u32) -> u32, Vec<(&str, Option<FieldValue>)>); 4] = [
        (claimed, vec![("x", signed(5))]),
        (dotted_does_not_claim, vec![("x", unsigned(1)), ("x.y", signed(5))]),
        (dotted_same_ends_claims, vec![("x.x", signed(5))]),
        (empty_field_list, vec![("x", unsigned(1))]),
    ];
    for (function, fields) in cases {
        let (value, recording) = recorded(|| function(1));
        assert_eq!(value, 1);
        assert_eq!(fields_of(&only_span(&recording).fields), fields);
    }
}

#[test]
fn empty_fields_are_declared_and_recorded_later() {
    let recorder = Recorder::new();
    let _installed = collector::set_default(recorder.clone());
    let declared = || {
        let recording = recorder.recording();
        assert_eq!(
            fields_of(&only_span(&recording).fields),
            [("x", unsigned(4)), ("pending", None), ("later.value", None), ("never", None)]
        );
    };
    assert_eq!(recorded_later(4, &declared), 4);
    let recording = recorder.recording();
    let span = only_span(&recording);
    assert_eq!(
        fields_of(&span.fields),
        [("x", unsigned(4)), ("pending", unsigned(5)), ("later.value", text("done")), ("never", None)]
    );
    assert_eq!(
        recording.lines()[1..],
        [
            "enter recorded_later",
            "record recorded_later",
            "record recorded_later",
            "exit recorded_later",
            "close recorded_later"
        ]
    );
}

// --- parents and causes ---

#[instrument]
fn contextual_child() -> Option<Id> {
    current_id()
}

#[instrument(parent = None)]
fn root_child() -> Option<Id> {
    current_id()
}

#[instrument(parent = parent_span, skip(parent_span))]
fn explicit_child(parent_span: &Span) -> Option<Id> {
    current_id()
}

#[instrument(follows_from = causes, skip(causes))]
fn follower(causes: Vec<Id>) -> Option<Id> {
    current_id()
}

#[instrument(follows_from = [first, second], skip_all)]
fn follower_of_spans(first: &Span, second: &Span) {}

#[instrument]
fn outer_calls_inner() -> Option<Id> {
    contextual_child()
}

#[test]
fn parent_is_contextual_none_or_given() {
    let ((outer, contextual, root, explicit, other), recording) = recorded(|| {
        let outer = vexil::span!(target: "test", Level::INFO, "outer");
        let other = vexil::span!(target: "test", Level::INFO, "other");
        let _entered = outer.enter();
        (outer.id(), contextual_child(), root_child(), explicit_child(&other), other.id())
    });
    let span = |id: Option<Id>| recording.span(id.unwrap()).unwrap();
    assert_eq!(span(contextual).name, "contextual_child");
    assert_eq!(span(contextual).parent, outer);
    assert_eq!(span(root).name, "root_child");
    assert_eq!(span(root).parent, None);
    assert_eq!(span(explicit).name, "explicit_child");
    assert_eq!(span(explicit).parent, other);
    assert!(span(explicit).fields.is_empty());
}

#[test]
fn nested_instrumented_calls_nest_their_spans() {
    let (inner, recording) = recorded(outer_calls_inner);
    let outer = recording.span_named("outer_calls_inner").unwrap();
    let inner = recording.span(inner.unwrap()).unwrap();
    assert_eq!(inner.name, "contextual_child");
    assert_eq!(inner.parent, Some(outer.id));
    assert_eq!(outer.parent, None);
}

#[test]
fn follows_from_links_each_cause_before_entering() {
    let (follower_id, recording) = recorded(|| {
        let a = vexil::span!(target: "test", Level::INFO, "a");
        let b = vexil::span!(target: "test", Level::INFO, "b");
        let id = follower(vec![a.id().unwrap(), b.id().unwrap()]);
        follower_of_spans(&b, &a);
        id
    });
    let follower = recording.span(follower_id.unwrap()).unwrap();
    let a = recording.span_named("a").unwrap().id;
    let b = recording.span_named("b").unwrap().id;
    assert_eq!(follower.follows_from, [a, b]);
    assert_eq!(recording.span_named("follower_of_spans").unwrap().follows_from, [b, a]);
    assert_eq!(
        recording.lines(),
        [
            "new a",
            "new b",
            "new follower",
            "follower follows from a",
            "follower follows from b",
            "enter follower",
            "exit follower",
            "close follower",
            "new follower_of_spans",
            "follower_of_spans follows from b",
            "follower_of_spans follows from a",
            "enter follower_of_spans",
            "exit follower_of_spans",
            "close follower_of_spans",
            "close b",
            "close a",
        ]
    );
}

// --- entering ---

#[instrument]
fn works(n: u32) -> u32 {
    vexil::event!(Level::INFO, step = n);
    n + 1
}

#[test]
fn span_is_entered_while_the_body_runs() {
    let (value, recording) = recorded(|| {
        assert_eq!(current_id(), None);
        let value = works(1);
        assert_eq!(current_id(), None, "the span is left when the function returns");
        value
    });
    assert_eq!(value, 2);
    assert_eq!(
        recording.lines(),
        ["new works{n=1}", "enter works", "event in works: step=1", "exit works", "close works"]
    );
}

/// Counts how often it is formatted.
struct Counted<'a>(&'a AtomicUsize);

impl fmt::Debug for Counted<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.fetch_add(1, Ordering::SeqCst);
        f.write_str("Counted")
    }
}

#[instrument(level = "debug")]
fn debug_level(counted: Counted<'_>, n: u32) -> u32 {
    vexil::event!(Level::INFO, inside = n);
    n * 2
}

#[instrument(level = "debug", ret(level = "info"), err(level = "warn"))]
fn debug_level_with_events(ok: bool) -> Result<u32, String> {
    if ok {
        Ok(1)
    } else {
        Err("no".to_string())
    }
}

#[test]
fn synchronous_span_is_not_created_below_the_max_level() {
    let formatted = AtomicUsize::new(0);
    let (value, recording) = recorded_up_to(Some(Level::INFO), || debug_level(Counted(&formatted), 4));
    assert_eq!(value, 8);
    assert!(recording.spans.is_empty(), "{:?}", recording.lines());
    assert_eq!(formatted.load(Ordering::SeqCst), 0, "the parameters are not formatted");
    assert_eq!(recording.lines(), ["event: inside=4"]);

    let (value, recording) = recorded_up_to(None, || debug_level(Counted(&formatted), 5));
    assert_eq!(value, 10);
    assert_eq!(recording, Recording::default());
    assert_eq!(formatted.load(Ordering::SeqCst), 0);

    // With the level enabled the same function records its span.
    let (_, recording) = recorded_up_to(Some(Level::DEBUG), || debug_level(Counted(&formatted), 6));
    assert_eq!(
        recording.lines(),
        [
            "new debug_level{counted=Counted n=6}",
            "enter debug_level",
            "event in debug_level: inside=6",
            "exit debug_level",
            "close debug_level"
        ]
    );
}

#[test]
fn events_are_recorded_without_their_disabled_span() {
    let (values, recording) =
        recorded_up_to(Some(Level::INFO), || (debug_level_with_events(true), debug_level_with_events(false)));
    assert_eq!(values, (Ok(1), Err("no".to_string())));
    assert_eq!(recording.lines(), ["event: return=1", "event: error=no"]);
    assert_eq!(recording.events[0].level, Level::INFO);
    assert_eq!(recording.events[1].level, Level::WARN);
}

// --- return and error events ---

/// An error whose two formattings differ.
#[derive(Debug, Clone, PartialEq)]
struct Failure(u8);

impl fmt::Display for Failure {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "failure #{}", self.0)
    }
}

impl std::error::Error for Failure {}

fn outcome(n: u8) -> Result<u8, Failure> {
    if n % 2 == 0 {
        Ok(n)
    } else {
        Err(Failure(n))
    }
}

#[instrument(err)]
fn err_default(n: u8) -> Result<u8, Failure> {
    outcome(n)
}

#[instrument(err(Debug))]
fn err_debug(n: u8) -> Result<u8, Failure> {
    outcome(n)
}

#[instrument(err(Display))]
fn err_display(n: u8) -> Result<u8, Failure> {
    outcome(n)
}

#[instrument(err(level = "warn"))]
fn err_warn(n: u8) -> Result<u8, Failure> {
    outcome(n)
}

#[instrument(level = "debug", err(level = 3, Debug))]
fn err_info_debug(n: u8) -> Result<u8, Failure> {
    outcome(n)
}

#[instrument(level = "trace", err)]
fn err_keeps_error_level(n: u8) -> Result<u8, Failure> {
    outcome(n)
}

#[instrument(ret)]
fn ret_default(n: u8) -> Result<u8, Failure> {
    outcome(n)
}

#[instrument(ret(Display), err(Debug))]
fn ret_display_err_debug(n: u8) -> Result<u8, Failure> {
    outcome(n)
}

#[instrument(level = "debug", ret, err)]
fn ret_err_debug_level(n: u8) -> Result<u8, Failure> {
    outcome(n)
}

#[instrument(ret(level = "warn"), err(level = Level::INFO))]
fn ret_warn_err_info(n: u8) -> Result<u8, Failure> {
    outcome(n)
}

#[instrument(target = "events", err, ret)]
fn events_target(n: u8) -> Result<u8, Failure> {
    outcome(n)
}

#[test]
fn result_events_have_their_levels_and_formatting() {
    // (function, argument, expected event: (level, field, value), or none)
    type Case = (&'static str, fn(u8) -> Result<u8, Failure>, u8, Option<(Level, &'static str, Option<FieldValue>)>);
    let cases: Vec<Case> = vec![
        ("err_default", err_default, 1, Some((Level::ERROR, "error", display("failure #1")))),
        ("err_default", err_default, 2, None),
        ("err_debug", err_debug, 3, Some((Level::ERROR, "error", debug("Failure(3)")))),
        ("err_display", err_display, 3, Some((Level::ERROR, "error", display("failure #3")))),
        ("err_warn", err_warn, 5, Some((Level::WARN, "error", display("failure #5")))),
        ("err_info_debug", err_info_debug, 7, Some((Level::INFO, "error", debug("Failure(7)")))),
        ("err_keeps_error_level", err_keeps_error_level, 9, Some((Level::ERROR, "error", display("failure #9")))),
        ("ret_default", ret_default, 2, Some((Level::INFO, "return", debug("Ok(2)")))),
        ("ret_default", ret_default, 1, Some((Level::INFO, "return", debug("Err(Failure(1))")))),
        ("ret_display_err_debug", ret_display_err_debug, 4, Some((Level::INFO, "return", display("4")))),
        ("ret_display_err_debug", ret_display_err_debug, 3, Some((Level::ERROR, "error", debug("Failure(3)")))),
        ("ret_err_debug_level", ret_err_debug_level, 6, Some((Level::DEBUG, "return", debug("6")))),
        ("ret_err_debug_level", ret_err_debug_level, 1, Some((Level::ERROR, "error", display("failure #1")))),
        ("ret_warn_err_info", ret_warn_err_info, 8, Some((Level::WARN, "return", debug("8")))),
        ("ret_warn_err_info", ret_warn_err_info, 9, Some((Level::INFO, "error", display("failure #9")))),
    ];
    for (name, function, argument, want) in cases {
        let (result, recording) = recorded(|| function(argument));
        assert_eq!(result, outcome(argument), "{name}({argument})");
        let span = only_span(&recording);
        assert_eq!(span.name, name);
        let lines = recording.lines();
        match want {
            None => {
                assert!(recording.events.is_empty(), "{name}({argument}): {lines:?}");
                assert_eq!(lines.len(), 4, "{name}({argument}): {lines:?}");
            }
            Some((level, field, value)) => {
                let event = only_event(&recording);
                assert_eq!(event.level, level, "{name}({argument})");
                assert_eq!(fields_of(&event.fields), [(field, value)], "{name}({argument})");
                assert_eq!(event.span, Some(span.id), "{name}({argument}): the event is inside the span");
                assert_eq!(event.target, "runtime");
                // Recorded while the span is entered, before it is left.
                assert_eq!(
                    lines[1..],
                    [format!("enter {name}"), lines[2].clone(), format!("exit {name}"), format!("close {name}")]
                );
                assert!(lines[2].starts_with(&format!("event in {name}: ")), "{lines:?}");
            }
        }
    }

    let ((), recording) = recorded(|| {
        let _ = events_target(2);
        let _ = events_target(3);
    });
    let targets: Vec<&str> = recording.events.iter().map(|event| event.target.as_str()).collect();
    assert_eq!(targets, ["events", "events"]);
}

#[instrument(ret)]
fn early_return(n: i32) -> i32 {
    if n < 0 {
        return 0;
    }
    n * 2
}

#[instrument(err, ret)]
fn question_mark(text: &str) -> Result<u32, ParseIntError> {
    let value: u32 = text.trim().parse()?;
    if value == 0 {
        return Ok(100);
    }
    Ok(value + 1)
}

#[instrument(err)]
fn boxed_error(text: &str) -> Result<u8, Box<dyn std::error::Error>> {
    let value: u8 = text.parse()?;
    Ok(value.checked_mul(2).ok_or("overflow")?)
}

#[instrument(ret)]
fn no_return_type(n: u32) {
    if n == 0 {
        return;
    }
    vexil::event!(Level::INFO, nonzero = n);
}

#[test]
fn events_see_early_returns_and_question_marks() {
    let event_lines = |recording: &Recording| -> Vec<String> {
        recording.lines().into_iter().filter(|line| line.starts_with("event")).collect()
    };
    let (values, recording) = recorded(|| (early_return(-5), early_return(4)));
    assert_eq!(values, (0, 8));
    assert_eq!(event_lines(&recording), ["event in early_return: return=0", "event in early_return: return=8"]);

    let (values, recording) = recorded(|| (question_mark("x"), question_mark("0"), question_mark(" 41 ")));
    assert_eq!(values.1, Ok(100));
    assert_eq!(values.2, Ok(42));
    assert_eq!(
        event_lines(&recording),
        [
            "event in question_mark: error=invalid digit found in string",
            "event in question_mark: return=100",
            "event in question_mark: return=42",
        ]
    );

    let (values, recording) =
        recorded(|| (boxed_error("300").is_err(), boxed_error("200").is_err(), boxed_error("2").ok()));
    assert_eq!(values, (true, true, Some(4)));
    assert_eq!(
        event_lines(&recording),
        ["event in boxed_error: error=number too large to fit in target type", "event in boxed_error: error=overflow"]
    );

    let ((), recording) = recorded(|| {
        no_return_type(0);
        no_return_type(3);
    });
    assert_eq!(
        event_lines(&recording),
        [
            "event in no_return_type: return=()",
            "event in no_return_type: nonzero=3",
            "event in no_return_type: return=()"
        ]
    );
}

// --- generics, methods, impl Trait ---

#[instrument]
fn generic<T: fmt::Debug + Clone>(value: T, items: &[T]) -> Vec<T> {
    let mut all = items.to_vec();
    all.push(value);
    all
}

#[instrument(ret)]
fn generic_where<K, V>(key: K, value: V) -> (K, V)
where
    K: fmt::Debug,
    V: fmt::Debug + Default + PartialEq,
{
    (key, if value == V::default() { V::default() } else { value })
}

#[instrument(skip(iter), ret)]
fn summed(iter: impl Iterator<Item = u32>, offset: u32) -> u32 {
    iter.sum::<u32>() + offset
}

#[instrument]
fn evens(limit: u32) -> impl Iterator<Item = u32> {
    (0..limit).filter(|n| n % 2 == 0)
}

#[instrument(ret(Display))]
fn shown(n: u32) -> impl fmt::Display {
    format!("<{n}>")
}

#[instrument(ret(Display), err)]
fn shown_result(n: u32) -> Result<impl fmt::Display, String> {
    if n > 0 {
        Ok(n * 10)
    } else {
        Err("zero".to_string())
    }
}

#[instrument]
fn nested_impl(n: u8) -> (Vec<impl fmt::Debug>, Option<impl Fn(u8) -> u8>) {
    (vec![n], Some(move |m| m + n))
}

trait Describe {
    fn describe(&self, prefix: &str) -> String;
}

impl<T: fmt::Debug> Describe for Vec<T> {
    #[instrument(fields(len = self.len()))]
    fn describe(&self, prefix: &str) -> String {
        format!("{prefix}{self:?}")
    }
}

struct Holder<T> {
    value: T,
}

impl<T: fmt::Debug + Copy> Holder<T> {
    #[instrument(skip(self), fields(value = ?self.value), ret)]
    fn get<U: Into<u64> + fmt::Debug>(&self, extra: U) -> (T, u64) {
        (self.value, extra.into())
    }
}

#[test]
fn generic_functions() {
    let (all, recording) = recorded(|| generic('z', &['a', 'b']));
    assert_eq!(all, ['a', 'b', 'z']);
    assert_eq!(fields_of(&only_span(&recording).fields), [("value", debug("'z'")), ("items", debug("['a', 'b']"))]);

    let (pair, recording) = recorded(|| generic_where("k", 0_i8));
    assert_eq!(pair, ("k", 0));
    assert_eq!(fields_of(&only_span(&recording).fields), [("key", debug("\"k\"")), ("value", debug("0"))]);
    assert_eq!(fields_of(&only_event(&recording).fields), [("return", debug("(\"k\", 0)"))]);
}

#[test]
fn impl_trait_parameters_and_returns() {
    let (sum, recording) = recorded(|| summed([1, 2, 3].into_iter(), 10));
    assert_eq!(sum, 16);
    assert_eq!(fields_of(&only_span(&recording).fields), [("offset", unsigned(10))]);
    assert_eq!(recording.lines()[2], "event in summed: return=16");

    let (values, recording) = recorded(|| evens(7).collect::<Vec<_>>());
    assert_eq!(values, [0, 2, 4, 6]);
    assert_eq!(only_span(&recording).name, "evens");

    let (text, recording) = recorded(|| shown(5).to_string());
    assert_eq!(text, "<5>");
    assert_eq!(fields_of(&only_event(&recording).fields), [("return", display("<5>"))]);

    let (texts, recording) =
        recorded(|| (shown_result(2).map(|s| s.to_string()), shown_result(0).map(|s| s.to_string())));
    assert_eq!(texts, (Ok("20".to_string()), Err("zero".to_string())));
    let events: Vec<_> = recording.events.iter().map(|event| (event.level, fields_of(&event.fields))).collect();
    assert_eq!(
        events,
        [(Level::INFO, vec![("return", display("20"))]), (Level::ERROR, vec![("error", display("zero"))])]
    );

    let ((first, add), recording) = recorded(|| nested_impl(3));
    assert_eq!(format!("{first:?}"), "[3]");
    assert_eq!(add.map(|f| f(1)), Some(4));
    assert_eq!(fields_of(&only_span(&recording).fields), [("n", unsigned(3))]);
}

#[test]
fn methods_of_traits_and_generic_types() {
    let (described, recording) = recorded(|| vec![1, 2].describe("v="));
    assert_eq!(described, "v=[1, 2]");
    assert_eq!(
        fields_of(&only_span(&recording).fields),
        [("self", debug("[1, 2]")), ("prefix", text("v=")), ("len", unsigned(2))]
    );

    let holder = Holder { value: 'q' };
    let (got, recording) = recorded(|| holder.get(7_u8));
    assert_eq!(got, ('q', 7));
    let span = only_span(&recording);
    assert_eq!(span.name, "get");
    assert_eq!(fields_of(&span.fields), [("extra", debug("7")), ("value", debug("'q'"))]);
    assert_eq!(fields_of(&only_event(&recording).fields), [("return", debug("('q', 7)"))]);
}

// --- async ---

#[instrument(fields(seen = n * 10))]
async fn waits(n: u32) -> u32 {
    vexil::event!(Level::INFO, before = n);
    yield_once().await;
    vexil::event!(Level::INFO, after = n);
    n + 1
}

#[test]
fn async_span_is_entered_at_every_poll_and_left_between() {
    let recorder = Recorder::new();
    let _installed = collector::set_default(recorder.clone());
    let mut future = pin!(waits(2));
    assert_eq!(recorder.recording(), Recording::default(), "nothing runs before the first poll");

    assert!(poll_once(future.as_mut()).is_pending());
    assert_eq!(current_id(), None, "left between polls");
    assert_eq!(
        recorder.recording().lines(),
        ["new waits{n=2 seen=20}", "enter waits", "event in waits: before=2", "exit waits"]
    );

    assert_eq!(poll_once(future.as_mut()), Poll::Ready(3));
    assert_eq!(current_id(), None);
    assert_eq!(
        recorder.recording().lines()[4..],
        ["enter waits", "event in waits: after=2", "exit waits", "close waits"]
    );
}

#[instrument(level = "debug", ret(level = "info"))]
async fn async_debug(n: u32) -> u32 {
    yield_once().await;
    vexil::event!(Level::INFO, inside = n);
    n
}

#[test]
fn async_body_runs_bare_when_its_span_is_disabled() {
    let (value, recording) = recorded_up_to(Some(Level::INFO), || block_on(async_debug(3)));
    assert_eq!(value, 3);
    assert!(recording.spans.is_empty());
    assert_eq!(recording.lines(), ["event: inside=3", "event: return=3"]);

    let (value, recording) = recorded_up_to(None, || block_on(async_debug(4)));
    assert_eq!(value, 4);
    assert_eq!(recording, Recording::default());
}

#[instrument(ret)]
async fn async_ret(n: u32) -> u32 {
    yield_once().await;
    if n == 0 {
        return 99;
    }
    n
}

#[instrument(err(Debug))]
async fn async_err(text: String) -> Result<u16, ParseIntError> {
    yield_once().await;
    let value: u16 = text.parse()?;
    Ok(value)
}

#[instrument(ret(Display), err(level = "warn"))]
async fn async_both(n: u8) -> Result<u8, Failure> {
    yield_once().await;
    outcome(n)
}

#[instrument(follows_from = causes.iter(), skip(causes), parent = None)]
async fn async_follower(causes: Vec<Id>) -> Option<Id> {
    yield_once().await;
    current_id()
}

#[test]
fn async_events_are_recorded_inside_the_span() {
    let (values, recording) = recorded(|| (block_on(async_ret(0)), block_on(async_ret(5))));
    assert_eq!(values, (99, 5));
    assert_eq!(
        recording.lines(),
        [
            "new async_ret{n=0}",
            "enter async_ret",
            "exit async_ret",
            "enter async_ret",
            "event in async_ret: return=99",
            "exit async_ret",
            "close async_ret",
            "new async_ret{n=5}",
            "enter async_ret",
            "exit async_ret",
            "enter async_ret",
            "event in async_ret: return=5",
            "exit async_ret",
            "close async_ret",
        ]
    );

    let (values, recording) = recorded(|| (block_on(async_err("x".into())), block_on(async_err("7".into()))));
    assert!(values.0.is_err());
    assert_eq!(values.1, Ok(7));
    let events: Vec<_> = recording.events.iter().map(|event| (event.level, fields_of(&event.fields))).collect();
    assert_eq!(events, [(Level::ERROR, vec![("error", debug("ParseIntError { kind: InvalidDigit }"))])]);

    let (values, recording) = recorded(|| (block_on(async_both(4)), block_on(async_both(5))));
    assert_eq!(values, (Ok(4), Err(Failure(5))));
    let events: Vec<_> =
        recording.events.iter().map(|event| (event.level, fields_of(&event.fields), event.span)).collect();
    assert_eq!(
        events,
        [
            (Level::INFO, vec![("return", display("4"))], Some(recording.spans[0].id)),
            (Level::WARN, vec![("error", display("failure #5"))], Some(recording.spans[1].id)),
        ]
    );
}

#[test]
fn async_parent_and_follows_from() {
    let (inside, recording) = recorded(|| {
        let cause = vexil::span!(target: "test", Level::INFO, "cause");
        let outer = vexil::span!(target: "test", Level::INFO, "outer");
        let _entered = outer.enter();
        block_on(async_follower(vec![cause.id().unwrap()]))
    });
    let span = recording.span_named("async_follower").unwrap();
    assert_eq!(inside, Some(span.id));
    assert_eq!(span.parent, None);
    assert_eq!(span.follows_from, [recording.span_named("cause").unwrap().id]);
    assert!(span.fields.is_empty());
}

#[derive(Debug, Default)]
struct Tally {
    total: u32,
}

impl Tally {
    #[instrument(ret)]
    async fn add(&mut self, by: u32) -> u32 {
        yield_once().await;
        self.total += by;
        self.total
    }

    #[instrument(fields(total = self.total))]
    async fn peek(&self) -> Option<Id> {
        yield_once().await;
        current_id()
    }

    #[instrument]
    async fn finish(self) -> u32 {
        self.total
    }
}

#[test]
fn async_methods_record_their_receiver() {
    let (values, recording) = recorded(|| {
        let mut tally = Tally::default();
        let first = block_on(tally.add(2));
        let second = block_on(tally.add(3));
        let inside = block_on(tally.peek());
        (first, second, inside, block_on(tally.finish()))
    });
    assert_eq!((values.0, values.1, values.3), (2, 5, 5));
    let names: Vec<_> = recording.spans.iter().map(|span| (span.name.as_str(), fields_of(&span.fields))).collect();
    assert_eq!(
        names,
        [
            ("add", vec![("self", debug("Tally { total: 0 }")), ("by", unsigned(2))]),
            ("add", vec![("self", debug("Tally { total: 2 }")), ("by", unsigned(3))]),
            ("peek", vec![("self", debug("Tally { total: 5 }")), ("total", unsigned(5))]),
            ("finish", vec![("self", debug("Tally { total: 5 }"))]),
        ]
    );
    assert_eq!(values.2, Some(recording.spans[2].id));
}

// --- hand-written desugared bodies: the future is instrumented, not the outer call ---

#[instrument(ret)]
fn returns_async_block(n: u32) -> impl Future<Output = u32> {
    async move {
        yield_once().await;
        n * 3
    }
}

#[instrument(fields(label = "boxed"))]
fn returns_boxed_block(n: u32) -> Pin<Box<dyn Future<Output = Option<Id>> + Send>> {
    Box::pin(async move {
        yield_once().await;
        let _ = n;
        current_id()
    })
}

#[test]
fn desugared_futures_are_instrumented_when_polled() {
    let recorder = Recorder::new();
    let _installed = collector::set_default(recorder.clone());
    let mut future = pin!(returns_async_block(2));
    assert_eq!(recorder.recording(), Recording::default(), "calling builds the future only");
    assert!(poll_once(future.as_mut()).is_pending());
    assert_eq!(poll_once(future.as_mut()), Poll::Ready(6));
    assert_eq!(
        recorder.recording().lines(),
        [
            "new returns_async_block{n=2}",
            "enter returns_async_block",
            "exit returns_async_block",
            "enter returns_async_block",
            "event in returns_async_block: return=6",
            "exit returns_async_block",
            "close returns_async_block",
        ]
    );

    let future = returns_boxed_block(4);
    assert_eq!(recorder.recording().spans.len(), 1);
    let inside = block_on(future);
    let recording = recorder.recording();
    let span = recording.span_named("returns_boxed_block").unwrap();
    assert_eq!(inside, Some(span.id));
    assert_eq!(fields_of(&span.fields), [("n", unsigned(4)), ("label", text("boxed"))]);
}

// --- functions written by declarative macros ---

// A body passed as a `$body:block` fragment reaches the plug-in inside an invisible
// group; it is instrumented like a body written in place.
macro_rules! with_body {
    ($name:ident, $x:ident, $body:block) => {
        #[instrument(ret)]
        fn $name($x: u32) -> u32 $body
    };
}

with_body!(tripled, x, { x * 3 });

#[test]
fn block_fragment_bodies_are_instrumented() {
    let (value, recording) = recorded(|| tripled(2));
    assert_eq!(value, 6);
    let span = only_span(&recording);
    assert_eq!(fields_of(&span.fields), vec![("x", unsigned(2))]);
    assert_eq!(fields_of(&only_event(&recording).fields), vec![("return", debug("6"))]);
}
