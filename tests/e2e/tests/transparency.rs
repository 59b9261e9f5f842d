//! The promise of the attribute: a function compiles with `#[instrument]` exactly
//! when it compiles without it, and behaves the same apart from what is recorded.
//!
//! Every entry of the catalogue below is a small piece of valid Rust with one or more
//! functions marked `#[instrument]` and a `check()` that calls them and prints what
//! the program itself sees (returned values, caller locations, drop order). Each entry
//! is compiled without the attribute (the marker line left blank, so that line numbers
//! stay put) and once per argument set that applies to it; each build must compile
//! exactly when the plain one does and print the same, with no collector installed
//! and under a recording collector.
//!
//! To keep the compiles few, the entries of one edition go into one program per
//! argument set, each in its own module; a compile error is charged to the entry whose
//! lines it points at, and the program is built again with that entry's lines left
//! blank. Entries that must sit at the crate root get a program of their own.
//!
//! The refusals at the end are functions that compile plain and must fail with the
//! attribute for the documented reason, and only that one.

use std::collections::{BTreeMap, BTreeSet};
use std::fmt::Write as _;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::Mutex;
use std::time::Duration;

use vexil_e2e::rustc::{diagnostics, run_with_timeout, Diagnostic, Toolchain};

/// The text in an entry's source that the argument set replaces.
const MARKER: &str = "#[instrument]";

/// Which result events the marked functions' signatures allow (for a function that
/// only builds a future, those of the future's output): `ret` where the value is
/// `Debug`, `err` where it is a `Result` whose error is `Display`.
#[derive(Clone, Copy, PartialEq)]
struct Returns {
    ret: bool,
    err: bool,
}

/// A return type without `Debug` (`impl Iterator`).
const NO_RET: Returns = Returns { ret: false, err: false };
/// A `Debug` type that is not a `Result`.
const RET: Returns = Returns { ret: true, err: false };
/// `Result<T, E>` with `T: Debug` and `E: Display`.
const RET_ERR: Returns = Returns { ret: true, err: true };
/// `Result<T, E>` with `E: Display` but `T` without `Debug`.
const ERR: Returns = Returns { ret: false, err: true };

/// The argument sets every entry is compiled with, each with what it needs.
const ARG_SETS: [(&str, Returns); 7] = [
    ("", NO_RET),
    ("skip_all", NO_RET),
    ("ret", RET),
    ("err", ERR),
    ("ret, err", RET_ERR),
    ("level = \"debug\"", NO_RET),
    ("fields(extra = 1)", NO_RET),
];

impl Returns {
    fn allows(self, needs: Returns) -> bool {
        (self.ret || !needs.ret) && (self.err || !needs.err)
    }
}

#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord, Debug)]
enum Edition {
    E2015,
    E2021,
}

impl Edition {
    fn flag(self) -> &'static str {
        match self {
            Edition::E2015 => "2015",
            Edition::E2021 => "2021",
        }
    }
}

/// Where an entry is placed in its program.
#[derive(Clone, Copy, PartialEq)]
enum Place {
    /// In a module of its own, beside the other entries.
    Module,
    /// At the crate root, in a program of its own.
    Root,
}

struct Entry {
    name: &'static str,
    returns: Returns,
    edition: Edition,
    place: Place,
    /// Argument sets beyond the common ones that this entry is compiled with.
    extra_args: &'static [&'static str],
    source: String,
}

fn entry(name: &'static str, returns: Returns, source: &str) -> Entry {
    Entry { name, returns, edition: Edition::E2021, place: Place::Module, extra_args: &[], source: source.to_string() }
}

/// `depth` levels of `open`, then `inner`, then `depth` levels of `close`.
fn nested(open: &str, inner: &str, close: &str, depth: usize) -> String {
    format!("{}{inner}{}", open.repeat(depth), close.repeat(depth))
}

