//! Parameters under every kind of name, checked under clippy's pedantic and restriction
//! groups against this same file with its `#[instrument]` lines removed: instrumented, it
//! may not give more of any lint (tests/e2e/tests/lint_clean.rs). Each attribute is one
//! line of its own, so that removing it keeps every other line in place.

use std::future::Future;
use std::pin::Pin;

use async_trait::async_trait;
use vexil_attributes::instrument;

#[derive(Debug, Clone, Copy)]
pub struct Point {
    pub x: i32,
    pub y: i32,
}

#[instrument]
pub fn underscore(_hint: u8, _listed: Vec<u8>, __double: u8) -> usize {
    usize::from(_hint) + _listed.len() + usize::from(__double)
}

#[instrument]
pub fn wildcard(_: u8, kept: u8) -> u8 {
    kept
}

#[instrument(ret)]
pub fn raw_names(r#type: &str, r#fn: u8, größe: u32) -> usize {
    r#type.len() + usize::from(r#fn) + größe as usize
}

#[instrument]
pub fn patterns(
    (_left, right): (u8, u8),
    Point { x: _px, y }: Point,
    (_named, _): (String, u8),
    mut _count: u32,
) -> i64 {
    _count += 1;
    i64::from(_left) + i64::from(right) + i64::from(_px + y) + i64::from(_count) + _named.len() as i64
}

#[instrument(skip(_secret), fields(shown = _shown))]
pub fn skipped_and_fields(_secret: u8, _shown: u8) -> u8 {
    _secret + _shown
}

// Whatever the build, one of the first two is removed and the other kept.
#[instrument]
pub fn configured(
    #[cfg(debug_assertions)] _debug: u8,
    #[cfg(not(debug_assertions))] _release: u8,
    #[cfg_attr(unix, allow(unused))] _lint: u8,
    plain: u8,
) -> u8 {
    _lint + plain
}

#[instrument(err)]
pub fn with_events(_hint: u8) -> Result<u8, String> {
    Ok(_hint)
}

#[instrument]
pub async fn asynchronous(_hint: u8, #[cfg(debug_assertions)] _debug: u8) -> u8 {
    _hint
}

#[derive(Debug)]
pub struct Store {
    base: u32,
}

impl Store {
    #[instrument]
    pub fn method(&self, _hint: u32) -> u32 {
        self.base + _hint
    }

    // The inner function of a desugared method, written by hand.
    #[instrument(fields(base = self.base))]
    pub fn inner_function<'a>(&'a self, _hint: u32) -> Pin<Box<dyn Future<Output = u32> + Send + 'a>> {
        async fn run(_self: &Store, _hint: u32) -> u32 {
            _self.base + _hint
        }
        Box::pin(run(self, _hint))
    }
}

#[async_trait]
pub trait Lookup {
    async fn get(&self, _hint: u32) -> u32;
}

// `async_trait` turns the receiver into `_self`.
#[async_trait]
impl Lookup for Store {
    #[instrument(fields(base = self.base))]
    async fn get(&self, _hint: u32) -> u32 {
        self.base + _hint
    }
}
