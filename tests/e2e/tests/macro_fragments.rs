//! Instrumented functions written by `macro_rules!`: rustc hands every fragment
//! (`$t:ty`, `$p:pat`, `$l:lifetime`, `$m:meta`, `$body:block` ...) to the attribute
//! in an invisible group. Each function here records what the same function written
//! out records, read back from the recording collector.

use std::borrow::Cow;
use std::future::Future;
use std::pin::{pin, Pin};
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};

use vexil::field::FieldValue;
use vexil::recording::{Recorder, Recording, SpanRecord};
use vexil::{collector, Level};
use vexil_attributes::instrument;

fn recorded<R>(body: impl FnOnce() -> R) -> (R, Recording) {
    let recorder = Recorder::new();
    let result = collector::with_default(recorder.clone(), body);
    (result, recorder.recording())
}

fn only_span(recording: &Recording) -> &SpanRecord {
    assert_eq!(recording.spans.len(), 1, "{:#?}", recording.lines());
    &recording.spans[0]
}

fn fields(span: &SpanRecord) -> Vec<(&str, Option<FieldValue>)> {
    span.fields.iter().map(|field| (field.name.as_str(), field.value.clone())).collect()
}

fn unsigned(n: u128) -> Option<FieldValue> {
    Some(FieldValue::Unsigned(n))
}
fn text(s: &str) -> Option<FieldValue> {
    Some(FieldValue::Str(s.to_string()))
}
fn debug(s: &str) -> Option<FieldValue> {
    Some(FieldValue::Debug(s.to_string()))
}

fn block_on<F: Future>(future: F) -> F::Output {
    struct NoopWaker;
    impl Wake for NoopWaker {
        fn wake(self: Arc<Self>) {}
    }
    let waker = Waker::from(Arc::new(NoopWaker));
    let mut future = pin!(future);
    loop {
        if let Poll::Ready(value) = future.as_mut().poll(&mut Context::from_waker(&waker)) {
            return value;
        }
    }
}

// --- the classic generator: attributes, visibility, name, typed arguments, return type, body ---