fn catalogue() -> Vec<Entry> {
    let deep_parens = nested("(", "x + 1", ")", 130);
    let deep_blocks = nested("{ ", "x + 1", " }", 130);
    let deep_nots = nested("!", "(x > 1)", "", 130);
    vec![
        // --- the shapes the project already instruments ---
        entry(
            "sync_values",
            RET,
            r#"
#[instrument]
fn add(a: u8, b: u8) -> u8 { a + b }
#[instrument]
fn push(v: &mut Vec<u8>, x: u8) { v.push(x) }
pub fn check() {
    let mut v = vec![1];
    push(&mut v, add(2, 3));
    println!("{:?}", v);
}
"#,
        ),
        entry(
            "sync_result_early_exits",
            RET_ERR,
            r#"
#[instrument]
fn parse(s: &str) -> Result<u8, std::num::ParseIntError> {
    let n: u8 = s.trim().parse()?;
    if n > 100 {
        return Ok(100);
    }
    Ok(n)
}
pub fn check() {
    println!("{:?} {:?} {:?}", parse(" 7"), parse("200"), parse("x").is_err());
}
"#,
        ),
        entry(
            "async_fn",
            RET,
            r#"
#[instrument]
async fn twice(x: u32) -> u32 { yield_once().await; x * 2 }
#[instrument]
async fn borrowing<'a>(v: &'a [u32], i: usize) -> Option<&'a u32> { v.get(i) }
pub fn check() {
    let v = [4, 5];
    println!("{} {:?}", block_on(twice(21)), block_on(borrowing(&v, 1)));
}
"#,
        ),
        entry(
            "async_result",
            RET_ERR,
            r#"
#[instrument]
async fn half(x: u32) -> Result<u32, String> {
    if x % 2 == 1 {
        return Err(format!("{x} is odd"));
    }
    let h: u32 = (x / 2).to_string().parse().map_err(|_| "unreachable".to_string())?;
    yield_once().await;
    Ok(h)
}
pub fn check() {
    println!("{:?} {:?}", block_on(half(8)), block_on(half(3)));
}
"#,
        ),
        entry(
            "methods",
            RET,
            r#"
#[derive(Debug, Default)]
pub struct Counter { n: u32 }
impl Counter {
    #[instrument]
    fn bump(&mut self, by: u32) -> u32 { self.n += by; self.n }
    #[instrument]
    fn get(&self) -> u32 { self.n }
    #[instrument]
    fn into_inner(self) -> u32 { self.n }
    #[instrument]
    fn make(n: u32) -> Self { Self { n } }
}
pub fn check() {
    let mut c = Counter::make(1);
    println!("{} {} {}", c.bump(2), c.get(), c.into_inner());
}
"#,
        ),
        entry(
            "generics",
            RET,
            r#"
use std::fmt::Display;
#[instrument]
fn largest<T: PartialOrd + Copy + std::fmt::Debug>(items: &[T]) -> T {
    let mut best = items[0];
    for &item in items { if item > best { best = item; } }
    best
}
#[instrument]
fn shown<T>(x: T) -> String where T: Display + std::fmt::Debug { format!("<{x}>") }
#[instrument]
fn sum_const<const N: usize>(a: [u8; N]) -> u32 { a.iter().map(|&b| u32::from(b)).sum() }
pub fn check() {
    println!("{} {} {}", largest(&[3, 9, 2]), shown('z'), sum_const([1, 2, 3]));
}
"#,
        ),
        entry(
            "patterns",
            RET,
            r#"
#[derive(Debug)]
pub struct Point { x: i32, y: i32 }
#[derive(Debug)]
pub struct Wrapper(u8);
#[instrument]
fn combine((a, b): (u8, u8), Point { x, y }: Point, Wrapper(w): Wrapper, _: u8, mut m: u32) -> i64 {
    m += 1;
    i64::from(a) + i64::from(b) + i64::from(x * y) + i64::from(w) + i64::from(m)
}
pub fn check() {
    println!("{}", combine((1, 2), Point { x: 3, y: 4 }, Wrapper(5), 6, 7));
}
"#,
        ),
        entry(
            "impl_trait_opaque_return",
            NO_RET,
            r#"
#[instrument]
fn evens(n: u8) -> impl Iterator<Item = u8> { (0..n).filter(|x| x % 2 == 0) }
#[instrument]
fn adder(n: u8) -> impl Fn(u8) -> u8 { move |x| x + n }
pub fn check() {
    println!("{:?} {}", evens(7).collect::<Vec<_>>(), adder(2)(3));
}
"#,
        ),
        entry(
            "impl_fn_with_inferred_parameter",
            NO_RET,
            r#"
#[instrument]
fn inc() -> impl Fn(u8) -> u8 { |x| x.wrapping_add(1) }
pub fn check() {
    println!("{}", inc()(255));
}
"#,
        ),
        entry(
            "result_of_impl_fn",
            ERR,
            r#"
#[instrument]
fn made(ok: bool) -> Result<impl Fn(u8) -> u8, String> {
    if ok { Ok(|x: u8| x.wrapping_add(1)) } else { Err("refused".into()) }
}
pub fn check() {
    println!("{:?} {:?}", made(true).map(|f| f(1)), made(false).map(|f| f(1)));
}
"#,
        ),
        entry(
            "impl_trait_debug",
            RET,
            r#"
#[instrument]
fn shown(n: u8) -> impl std::fmt::Debug { vec![n; 2] }
#[instrument]
fn total(items: impl IntoIterator<Item = u32> + std::fmt::Debug) -> u32 { items.into_iter().sum() }
pub fn check() {
    println!("{:?} {}", shown(3), total(vec![1, 2, 3]));
}
"#,
        ),
        entry(
            "desugared_async_method",
            RET,
            r#"
use std::future::Future;
use std::pin::Pin;
#[derive(Debug)]
pub struct Store { base: u32 }
impl Store {
    #[instrument]
    fn fetch<'a>(&'a self, k: u32) -> Pin<Box<dyn Future<Output = u32> + Send + 'a>> {
        Box::pin(async move { yield_once().await; self.base + k })
    }
    #[instrument]
    fn fetch_inner<'a>(&'a self, k: u32) -> Pin<Box<dyn Future<Output = u32> + Send + 'a>> {
        async fn run(_self: &Store, k: u32) -> u32 { _self.base * k }
        Box::pin(run(self, k))
    }
}
pub fn check() {
    let s = Store { base: 10 };
    println!("{} {}", block_on(s.fetch(2)), block_on(s.fetch_inner(3)));
}
"#,
        ),
        entry(
            "desugared_async_result",
            RET_ERR,
            r#"
use std::future::Future;
use std::pin::Pin;
#[instrument]
fn load(k: u32) -> Pin<Box<dyn Future<Output = Result<u32, String>> + Send>> {
    Box::pin(async move {
        if k == 0 {
            return Err("zero".to_string());
        }
        Ok(k + 1)
    })
}
pub fn check() {
    println!("{:?} {:?}", block_on(load(1)), block_on(load(0)));
}
"#,
        ),
        entry(
            "macro_written",
            RET,
            r#"
macro_rules! adder {
    ($name:ident, $t:ty) => {
        #[instrument]
        fn $name(a: $t, b: $t) -> $t { a + b }
    };
}
adder!(add_u8, u8);
adder!(add_i64, i64);
pub fn check() {
    println!("{} {}", add_u8(1, 2), add_i64(-5, 2));
}
"#,
        ),
        // --- a value returned borrowed from a parameter ---
        entry(
            "returns_borrow_of_self",
            RET,
            r#"
#[derive(Debug)]
pub struct S { x: u8, v: u8 }
impl S {
    #[instrument]
    fn get(&mut self) -> &mut u8 { &mut self.x }
    #[instrument]
    fn peek(&mut self) -> &u8 { &self.v }
    #[instrument]
    fn pick(&mut self, first: bool) -> &mut u8 {
        if first {
            return &mut self.x;
        }
        &mut self.v
    }
}
pub fn check() {
    let mut s = S { x: 1, v: 2 };
    *s.get() += 10;
    *s.pick(false) += 20;
    let peeked = *s.peek();
    println!("{} {:?}", peeked, s);
}
"#,
        ),
        entry(
            "returns_borrow_in_result",
            RET_ERR,
            r#"
#[instrument]
fn first(v: &mut Vec<u8>) -> Result<&mut u8, String> {
    if v.len() > 3 {
        return Err("too long".to_string());
    }
    let last = v.len().checked_sub(1).ok_or("empty")?;
    Ok(&mut v[last])
}
pub fn check() {
    let mut v = vec![1, 2];
    if let Ok(x) = first(&mut v) { *x = 9; }
    println!("{:?} {:?} {:?}", v, first(&mut Vec::new()), first(&mut vec![0; 4]));
}
"#,
        ),
        // --- `#[track_caller]` ---
        entry(
            "track_caller",
            RET,
            r#"
use std::panic::Location;
#[track_caller]
#[instrument]
fn here(_x: u8) -> String { let at = Location::caller(); format!("{}:{}", at.line(), at.column()) }
#[instrument]
#[track_caller]
fn here_after() -> String { let at = Location::caller(); format!("{}:{}", at.line(), at.column()) }
pub fn check() {
    println!("{}", here(1));
    println!("{}", here_after());
}
"#,
        ),
        entry(
            "track_caller_result",
            RET_ERR,
            r#"
use std::panic::Location;
#[track_caller]
#[instrument]
fn here(fail: bool) -> Result<u32, String> {
    let line = Location::caller().line();
    if fail { Err(format!("at {line}")) } else { Ok(line) }
}
pub fn check() {
    println!("{:?}", here(false));
    println!("{:?}", here(true));
}
"#,
        ),
        // --- parameters under `cfg` ---
        entry(
            "cfg_parameters",
            RET,
            r#"
#[instrument]
fn f(#[cfg(any())] x: u8, y: u8) -> u8 { y }
#[instrument]
fn g(#[cfg(all())] x: u8, #[cfg_attr(all(), allow(unused_variables))] y: u8, #[cfg(any())] z: String) -> u8 { x }
pub fn check() {
    println!("{} {}", f(2), g(3, 4));
}
"#,
        ),
        // --- a future built and dropped as a statement ---
        entry(
            "future_statements",
            RET,
            r#"
#[instrument]
fn a() -> u8 { async { 1 }; let z = 2; z }
#[instrument]
fn b() { async { 1 }; }
#[instrument]
fn c() -> u8 { let _ = 0; Box::pin(async { 1 }); 3 }
pub fn check() {
    b();
    println!("{} {}", a(), c());
}
"#,
        ),
        // --- a `pin` of the user's own ---
        entry(
            "own_pin",
            RET,
            r#"
use std::future::Future;
pub struct MyBox;
impl MyBox {
    fn pin<F: Future<Output = u8>>(f: F) -> u8 { block_on(f) + 100 }
}
#[instrument]
fn make(x: u8) -> u8 { MyBox::pin(async move { x }) }
pub fn check() {
    println!("{}", make(5));
}
"#,
        ),
        // --- names in scope at the function ---
        entry(
            "variants_named_ok_err",
            RET_ERR,
            r#"
#[derive(Debug)]
pub enum Outcome { Ok(u8), Err(u8) }
use Outcome::*;
#[instrument]
fn f(n: u8) -> Result<u8, String> {
    if n == 0 { Result::Err("zero".to_string()) } else { Result::Ok(n) }
}
pub fn check() {
    let mine = if f(1).is_ok() { Ok(1) } else { Err(0) };
    println!("{:?} {:?} {:?}", f(1), f(0), mine);
}
"#,
        ),
        entry(
            "no_implicit_prelude",
            RET_ERR,
            r#"
#[no_implicit_prelude]
mod inner {
    #[instrument]
    pub fn f(n: u8) -> ::std::result::Result<u8, ::std::string::String> {
        if n == 0 {
            return ::std::result::Result::Err(::std::string::ToString::to_string("zero"));
        }
        ::std::result::Result::Ok(n)
    }
    #[instrument]
    pub async fn g(n: u8) -> ::std::result::Result<u8, ::std::string::String> {
        ::std::result::Result::Ok(n + 1)
    }
}
pub fn check() {
    println!("{:?} {:?} {:?}", inner::f(1), inner::f(0), block_on(inner::g(2)));
}
"#,
        ),
        entry(
            "const_named_x",
            RET_ERR,
            r#"
#[allow(non_upper_case_globals)]
const x: u8 = 7;
#[instrument]
fn f(n: u8) -> Result<u8, String> { if n > x { Err("big".into()) } else { Ok(n + x) } }
pub fn check() {
    println!("{:?} {:?}", f(1), f(9));
}
"#,
        ),
        entry(
            "const_named_e",
            RET_ERR,
            r#"
#[allow(non_upper_case_globals)]
const e: u8 = 7;
#[instrument]
fn f(n: u8) -> Result<u8, String> { if n > e { Err("big".into()) } else { Ok(n + e) } }
pub fn check() {
    println!("{:?} {:?}", f(1), f(9));
}
"#,
        ),
        Entry {
            extra_args: &["follows_from = ::std::vec::Vec::<::vexil::Id>::new()"],
            ..entry(
                "const_named_cause",
                RET_ERR,
                r#"
#[allow(non_upper_case_globals)]
const cause: u8 = 7;
#[instrument]
fn f(n: u8) -> Result<u8, String> { if n > cause { Err("big".into()) } else { Ok(n) } }
pub fn check() {
    println!("{:?} {:?}", f(1), f(9));
}
"#,
            )
        },
        entry(
            "unit_struct_named_x",
            RET_ERR,
            r#"
#[allow(non_camel_case_types)]
#[derive(Debug)]
pub struct x;
#[instrument]
fn f(n: u8) -> Result<u8, String> { if n == 0 { Err("zero".into()) } else { Ok(n) } }
pub fn check() {
    println!("{:?} {:?} {:?}", f(1), f(0), x);
}
"#,
        ),
        entry(
            "static_named_x",
            RET_ERR,
            r#"
#[allow(non_upper_case_globals)]
static x: u8 = 3;
#[instrument]
fn f(n: u8) -> Result<u8, String> { if n == 0 { Err("zero".into()) } else { Ok(n * x) } }
pub fn check() {
    println!("{:?} {:?}", f(1), f(0));
}
"#,
        ),
        entry(
            "own_module_path_macro",
            RET,
            r#"
macro_rules! module_path { () => { 42 } }
#[instrument]
fn f(n: u32) -> u32 { n + module_path!() }
pub fn check() {
    println!("{}", f(1));
}
"#,
        ),
        Entry {
            place: Place::Root,
            ..entry(
                "root_function_named_ok",
                RET_ERR,
                r#"
#[allow(non_snake_case)]
pub fn Ok() -> &'static str { "mine" }
#[instrument]
fn f(n: u8) -> Result<u8, String> {
    if n == 0 { return Result::Err("zero".into()); }
    Result::Ok(n)
}
pub fn check() {
    println!("{:?} {:?} {}", f(1), f(0), Ok());
}
"#,
            )
        },
        // --- deep bodies ---
        entry(
            "deep_body",
            RET,
            &format!(
                r#"
#[instrument]
#[allow(unused_parens, unused_braces)]
fn parens(x: u32) -> u32 {{ {deep_parens} }}
#[instrument]
#[allow(unused_parens, unused_braces)]
fn blocks(x: u32) -> u32 {{ {deep_blocks} }}
#[instrument]
#[allow(unused_parens)]
fn nots(x: u32) -> bool {{ {deep_nots} }}
#[instrument]
#[allow(unused_parens)]
fn in_future(x: u32) -> std::pin::Pin<Box<dyn std::future::Future<Output = u32>>> {{
    Box::pin(async move {{ {deep_parens} }})
}}
pub fn check() {{
    println!("{{}} {{}} {{}} {{}}", parens(1), blocks(2), nots(3), block_on(in_future(4)));
}}
"#
            ),
        ),
        // --- edition 2015 ---
        Entry {
            edition: Edition::E2015,
            ..entry(
                "edition_2015_keywords_as_names",
                RET,
                r#"
#[instrument]
fn f(async: u8, dyn: u8, try: u8) -> u8 { async + dyn + try }
pub fn check() {
    println!("{}", f(1, 2, 3));
}
"#,
            )
        },
        // --- run-time behaviour ---
        entry(
            "drop_order_of_parameters",
            RET,
            r#"
#[derive(Debug)]
pub struct D(&'static str);
impl Drop for D {
    fn drop(&mut self) { println!("drop {}", self.0); }
}
fn name(d: &D) -> &'static str { d.0 }
#[instrument]
fn f(a: D, b: D) -> u8 { println!("body uses {}", name(&a)); 1 }
#[instrument]
fn g(a: D, b: D, c: D) -> u8 { println!("body uses {} {}", name(&a), name(&c)); 2 }
pub fn check() {
    println!("{}", f(D("a"), D("b")));
    println!("{}", g(D("a"), D("b"), D("c")));
}
"#,
        ),
        entry(
            "drop_order_with_result",
            RET_ERR,
            r#"
#[derive(Debug)]
pub struct D(&'static str);
impl Drop for D {
    fn drop(&mut self) { println!("drop {}", self.0); }
}
fn name(d: &D) -> &'static str { d.0 }
#[instrument]
fn f(a: D, b: D, fail: bool) -> Result<u8, String> {
    println!("body uses {}", name(&a));
    if fail { Err("failed".into()) } else { Ok(1) }
}
pub fn check() {
    println!("{:?}", f(D("a"), D("b"), false));
    println!("{:?}", f(D("a"), D("b"), true));
}
"#,
        ),
        entry(
            "recursion_stack_use",
            RET_ERR,
            r#"
/// A parameter of some size, as recursive parsers and visitors pass.
#[derive(Debug, Clone, Copy)]
pub struct State([u64; 16]);
/// Stack bytes that `levels` nested calls take, measured by the address of a local.
#[instrument]
fn descend(levels: u32, base: usize, state: State) -> Result<usize, String> {
    let here = state.0[levels as usize % 16] as u8;
    let address = std::hint::black_box(&here) as *const u8 as usize;
    if levels == 0 {
        return Ok(base - address);
    }
    let used = descend(levels - 1, base, state)?;
    Ok(used)
}
pub fn check() {
    let base = 0u8;
    let base = std::hint::black_box(&base) as *const u8 as usize;
    let used = descend(100, base, State([1; 16])).unwrap();
    println!("stack bytes per call: ~{}", used / 100);
}
"#,
        ),
    ]
}

/// Functions that compile plain and must not compile instrumented, for the reason
/// the documentation gives.
struct Refusal {
    name: &'static str,
    args: &'static [&'static str],
    source: &'static str,
    /// A text that some error's message must hold.
    reason: &'static str,
    /// Texts that no error's message may hold.
    not: &'static [&'static str],
    /// Whether the reason must be the only error.
    alone: bool,
}

