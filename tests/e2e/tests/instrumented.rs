//! Instrumented functions of every common shape compile and behave as written.
//! Their bodies use the tokens that are easiest to damage on the way through the
//! plug-in: joint operators, lifetimes and labels, raw and non-ASCII identifiers,
//! every literal form, nested macros and closures.

// Shapes written on purpose, to see them through the plug-in.
#![allow(
    clippy::nonminimal_bool,
    clippy::needless_lifetimes,
    clippy::manual_async_fn,
    clippy::boxed_local,
    clippy::unnecessary_map_or
)]

use std::fmt::{Debug, Display};
use std::future::Future;
use std::pin::pin;
use std::sync::Arc;
use std::task::{Context, Poll, Wake, Waker};

use vexil_attributes::instrument;

/// Polls `future` to completion; the futures here never wait on anything.
fn block_on<F: Future>(future: F) -> F::Output {
    struct NoopWaker;
    impl Wake for NoopWaker {
        fn wake(self: Arc<Self>) {}
    }
    let waker = Waker::from(Arc::new(NoopWaker));
    let mut context = Context::from_waker(&waker);
    let mut future = pin!(future);
    loop {
        if let Poll::Ready(value) = future.as_mut().poll(&mut context) {
            return value;
        }
    }
}

// --- plain functions ---

#[instrument]
fn add(a: i32, b: i32) -> i32 {
    a + b
}

#[instrument]
#[inline]
pub(crate) fn operators(mut x: u32, y: i64) -> (u32, bool, i64, bool) {
    x <<= 2;
    x >>= 1;
    x |= 0b1000;
    x ^= 1;
    x -= 1;
    let in_range = (1..=10).contains(&x) && !(x != 10) || x == 0;
    let negated = y - -3 - -(-1);
    let shifted = (x << 1 >> 1) as i64 >= 10 && 1 < 2;
    (x, in_range, negated, shifted)
}

#[instrument]
fn literals() -> (String, Vec<u8>, f64, u32, char, usize) {
    let raw = r#"a "quoted" \n"#;
    let raw_bytes: &[u8] = br##"b#"##;
    let bytes = b"\x01\n";
    let c_len = c"cstr".to_bytes().len();
    let number = 0x1F_u8 as u32 + 0o17 + 0b1010 + 1_000u32;
    let float = 1e3f64 + 2.5e-1 + 1. + 0.5_f64;
    let ch = ['\'', '\u{263A}', 'x'][1];
    let mut all = raw_bytes.to_vec();
    all.extend_from_slice(bytes);
    all.push(b'z');
    (raw.to_string(), all, float, number, ch, c_len)
}

/// Documented, with an inner attribute and a nested block comment inside.
#[instrument]
fn with_attributes(values: &[i32]) -> i32 {
    #![allow(unused_mut)]
    let mut total = 0;
    /* a block comment /* nested */ */
    for v in values {
        total += v;
    }
    total
}

#[instrument]
fn größe(länge: u32) -> u32 {
    let breite = 2;
    länge * breite
}

#[instrument]
fn r#match(r#type: &str, r#fn: u8) -> String {
    let r#loop = r#type.len() + r#fn as usize;
    format!("{}:{}", r#type, r#loop)
}

#[instrument]
unsafe fn read_raw(p: *const u32) -> u32 {
    *p
}

#[instrument]
extern "C" fn c_abi(x: u32) -> u32 {
    x + 1
}

#[instrument]
fn early_return(xs: &[i32]) -> Result<i32, String> {
    let first = *xs.first().ok_or_else(|| "empty".to_string())?;
    if first < 0 {
        return Err(format!("negative: {first}"));
    }
    Ok(first)
}

#[instrument]
fn parse_sum(a: &str, b: &str) -> Result<i64, std::num::ParseIntError> {
    Ok(a.parse::<i64>()? + b.parse::<i64>()?)
}

// --- lifetimes and labels ---

#[instrument]
fn longest<'a, 'b: 'a>(x: &'a str, y: &'b str) -> &'a str {
    if x.len() >= y.len() {
        x
    } else {
        y
    }
}

