//! Instrumented functions of every shape, written as a careful user would write them:
//! any warning left when this crate is built with `-D warnings` or checked with
//! `cargo clippy -- -D warnings` comes from the generated code.

use std::fmt;
use std::future::Future;
use std::pin::Pin;

use async_trait::async_trait;
use vexil::{Id, Level, Span};
use vexil_attributes::instrument;

pub mod names;

/// An error with both formattings.
#[derive(Debug, Clone, PartialEq, Eq)]
pub struct Failure(pub u8);

impl fmt::Display for Failure {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "failure {}", self.0)
    }
}

impl std::error::Error for Failure {}

fn check(n: u8) -> Result<u8, Failure> {
    if n.is_multiple_of(2) {
        Ok(n)
    } else {
        Err(Failure(n))
    }
}

// --- synchronous: no event, return event, error event, both ---

/// Never returns: the fake return value must still type-check.
#[instrument]
pub fn never_returns(message: &str) -> ! {
    panic!("{message}")
}

#[instrument]
pub fn sync_plain(a: u32, b: &str) -> usize {
    a as usize + b.len()
}

// Inner doc comments, line and block, document the function: they must stay its
// attributes, not become comments on a statement of the generated body.
#[instrument]
pub fn inner_doc_comment(a: u32) -> u32 {
    //! Adds one.
    a + 1
}

#[instrument(ret)]
pub fn inner_block_doc_comment(a: u32) -> u32 {
    /*! Doubles. */
    a * 2
}

#[instrument(ret)]
pub fn sync_ret(a: u32) -> u32 {
    a * 2
}

#[instrument(err)]
pub fn sync_err(n: u8) -> Result<u8, Failure> {
    check(n)
}

#[instrument(ret, err)]
pub fn sync_both(n: u8) -> Result<u8, Failure> {
    let checked = check(n)?;
    if checked > 100 {
        return Err(Failure(checked));
    }
    Ok(checked + 1)
}

#[instrument]
pub fn sync_no_return(n: u32) {
    if n > 10 {
        return;
    }
    vexil::event!(Level::INFO, small = n);
}

#[instrument(ret)]
pub fn sync_no_return_ret(n: u32) {
    vexil::event!(Level::INFO, n = n);
}

#[instrument(err(Debug), ret)]
pub fn sync_unit_ok(n: u8) -> Result<(), Failure> {
    check(n).map(drop)
}

#[instrument(ret, err)]
pub fn sync_never_returns(n: u8) -> ! {
    panic!("{n}")
}

#[instrument(ret, err)]
pub fn sync_every_exit(n: u8, names: &[&str]) -> Result<usize, Failure> {
    let Some(first) = names.first() else { return Err(Failure(0)) };
    let doubled = usize::from(check(n)?) * 2;
    println!("{}", check(n)?);
    Ok(first.len().max(usize::from(check(n)?)) + doubled)
}

// --- asynchronous: no event, return event, error event, both ---

#[instrument]
pub async fn async_plain(a: u32) -> u32 {
    a + 1
}

#[instrument(ret)]
pub async fn async_ret(a: u32) -> u32 {
    async_plain(a).await
}

#[instrument(err)]
pub async fn async_err(n: u8) -> Result<u8, Failure> {
    check(n)
}

#[instrument(ret, err)]
pub async fn async_both(n: u8) -> Result<u8, Failure> {
    let checked = check(n)?;
    Ok(checked / 2)
}

#[instrument]
pub async fn async_no_return(n: u32) {
    vexil::event!(Level::INFO, n = n);
}

#[instrument(ret)]
pub async fn async_no_return_ret(n: u32) {
    vexil::event!(Level::INFO, n = n);
}

#[instrument(err)]
pub async fn async_unit_ok(n: u8) -> Result<(), Failure> {
    check(n).map(drop)
}

// --- arguments ---

const SPAN_NAME: &str = "renamed";
const TARGET: &str = "lint";
const KEY: &str = "key";

#[instrument(name = "named", target = "lint::t", level = "debug")]
pub fn named() {}

#[instrument(name = SPAN_NAME, target = TARGET, level = 2)]
pub fn named_by_consts() {}

#[instrument("literal_name", level = Level::WARN)]
pub fn literal_name() {}

#[instrument(level = vexil::Level::TRACE, ret(level = "info"), err(level = "warn"))]
pub fn levels(n: u8) -> Result<u8, Failure> {
    check(n)
}

#[instrument(skip(secret))]
pub fn skips(id: u64, secret: &str) -> u64 {
    id + secret.len() as u64
}

#[instrument(skip_all)]
pub fn skips_all(id: u64, secret: &str) -> u64 {
    id + secret.len() as u64
}

#[instrument(fields(user.id = id, peer = %peer, request = ?request, { KEY } = 1, pending, %shown, ?dumped))]
pub fn fields(id: u64, peer: &str, request: &[u8], shown: char, dumped: Option<u8>) -> usize {
    Span::current().record("pending", &true);
    peer.len() + request.len() + usize::from(dumped.unwrap_or_default()) + shown.len_utf8() + id as usize
}

#[instrument(fields(id = id * 2))]
pub fn claimed(id: u64) -> u64 {
    id
}

#[instrument(parent = None)]
pub fn root() {}

#[instrument(parent = parent, skip(parent))]
pub fn child(parent: &Span) {}