const REFUSALS: &[Refusal] = &[
    Refusal {
        name: "const_fn",
        args: &["", "ret", "skip_all"],
        source: "#[instrument]\npub const fn constant(x: u32) -> u32 { x + 1 }\n",
        reason: "may not be used with `const fn`s",
        not: &[],
        alone: true,
    },
    Refusal {
        name: "ret_of_unrecordable_closure",
        args: &["ret", "ret(level = \"debug\")"],
        source: "#[instrument]\npub fn adder(n: u8) -> impl Fn(u8) -> u8 { move |x| x + n }\n\
                 #[instrument]\npub fn inc() -> impl Fn(u8) -> u8 { |x| x.wrapping_add(1) }\n",
        reason: "Debug",
        not: &["type annotations needed"],
        alone: false,
    },
];

// --- building and running the programs ---

const PROGRAM_HEADER: &str = "\
#![allow(warnings)]
";

/// Helpers every entry can use: a minimal executor and a future that yields once.
const HARNESS: &str = r#"
mod harness {
    use std::future::Future;
    use std::pin::Pin;
    use std::sync::Arc;
    use std::task::{Context, Poll, Wake, Waker};

    struct NoopWaker;
    impl Wake for NoopWaker {
        fn wake(self: Arc<Self>) {}
    }