#[instrument]
fn labels(limit: u32) -> (u32, &'static str) {
    let mut count = 0;
    let found = 'outer: loop {
        for i in 0.. {
            if i == limit {
                break 'outer i * 10;
            }
            count += 1;
            if count > 1000 {
                break 'outer 0;
            }
        }
    };
    let name: &'static str = 'block: {
        if found > 0 {
            break 'block "found";
        }
        "none"
    };
    (found, name)
}

// --- generics ---

#[instrument]
fn largest<T>(xs: &[T]) -> Option<T>
where
    T: PartialOrd + Copy + Debug,
{
    let mut best: Option<T> = None;
    for &x in xs {
        if best.map_or(true, |b| x > b) {
            best = Some(x);
        }
    }
    best
}

#[instrument]
fn sum_array<const N: usize>(xs: [u32; N]) -> u32 {
    xs.iter().sum::<u32>() + N as u32
}

// A parameter without `Debug` is left out of the span.
#[instrument(skip(value))]
fn describe(value: impl Display, nested: Vec<Vec<u8>>) -> String {
    let lens = nested.iter().map(Vec::len).collect::<Vec<usize>>();
    format!("{value}/{lens:?}/{}", Vec::<Vec<u8>>::new().len())
}

#[instrument]
fn evens(limit: u32) -> impl Iterator<Item = u32> {
    (0..limit).filter(|n| n % 2 == 0)
}

// --- closures and nested macros ---

#[instrument]
fn adder(k: i32) -> impl Fn(i32) -> i32 {
    move |x| x + k
}

#[instrument]
fn closures(xs: Vec<i32>) -> (Vec<i32>, i32, usize) {
    let mut calls = 0;
    let mut count = || {
        calls += 1;
        calls
    };
    count();
    let doubled: Vec<i32> = xs.iter().map(|&x| x * 2).filter(|x| *x > 2).collect();
    let folded = xs.iter().fold(0, |acc, x| acc * 10 + x);
    (doubled, folded, count())
}

#[instrument]
fn nested_macros(n: u64) -> (u64, String, bool) {
    macro_rules! square {
        ($e:expr) => {
            $e * $e
        };
    }
    macro_rules! join {
        ($($part:expr),* $(,)?) => { vec![$($part.to_string()),*].join("-") };
    }
    assert!(n > 0, "n must be positive, got {}", n);
    let squared = square!(n + 1);
    let joined = join!(n, "x", squared,);
    (squared, joined, matches!(squared, 1..=100))
}

// An instrumented function written by a macro, naming items through `$crate`.
fn helper() -> u32 {
    7
}

macro_rules! instrumented_fn {
    ($name:ident, $value:expr) => {
        #[instrument]
        fn $name(scale: u32) -> u32 {
            $crate::helper() * scale + $value
        }
    };
}

instrumented_fn!(from_macro, 1);

// --- where the tokens come from ---

const BEFORE_HERE: u32 = line!();
#[instrument]
fn here() -> (u32, u32, &'static str) {
    (line!(), column!(), file!())
}

// --- methods ---

#[derive(Debug, Default)]
struct Counter {
    count: u64,
    r#type: &'static str,
}

impl Counter {
    #[instrument]
    fn new(r#type: &'static str) -> Self {
        Self { count: 0, r#type }
    }

    #[instrument(skip(self))]
    fn bump(&mut self, by: u64) -> &mut Self {
        self.count += by;
        self
    }

    #[instrument]
    fn get(&self) -> u64 {
        self.count
    }

    #[instrument]
    fn into_parts(self: Box<Self>) -> (u64, &'static str) {
        (self.count, self.r#type)
    }

    #[instrument]
    async fn bump_later(&mut self, by: u64) -> u64 {
        self.count += by;
        self.count
    }
}

trait Shape {
    fn area(&self) -> f64;
    fn name(&self) -> String {
        "shape".to_string()
    }
}

#[derive(Debug)]
struct Square<T>(T);

impl<T: Into<f64> + Copy + Debug> Shape for Square<T> {
    #[instrument]
    fn area(&self) -> f64 {
        let side: f64 = self.0.into();
        side * side
    }

    #[instrument]
    fn name(&self) -> String {
        format!("square of {}", Into::<f64>::into(self.0))
    }
}

// --- async ---

#[instrument]
async fn async_add(a: u32, b: u32) -> u32 {
    a + b
}

#[instrument]
async fn async_first<'a>(xs: &'a [u8]) -> Option<&'a u8> {
    let doubled = async_add(xs.len() as u32, 0).await;
    if doubled > 0 {
        xs.first()
    } else {
        None
    }
}

