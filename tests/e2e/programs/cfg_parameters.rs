//! Instrumented functions whose parameters carry `cfg` and `cfg_attr` attributes. Built
//! by `tests/cfg_parameters.rs` with several sets of `--cfg` flags (`on`, `other`); it
//! prints one line a span: its name and every field, `name=<none>` for a field without a
//! value.

use std::fmt;

use vexil::collector;
use vexil::recording::Recorder;
use vexil_attributes::instrument;

// Its field is read through `Debug` alone.
#[allow(dead_code)]
#[derive(Debug)]
pub struct Conn(u8);

#[instrument]
fn plain(#[cfg(on)] a: u8, #[cfg(not(on))] b: &str, always: u8) -> u8 {
    always
}

// `cfg_attr` may add a `cfg`, several of them, or only a lint level.
#[instrument]
fn attr_forms(
    #[cfg_attr(on, cfg(any()))] gone_when_on: Vec<u8>,
    #[cfg_attr(on, cfg(other), cfg(all()))] needs_other: u16,
    #[cfg_attr(on, allow(unused))] lint_only: u8,
    #[allow(unused)] lint: u8,
) {
}

// Bindings of a pattern share their parameter's attributes; a debug-recorded type and a
// receiver-free method, `ret` and `err`.
#[instrument(ret, err)]
fn shapes(#[cfg(on)] (left, right): (u8, u8), #[cfg(other)] conn: Conn, tail: u8) -> Result<u8, String> {
    Ok(tail)
}

// A field left out of the pattern is not read.
#[allow(dead_code)]
#[derive(Debug)]
pub struct Point {
    x: u8,
    y: u8,
}

// A field of a struct pattern may be removed on its own.
#[instrument]
fn fields_of_pattern(Point { #[cfg(on)] x, y, .. }: Point) {}

// A skip and a custom field that name a parameter keep working whether it exists or not.
#[instrument(skip(secret), fields(replaced = 7, seen = seen))]
fn named(#[cfg(on)] secret: u8, #[cfg(on)] replaced: u8, seen: u8) {
    #[cfg(on)]
    let _ = (secret, replaced);
}

#[instrument]
async fn asynchronous(#[cfg(on)] a: u8, b: u8) -> u8 {
    b
}

struct Store;

impl Store {
    #[instrument(skip(self))]
    fn method(&self, #[cfg(not(on))] key: &str, #[cfg(on)] id: u32) {}
}

// Attributes that a `macro_rules!` passes on as `$(#[$m:meta])*`.
macro_rules! with_attrs {
    ($(#[$m:meta])* $name:ident) => {
        #[instrument]
        fn from_macro($(#[$m])* $name: u8, other: u8) {}
    };
}
with_attrs!(#[cfg(on)] #[allow(unused)] passed);

/// A field value for the printed line.
struct Shown<'a>(&'a Option<vexil::field::FieldValue>);

impl fmt::Display for Shown<'_> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self.0 {
            Some(value) => write!(f, "{value}"),
            None => f.write_str("<none>"),
        }
    }
}

/// Polls a future that never waits to its end.
fn block_on<F: std::future::Future>(future: F) -> F::Output {
    let mut future = std::pin::pin!(future);
    let mut context = std::task::Context::from_waker(std::task::Waker::noop());
    loop {
        if let std::task::Poll::Ready(value) = future.as_mut().poll(&mut context) {
            return value;
        }
    }
}

#[allow(unused_must_use)]
fn calls() {
    #[cfg(on)]
    plain(1, 3);
    #[cfg(not(on))]
    plain("b", 3);

    #[cfg(all(on, other))]
    attr_forms(4, 5, 6);
    #[cfg(all(on, not(other)))]
    attr_forms(5, 6);
    #[cfg(not(on))]
    attr_forms(vec![1], 4, 5, 6);

    #[cfg(all(on, other))]
    shapes((1, 2), Conn(3), 4);
    #[cfg(all(on, not(other)))]
    shapes((1, 2), 4);
    #[cfg(all(not(on), other))]
    shapes(Conn(3), 4);
    #[cfg(all(not(on), not(other)))]
    shapes(4);

    fields_of_pattern(Point { x: 1, y: 2 });

    #[cfg(on)]
    named(1, 2, 3);
    #[cfg(not(on))]
    named(3);

    #[cfg(on)]
    block_on(asynchronous(1, 2));
    #[cfg(not(on))]
    block_on(asynchronous(2));

    #[cfg(on)]
    Store.method(9);
    #[cfg(not(on))]
    Store.method("k");

    #[cfg(on)]
    from_macro(1, 2);
    #[cfg(not(on))]
    from_macro(2);
}

fn main() {
    let recorder = Recorder::new();
    collector::with_default(recorder.clone(), calls);
    for span in recorder.recording().spans {
        let fields: Vec<String> =
            span.fields.iter().map(|field| format!(" {}={}", field.name, Shown(&field.value))).collect();
        println!("{}{}", span.name, fields.concat());
    }
}