    pub fn block_on<F: Future>(future: F) -> F::Output {
        let mut future = Box::pin(future);
        let waker = Waker::from(Arc::new(NoopWaker));
        let mut cx = Context::from_waker(&waker);
        loop {
            if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
                return value;
            }
        }
    }

    pub struct YieldOnce(bool);
    impl Future for YieldOnce {
        type Output = ();
        fn poll(mut self: Pin<&mut Self>, _cx: &mut Context<'_>) -> Poll<()> {
            if self.0 { Poll::Ready(()) } else { self.0 = true; Poll::Pending }
        }
    }
    pub fn yield_once() -> YieldOnce {
        YieldOnce(false)
    }
}
"#;

/// Runs the checks named on the command line (all of them without one), each with no
/// collector and then under a recording one; a panic is printed, not propagated.
const MAIN: &str = r#"
fn report(result: std::thread::Result<()>) {
    if let Err(payload) = result {
        let message = payload
            .downcast_ref::<&str>()
            .map(|s| s.to_string())
            .or_else(|| payload.downcast_ref::<String>().cloned())
            .unwrap_or_default();
        println!("panicked: {message}");
    }
}

fn main() {
    std::panic::set_hook(Box::new(|_| {}));
    let wanted: Vec<String> = std::env::args().skip(1).collect();
    for &(name, check) in CHECKS {
        if !wanted.is_empty() && !wanted.iter().any(|w| w == name) {
            continue;
        }
        println!("== {name}");
        println!("-- no collector");
        report(std::panic::catch_unwind(check));
        println!("-- recording");
        let recorder = ::vexil::recording::Recorder::new();
        report(::vexil::collector::with_default(recorder, || std::panic::catch_unwind(check)));
    }
    println!("== end");
}
"#;