#[instrument(follows_from = causes, skip(causes))]
pub fn follows(causes: Vec<Id>) {}

#[instrument(follows_from = causes.iter(), parent = None, skip(causes), ret)]
pub async fn async_follows(causes: Vec<Id>, n: usize) -> usize {
    n + 1
}

// --- patterns, generics, impl Trait ---

#[derive(Debug, Clone, Copy)]
pub struct Point {
    pub x: i32,
    pub y: i32,
}

#[instrument]
pub fn patterns((a, b): (u8, u8), Point { x, y }: Point, &c: &u8, mut d: u32) -> i64 {
    d += 1;
    i64::from(a) + i64::from(b) + i64::from(x + y) + i64::from(c) + i64::from(d)
}

#[instrument(ret)]
pub fn generic<T: fmt::Debug + Clone>(value: T, count: usize) -> Vec<T> {
    vec![value; count]
}

#[instrument(err)]
pub fn generic_where<K, V>(key: K, value: V) -> Result<(K, V), Failure>
where
    K: fmt::Debug + Ord,
    V: fmt::Debug,
{
    Ok((key, value))
}

#[instrument(skip(items))]
pub fn impl_argument(items: impl IntoIterator<Item = u32>, offset: u32) -> u32 {
    items.into_iter().sum::<u32>() + offset
}

#[instrument]
pub fn impl_iterator(limit: u32) -> impl Iterator<Item = u32> {
    (0..limit).filter(|n| n.is_multiple_of(2))
}

#[instrument(ret(Display))]
pub fn impl_display(n: u32) -> impl fmt::Display {
    n * 3
}

#[instrument(ret(Display), err)]
pub fn impl_in_result(n: u8) -> Result<impl fmt::Display, Failure> {
    check(n)
}

#[instrument]
pub fn impl_nested(n: u8) -> (Vec<impl fmt::Debug>, Option<impl Fn(u8) -> u8>) {
    (vec![n], Some(move |m| m + n))
}

#[instrument]
pub fn lifetimes<'a, 'b: 'a>(x: &'a str, y: &'b str) -> &'a str {
    if x.len() >= y.len() {
        x
    } else {
        y
    }
}

// --- methods ---

#[derive(Debug, Default)]
pub struct Counter {
    count: u64,
}

impl Counter {
    #[instrument]
    pub fn new() -> Self {
        Self::default()
    }

    #[instrument(ret)]
    pub fn get(&self) -> u64 {
        self.count
    }

    #[instrument(skip(self), fields(before = self.count))]
    pub fn bump(&mut self, by: u64) -> &mut Self {
        self.count += by;
        self
    }

    #[instrument(err)]
    pub fn checked(&self, limit: u64) -> Result<u64, Failure> {
        if self.count > limit {
            Err(Failure(0))
        } else {
            Ok(self.count)
        }
    }

    #[instrument(ret)]
    pub fn into_count(self) -> u64 {
        self.count
    }

    #[instrument]
    pub fn boxed(self: Box<Self>) -> u64 {
        self.count
    }

    #[instrument(ret, err)]
    pub async fn async_add(&mut self, by: u64) -> Result<u64, Failure> {
        self.count += by;
        Ok(self.count)
    }

    #[instrument]
    pub async fn async_get(&self) -> u64 {
        self.count
    }
}

pub trait Describe {
    fn describe(&self) -> String;
}

impl<T: fmt::Debug> Describe for Vec<T> {
    #[instrument(fields(len = self.len()))]
    fn describe(&self) -> String {
        format!("{self:?}")
    }
}

// --- asynchronous trait methods, by the crate and by hand ---

#[async_trait]
pub trait Store {
    async fn get(&self, key: u32) -> u32;
    async fn put(&mut self, key: u32) -> Result<u32, Failure>;
    async fn into_total(self) -> u32
    where
        Self: Sized;
}

#[derive(Debug)]
pub struct Memory {
    base: u32,
}

#[async_trait]
impl Store for Memory {
    #[instrument(fields(base = self.base), ret)]
    async fn get(&self, key: u32) -> u32 {
        self.base + key
    }

    #[instrument(err)]
    async fn put(&mut self, key: u32) -> Result<u32, Failure> {
        self.base = key;
        Ok(self.base)
    }

    #[instrument(ret(Display))]
    async fn into_total(self) -> u32
    where
        Self: Sized,
    {
        self.base
    }
}

impl Memory {
    #[instrument(fields(base = self.base), ret)]
    pub fn inner_function<'a>(&'a self, key: u32) -> Pin<Box<dyn Future<Output = u32> + Send + 'a>> {
        async fn run(_self: &Memory, key: u32) -> u32 {
            _self.base + key
        }
        Box::pin(run(self, key))
    }

    #[instrument(err)]
    pub fn boxed_block(&self, key: u32) -> Pin<Box<dyn Future<Output = Result<u32, Failure>> + Send + '_>> {
        Box::pin(async move { Ok(self.base + key) })
    }
}

/// A `pin` of the user's own: the desugared shape, with the user's callee kept.
pub struct MyBox<F>(pub Pin<Box<F>>);

impl<F: Future> MyBox<F> {
    pub fn pin(future: F) -> Self {
        Self(Box::pin(future))
    }
}

#[instrument(ret)]
pub fn own_pin(key: u32) -> MyBox<impl Future<Output = u32>> {
    MyBox::pin(async move { key + 1 })
}