#[instrument]
fn returns_future(x: u32) -> impl Future<Output = u32> {
    async move { async_add(x, 1).await * 2 }
}

#[instrument]
async fn async_result(ok: bool) -> Result<&'static str, String> {
    let value = async {
        if ok {
            Ok("fine")
        } else {
            Err("bad".to_string())
        }
    }
    .await?;
    Ok(value)
}

#[test]
fn plain_functions() {
    assert_eq!(add(2, -5), -3);
    // x: 3 -> 12 -> 6 -> 14 -> 15 -> 14
    assert_eq!(operators(3, 7), (14, false, 9, true));
    assert_eq!(operators(1, 0), (10, true, 2, true));
    assert_eq!(with_attributes(&[1, 2, 3]), 6);
    assert_eq!(größe(21), 42);
    assert_eq!(r#match("type", 2), "type:6");
    assert_eq!(unsafe { read_raw(&7) }, 7);
    assert_eq!(c_abi(1), 2);
    assert_eq!(early_return(&[]), Err("empty".to_string()));
    assert_eq!(early_return(&[-1]), Err("negative: -1".to_string()));
    assert_eq!(early_return(&[4, 5]), Ok(4));
    assert_eq!(parse_sum("40", "2"), Ok(42));
    assert!(parse_sum("x", "2").is_err());
}

#[test]
fn literals_keep_their_values() {
    let (raw, bytes, float, number, ch, c_len) = literals();
    assert_eq!(raw, "a \"quoted\" \\n");
    assert_eq!(bytes, vec![b'b', b'#', 1, b'\n', b'z']);
    assert_eq!(float, 1001.75);
    assert_eq!(number, 31 + 15 + 10 + 1000);
    assert_eq!(ch, '☺');
    assert_eq!(c_len, 4);
}

#[test]
fn lifetimes_and_labels() {
    assert_eq!(longest("abc", "de"), "abc");
    assert_eq!(longest("a", "de"), "de");
    assert_eq!(labels(3), (30, "found"));
    assert_eq!(labels(0), (0, "none"));
}

#[test]
fn generics() {
    assert_eq!(largest(&[3, 9, 2]), Some(9));
    assert_eq!(largest::<f32>(&[]), None);
    assert_eq!(sum_array([1, 2, 3]), 9);
    assert_eq!(describe(7, vec![vec![1], vec![], vec![2, 3]]), "7/[1, 0, 2]/0");
    assert_eq!(evens(7).collect::<Vec<_>>(), vec![0, 2, 4, 6]);
}

#[test]
fn closures_and_macros() {
    assert_eq!(adder(10)(5), 15);
    assert_eq!(closures(vec![1, 2, 3]), (vec![4, 6], 123, 2));
    assert_eq!(nested_macros(9), (100, "9-x-100".to_string(), true));
    assert_eq!(nested_macros(10), (121, "10-x-121".to_string(), false));
    assert_eq!(from_macro(2), 15);
}

#[test]
fn body_tokens_keep_their_source_positions() {
    let (line, column, file) = here();
    assert_eq!(line, BEFORE_HERE + 3);
    assert_eq!(column, 15); // that of `column!` itself
    assert!(file.ends_with("instrumented.rs"), "{file}");
}

#[test]
fn methods() {
    let mut counter = Counter::new("kind");
    counter.bump(2).bump(3);
    assert_eq!(counter.get(), 5);
    assert_eq!(block_on(counter.bump_later(4)), 9);
    assert_eq!(Box::new(counter).into_parts(), (9, "kind"));

    let square = Square(3u8);
    assert_eq!(square.area(), 9.0);
    assert_eq!(square.name(), "square of 3");
}

#[test]
fn async_functions() {
    assert_eq!(block_on(async_add(1, 2)), 3);
    assert_eq!(block_on(async_first(&[5, 6])), Some(&5));
    assert_eq!(block_on(async_first(&[])), None);
    assert_eq!(block_on(returns_future(4)), 10);
    assert_eq!(block_on(async_result(true)), Ok("fine"));
    assert_eq!(block_on(async_result(false)), Err("bad".to_string()));
}