/// One program: the entries it holds, and the lines of the source each one spans.
struct Program {
    source: String,
    spans: Vec<(&'static str, std::ops::Range<u64>)>,
}

fn attribute_line(args: Option<&str>) -> String {
    match args {
        None => String::new(),
        Some("") => "#[::vexil_attributes::instrument]".to_string(),
        Some(args) => format!("#[::vexil_attributes::instrument({args})]"),
    }
}

/// How an entry is written into a program.
#[derive(Clone, Copy, PartialEq)]
enum Form<'a> {
    Plain,
    Instrumented(&'a str),
    /// Left out (it did not compile), its lines kept blank so that the others' lines
    /// stay where they are in every build: `Location::caller()` prints them.
    Blank,
}

/// The program holding `entries` (all of one edition), each in the form `form` gives.
fn program<'a>(entries: &[&Entry], form: impl Fn(&Entry) -> Form<'a>) -> Program {
    let edition = entries[0].edition;
    let mut source = String::from(PROGRAM_HEADER);
    if edition == Edition::E2015 {
        source.push_str("extern crate vexil;\nextern crate vexil_attributes;\n");
    }
    source.push_str(HARNESS);
    source.push_str("#[allow(unused_imports)]\nuse harness::{block_on, yield_once};\n");
    let line_of = |source: &str| source.matches('\n').count() as u64 + 1;
    let mut spans = Vec::new();
    let mut checks = Vec::new();
    for entry in entries {
        let body = match form(entry) {
            Form::Plain => entry.source.replace(MARKER, ""),
            Form::Instrumented(args) => entry.source.replace(MARKER, &attribute_line(Some(args))),
            Form::Blank => format!("pub fn check() {{}}{}", "\n".repeat(entry.source.matches('\n').count())),
        };
        let start = line_of(&source);
        match entry.place {
            Place::Root => {
                source.push_str(&body);
                checks.push(format!("(\"{}\", check as fn())", entry.name));
            }
            Place::Module => {
                writeln!(
                    source,
                    "mod {} {{\n#[allow(unused_imports)]\nuse super::harness::{{block_on, yield_once}};",
                    entry.name
                )
                .unwrap();
                source.push_str(&body);
                source.push_str("}\n");
                checks.push(format!("(\"{0}\", {0}::check as fn())", entry.name));
            }
        }
        spans.push((entry.name, start..line_of(&source)));
    }
    writeln!(source, "const CHECKS: &[(&str, fn())] = &[{}];", checks.join(", ")).unwrap();
    source.push_str(MAIN);
    Program { source, spans }
}