macro_rules! generate {
    ($($(#[$m:meta])* $vis:vis fn $name:ident($($arg:ident : $ty:ty),*) -> $ret:ty $body:block)*) => {
        $(
            #[instrument]
            $(#[$m])*
            $vis fn $name($($arg: $ty),*) -> $ret $body
        )*
    };
}

generate! {
    /// Documented through a forwarded attribute.
    #[inline]
    #[allow(clippy::needless_return)]
    pub fn add(a: u8, b: u16) -> u32 { return u32::from(a) + u32::from(b); }

    pub(crate) fn greet(name: &str, owned: String) -> usize { name.len() + owned.len() }

    fn describe(list: Vec<u8>, flag: bool) -> String { format!("{list:?} {flag}") }
}

#[test]
fn generated_functions_record_their_arguments_as_written_out() {
    let (sum, recording) = recorded(|| add(1, 2));
    assert_eq!(sum, 3);
    let span = only_span(&recording);
    assert_eq!(span.name, "add");
    assert_eq!(fields(span), [("a", unsigned(1)), ("b", unsigned(2))]);

    let (len, recording) = recorded(|| greet("ab", "cde".to_string()));
    assert_eq!(len, 5);
    assert_eq!(fields(only_span(&recording)), [("name", text("ab")), ("owned", text("cde"))]);

    let (_, recording) = recorded(|| describe(vec![1], true));
    assert_eq!(fields(only_span(&recording)), [("list", debug("[1]")), ("flag", Some(FieldValue::Bool(true)))]);
}

// --- patterns, parameter attributes, skips and fields that name them ---

macro_rules! pattern_params {
    ($p:pat, $q:pat, $t:ty, #[$a:meta], $doubled:expr, $sum:expr) => {
        #[instrument(skip(skipped), fields(doubled = $doubled))]
        fn by_pattern($p: $t, #[$a] $q: (u8, u8), skipped: u8) -> u8 {
            let _ = skipped;
            $sum
        }
    };
}

pattern_params!(x, (first, second), u8, #[allow(unused_mut)], x * 2, x + first + second);

#[test]
fn pattern_fragments_bind_the_names_they_hold() {
    let (value, recording) = recorded(|| by_pattern(1, (2, 3), 9));
    assert_eq!(value, 6);
    assert_eq!(
        fields(only_span(&recording)),
        [("x", unsigned(1)), ("first", debug("2")), ("second", debug("3")), ("doubled", unsigned(2))]
    );
}

// --- lifetimes in every generic position, and the ABI ---

macro_rules! lifetimes {
    ($l:lifetime, $abi:literal, $t:ty) => {
        #[instrument]
        pub extern $abi fn longest<$l, T: $l + Copy + std::fmt::Debug>(a: &$l str, b: Cow<$l, str>, item: T) -> &$l str
        where
            T: $l,
        {
            let _ = item;
            if a.len() >= b.len() { a } else { "b" }
        }

        #[instrument]
        fn chars<$l>(s: &$l str, n: $t) -> impl Iterator<Item = char> + use<$l> {
            s.chars().take(n)
        }
    };
}

lifetimes!('a, "Rust", usize);

#[test]
fn lifetime_and_abi_fragments_compile_and_record() {
    let (longest_text, recording) = recorded(|| longest("abc", Cow::Borrowed("d"), 7u8));
    assert_eq!(longest_text, "abc");
    assert_eq!(fields(only_span(&recording)), [("a", text("abc")), ("b", debug("\"d\"")), ("item", debug("7"))]);

    let (collected, recording) = recorded(|| chars("xyz", 2).collect::<String>());
    assert_eq!(collected, "xy");
    assert_eq!(fields(only_span(&recording)), [("s", text("xyz")), ("n", unsigned(2))]);
}

// --- arguments of the attribute written as fragments ---

macro_rules! with_arguments {
    ($name_fn:ident, $l:expr, $n:literal, $t:literal, $err_level:literal, $ret_level:path) => {
        #[instrument(level = $l, name = $n, target = $t, err(level = $err_level), ret(level = $ret_level))]
        fn $name_fn(x: u8) -> Result<u8, String> {
            if x == 0 {
                Err("zero".to_string())
            } else {
                Ok(x)
            }
        }
    };
}

with_arguments!(configured, vexil::Level::DEBUG, "custom_name", "custom::target", "warn", vexil::Level::TRACE);

macro_rules! named_by_literal {
    ($lit:literal, $level:literal) => {
        #[instrument($lit, level = $level)]
        fn literal_named() {}
    };
}

named_by_literal!("from_fragment", 4);

#[test]
fn argument_fragments_are_read_as_written_out() {
    let (_, recording) = recorded(|| configured(3));
    let span = only_span(&recording);
    assert_eq!((span.name.as_str(), span.target.as_str(), span.level), ("custom_name", "custom::target", Level::DEBUG));
    assert_eq!(fields(span), [("x", unsigned(3))]);
    assert_eq!(recording.events.len(), 1);
    assert_eq!(recording.events[0].level, Level::TRACE);

    let (_, recording) = recorded(|| configured(0));
    assert_eq!(recording.events.len(), 1);
    assert_eq!(recording.events[0].level, Level::WARN);

    let ((), recording) = recorded(literal_named);
    let span = only_span(&recording);
    assert_eq!((span.name.as_str(), span.level), ("from_fragment", Level::WARN));
}

// --- async functions and desugared async methods whose bodies are fragments ---

macro_rules! async_fns {
    ($name:ident, $x:ident, $t:ty, $body:block, $y:ident, $fut:expr) => {
        #[instrument]
        async fn $name($x: $t) -> $t $body

        #[instrument]
        #[allow(clippy::manual_async_fn)]
        fn boxed($y: $t) -> Pin<Box<dyn Future<Output = $t>>> {
            Box::pin($fut)
        }
    };
}

async_fns!(async_body, x, u8, { x + 1 }, y, async move { y * 2 });

#[test]
fn async_bodies_from_fragments_run_in_their_span() {
    let (value, recording) = recorded(|| block_on(async_body(4)));
    assert_eq!(value, 5);
    assert_eq!(fields(only_span(&recording)), [("x", unsigned(4))]);

    let (value, recording) = recorded(|| block_on(boxed(4)));
    assert_eq!(value, 8);
    let span = only_span(&recording);
    assert_eq!(span.name, "boxed");
    assert_eq!(fields(span), [("y", unsigned(4))]);
}