/// The entries each diagnostic points into; `None` when an error points elsewhere.
fn blamed(program: &Program, file: &Path, errors: &[&Diagnostic]) -> Option<BTreeSet<&'static str>> {
    let mut names = BTreeSet::new();
    for error in errors {
        let in_file = error.primary.iter().find(|p| Path::new(&p.file).file_name() == file.file_name())?;
        let (name, _) = program.spans.iter().find(|(_, lines)| lines.contains(&in_file.line))?;
        names.insert(*name);
    }
    Some(names)
}

fn first_lines(text: &str, count: usize) -> String {
    text.lines().take(count).collect::<Vec<_>>().join("\n")
}

/// What became of one entry in one build.
#[derive(Clone)]
enum Outcome {
    /// Did not compile: the first error, rendered.
    Rejected(String),
    /// Compiled; what its check printed.
    Printed(String),
}

struct Builder {
    toolchain: Toolchain,
    dir: PathBuf,
}

impl Builder {
    fn compile(
        &self,
        edition: Edition,
        source_path: &Path,
        crate_type: &str,
        emit: Option<&str>,
    ) -> (bool, Vec<Diagnostic>) {
        std::fs::create_dir_all(source_path.parent().unwrap()).unwrap();
        let mut command = self.toolchain.rustc_in(source_path, source_path.parent().unwrap(), edition.flag());
        command.arg(format!("--crate-type={crate_type}")).arg("--crate-name=transparency");
        if let Some(emit) = emit {
            command.arg(format!("--emit={emit}"));
        }
        let output = run_with_timeout(command, Duration::from_secs(180)).unwrap();
        let found = diagnostics(&output.stderr).unwrap_or_default();
        if !output.status.success() && !found.iter().any(|d| d.level == "error") {
            panic!("rustc failed on {} without an error:\n{}", source_path.display(), output.stderr);
        }
        (output.status.success(), found)
    }

    /// Builds and runs the program of `group` (entries of one edition), the entries
    /// in `taking` instrumented with `args` (all plain without), the others plain;
    /// gives the outcome of each entry of `taking`.
    fn outcomes(
        &self,
        label: &str,
        group: &[&Entry],
        taking: &[&Entry],
        args: Option<&str>,
    ) -> BTreeMap<&'static str, Outcome> {
        let mut results = BTreeMap::new();
        let taking: BTreeSet<&str> = taking.iter().map(|e| e.name).collect();
        let mut rejected_so_far: BTreeSet<&'static str> = BTreeSet::new();
        let form_of = |rejected: &BTreeSet<&str>, entry: &Entry| match args {
            _ if rejected.contains(entry.name) => Form::Blank,
            Some(args) if taking.contains(entry.name) => Form::Instrumented(args),
            _ => Form::Plain,
        };
        let dir = self.dir.join(label);
        let source_path = dir.join("main.rs");
        loop {
            let built = program(group, |e| form_of(&rejected_so_far, e));
            std::fs::create_dir_all(&dir).unwrap();
            std::fs::write(&source_path, &built.source).unwrap();
            let (compiled, found) = self.compile(group[0].edition, &source_path, "bin", None);
            if compiled {
                break;
            }
            let errors: Vec<&Diagnostic> = found.iter().filter(|d| d.level == "error" && !d.is_summary()).collect();
            // (entry, its first error)
            let rejected: Vec<(&'static str, String)> = match blamed(&built, &source_path, &errors) {
                Some(names) if !names.is_empty() => names
                    .into_iter()
                    .map(|name| {
                        let (_, lines) = built.spans.iter().find(|(n, _)| *n == name).unwrap();
                        let first = errors.iter().find(|e| e.primary.iter().any(|p| lines.contains(&p.line))).unwrap();
                        (name, first_lines(&first.rendered, 12))
                    })
                    .collect(),
                // An error outside every entry: find the entries that fail alone.
                _ => group
                    .iter()
                    .filter(|entry| !rejected_so_far.contains(entry.name))
                    .filter_map(|entry| {
                        let alone = dir.join(format!("alone_{}", entry.name)).join("main.rs");
                        std::fs::create_dir_all(alone.parent().unwrap()).unwrap();
                        std::fs::write(&alone, program(&[entry], |e| form_of(&rejected_so_far, e)).source).unwrap();
                        let (compiled, found) = self.compile(entry.edition, &alone, "bin", Some("metadata"));
                        let first = found.iter().find(|d| d.level == "error" && !d.is_summary());
                        (!compiled)
                            .then(|| (entry.name, first.map(|e| first_lines(&e.rendered, 12)).unwrap_or_default()))
                    })
                    .collect(),
            };
            assert!(
                !rejected.is_empty() && rejected.iter().all(|(name, _)| !rejected_so_far.contains(name)),
                "{label}: the program fails, and no entry alone:\n{}",
                errors.iter().map(|e| e.rendered.as_str()).collect::<String>()
            );
            for (name, first) in rejected {
                results.insert(name, Outcome::Rejected(first));
                rejected_so_far.insert(name);
            }
        }
        let remaining: Vec<&Entry> =
            group.iter().copied().filter(|e| taking.contains(e.name) && !rejected_so_far.contains(e.name)).collect();
        if remaining.is_empty() {
            return results;
        }
        // Run; a check that kills the process is charged with it, and the rest run again.
        let binary = dir.join(format!("transparency{}", std::env::consts::EXE_SUFFIX));
        let mut to_run: Vec<&'static str> = remaining.iter().map(|e| e.name).collect();
        while !to_run.is_empty() {
            let mut command = Command::new(&binary);
            command.args(&to_run);
            let ran = run_with_timeout(command, Duration::from_secs(60)).unwrap();
            let sections = sections(&ran.stdout);
            let finished = sections.contains_key("end");
            for name in &to_run {
                if let Some(text) = sections.get(*name) {
                    results.insert(*name, Outcome::Printed(text.clone()));
                }
            }
            if finished {
                break;
            }
            let last = to_run.iter().rposition(|name| sections.contains_key(*name)).unwrap_or(0);
            let crashed = to_run[last];
            let printed = sections.get(crashed).cloned().unwrap_or_default();
            let stderr = first_lines(&ran.stderr, 5);
            results.insert(crashed, Outcome::Printed(format!("{printed}killed ({}): {stderr}\n", ran.status)));
            to_run.drain(..=last);
        }
        results
    }
}

/// The output of each check, by name.
fn sections(stdout: &str) -> BTreeMap<String, String> {
    let mut found = BTreeMap::new();
    let mut current: Option<String> = None;
    for line in stdout.lines() {
        if let Some(name) = line.strip_prefix("== ") {
            current = Some(name.to_string());
            found.insert(name.to_string(), String::new());
        } else if let Some(name) = &current {
            let text = found.get_mut(name).unwrap();
            text.push_str(line);
            text.push('\n');
        }
    }
    found
}

/// Whether the instrumented output is the plain one. A number written `~N` is a
/// measure (stack bytes per call): the instrumented one may be up to twice the plain
/// one plus 512 bytes. In a debug build the span alone costs about 600 bytes a call
/// in the catalogue's recursion (plain 322, bare `#[instrument]` 931), well inside.
fn same_output(plain: &str, instrumented: &str) -> bool {
    let plain_lines: Vec<&str> = plain.lines().collect();
    let instrumented_lines: Vec<&str> = instrumented.lines().collect();
    plain_lines.len() == instrumented_lines.len()
        && plain_lines.iter().zip(&instrumented_lines).all(|(p, i)| p == i || close_measures(p, i))
}

fn close_measures(plain: &str, instrumented: &str) -> bool {
    let split = |line: &str| -> Option<(String, u64)> {
        let at = line.find('~')?;
        Some((line[..at].to_string(), line[at + 1..].trim().parse().ok()?))
    };
    match (split(plain), split(instrumented)) {
        (Some((p_text, p)), Some((i_text, i))) => p_text == i_text && i <= 2 * p + 512,
        _ => false,
    }
}

/// The argument sets `entry` is compiled with.
fn arg_sets_of(entry: &Entry) -> Vec<String> {
    let common = ARG_SETS.iter().filter(|(_, needs)| entry.returns.allows(*needs)).map(|(args, _)| args.to_string());
    common.chain(entry.extra_args.iter().map(|a| a.to_string())).collect()
}

fn parallel<T: Send, R: Send>(items: Vec<T>, work: impl Fn(T) -> R + Sync) -> Vec<R> {
    let workers = std::thread::available_parallelism().map_or(2, |n| n.get()).min(6);
    let queue = Mutex::new(items.into_iter().enumerate().collect::<Vec<_>>());
    let results = Mutex::new(Vec::new());
    std::thread::scope(|scope| {
        for _ in 0..workers {
            scope.spawn(|| loop {
                let next = queue.lock().unwrap().pop();
                let Some((index, item)) = next else { break };
                let result = work(item);
                results.lock().unwrap().push((index, result));
            });
        }
    });
    let mut results = results.into_inner().unwrap();
    results.sort_by_key(|(index, _)| *index);
    results.into_iter().map(|(_, r)| r).collect()
}

/// A program to build: its label, the entries of its group, those instrumented, and
/// the argument set (`None`: the plain build, where all are taken).
type Build<'a> = (String, Vec<&'a Entry>, Vec<&'a Entry>, Option<String>);

/// The programs to build: for each group of entries (an edition, or one entry at the
/// crate root), the plain program and one per argument set that some entry takes.
fn builds(entries: &[Entry]) -> Vec<Build<'_>> {
    let mut groups: BTreeMap<(Edition, Option<&'static str>), Vec<&Entry>> = BTreeMap::new();
    for entry in entries {
        let solo = (entry.place == Place::Root).then_some(entry.name);
        groups.entry((entry.edition, solo)).or_default().push(entry);
    }
    let mut all_args: Vec<String> = ARG_SETS.iter().map(|(a, _)| a.to_string()).collect();
    for entry in entries {
        all_args.extend(entry.extra_args.iter().map(|a| a.to_string()));
    }
    let mut builds = Vec::new();
    for ((edition, solo), members) in &groups {
        let group = format!("{}{}", edition.flag(), solo.map(|s| format!("_{s}")).unwrap_or_default());
        builds.push((format!("{group}_plain"), members.clone(), members.clone(), None));
        for (index, args) in all_args.iter().enumerate() {
            let taking: Vec<&Entry> = members.iter().copied().filter(|e| arg_sets_of(e).contains(args)).collect();
            if !taking.is_empty() {
                builds.push((format!("{group}_args{index}"), members.clone(), taking, Some(args.clone())));
            }
        }
    }
    builds
}

#[test]
fn instrumented_functions_compile_and_behave_as_plain_ones() {
    let builder = Builder {
        toolchain: Toolchain::locate().unwrap(),
        dir: Path::new(env!("CARGO_TARGET_TMPDIR")).join("transparency"),
    };
    let entries = catalogue();
    let builds = builds(&entries);
    let outcomes = parallel(builds.iter().collect(), |(label, group, taking, args)| {
        builder.outcomes(label, group, taking, args.as_deref())
    });

    let mut plain: BTreeMap<&str, Outcome> = BTreeMap::new();
    for ((_, _, _, args), results) in builds.iter().zip(&outcomes) {
        if args.is_none() {
            plain.extend(results.iter().map(|(name, outcome)| (*name, outcome.clone())));
        }
    }
    let mut failures = Vec::new();
    for (name, outcome) in &plain {
        match outcome {
            Outcome::Rejected(error) => {
                failures.push(format!("{name}: the catalogue is wrong, plain it does not compile:\n{error}"))
            }
            Outcome::Printed(text) if text.contains("panicked") || text.contains("killed") => {
                failures.push(format!("{name}: the catalogue is wrong, plain its check fails:\n{text}"))
            }
            Outcome::Printed(_) => {}
        }
    }
    let mut compared = 0;
    for ((_, _, _, args), results) in builds.iter().zip(&outcomes) {
        let Some(args) = args else { continue };
        for (name, outcome) in results {
            compared += 1;
            let Some(Outcome::Printed(expected)) = plain.get(name) else { continue };
            match outcome {
                Outcome::Rejected(error) => {
                    failures.push(format!("{name} with {}: does not compile\n{error}", attribute_line(Some(args))))
                }
                Outcome::Printed(text) if !same_output(expected, text) => failures.push(format!(
                    "{name} with {}: prints otherwise\n--- plain:\n{expected}--- instrumented:\n{text}",
                    attribute_line(Some(args))
                )),
                Outcome::Printed(_) => {}
            }
        }
    }
    assert!(compared > entries.len() * 4, "only {compared} instrumented builds of entries were compared");
    assert!(
        failures.is_empty(),
        "{} of {compared} instrumented entries differ from plain:\n\n{}",
        failures.len(),
        failures.join("\n\n")
    );
}

#[test]
fn refused_functions_fail_for_the_documented_reason() {
    let builder = Builder {
        toolchain: Toolchain::locate().unwrap(),
        dir: Path::new(env!("CARGO_TARGET_TMPDIR")).join("transparency_refusals"),
    };
    let mut cases = Vec::new();
    for refusal in REFUSALS {
        cases.push((refusal, None));
        cases.extend(refusal.args.iter().map(|args| (refusal, Some(*args))));
    }
    let problems: Vec<String> = parallel(cases, |(refusal, args)| {
        let label = format!(
            "{}_{}",
            refusal.name,
            args.map_or("plain".to_string(), |a| a.replace(|c: char| !c.is_alphanumeric(), "_"))
        );
        let path = builder.dir.join(label).join("lib.rs");
        std::fs::create_dir_all(path.parent().unwrap()).unwrap();
        let source = format!("{PROGRAM_HEADER}{}", refusal.source.replace(MARKER, &attribute_line(args)));
        std::fs::write(&path, source).unwrap();
        let (compiled, found) = builder.compile(Edition::E2021, &path, "lib", Some("metadata"));
        let errors: Vec<&Diagnostic> = found.iter().filter(|d| d.level == "error" && !d.is_summary()).collect();
        let rendered = || errors.iter().map(|e| e.rendered.as_str()).collect::<String>();
        let Some(args) = args else {
            return (!compiled)
                .then(|| format!("{}: the plain function does not compile:\n{}", refusal.name, rendered()));
        };
        let what = format!("{} with {}", refusal.name, attribute_line(Some(args)));
        if compiled {
            Some(format!("{what}: compiles"))
        } else if !errors.iter().any(|e| e.message.contains(refusal.reason)) {
            Some(format!("{what}: no error says `{}`:\n{}", refusal.reason, rendered()))
        } else if let Some(bad) = errors.iter().find(|e| refusal.not.iter().any(|n| e.message.contains(n))) {
            Some(format!("{what}: fails for another reason:\n{}", bad.rendered))
        } else if refusal.alone && errors.len() != 1 {
            Some(format!("{what}: {} errors instead of one:\n{}", errors.len(), rendered()))
        } else {
            None
        }
    })
    .into_iter()
    .flatten()
    .collect();
    assert!(problems.is_empty(), "{}", problems.join("\n\n"));
}

#[test]
fn measures_compare_within_their_margin() {
    // (plain, instrumented, the same)
    let cases = [
        ("a 1\n", "a 1\n", true),
        ("a 1\n", "a 2\n", false),
        ("a\nb\n", "a\n", false),
        ("stack: ~100\n", "stack: ~712\n", true),
        ("stack: ~100\n", "stack: ~713\n", false),
        ("stack: ~100\n", "heap: ~100\n", false),
        ("stack: ~100\n", "stack: 100\n", false),
    ];
    for (plain, instrumented, same) in cases {
        assert_eq!(same_output(plain, instrumented), same, "{plain:?} against {instrumented:?}");
    }
}
