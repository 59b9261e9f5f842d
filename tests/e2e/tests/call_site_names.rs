//! The generated code names standard items by absolute paths and its own bindings by
//! reserved names, so an instrumented function compiles and records the same whatever
//! the names in scope where it is written.
// The names are in scope only to be in the way: nothing uses them.
#![allow(non_snake_case, non_upper_case_globals, non_camel_case_types, dead_code, unused_imports, unused_macros)]

use vexil::recording::Recorder;
use vexil::{collector, Id};
use vexil_attributes::instrument;

fn lines_of(body: impl FnOnce()) -> Vec<String> {
    let recorder = Recorder::new();
    collector::with_default(recorder.clone(), body);
    recorder.recording().lines()
}

/// A crate-root function named like the standard variant, as a widely used error crate
/// defines one.
pub fn Ok<T>(value: T) -> Result<T, String> {
    Result::Ok(value)
}

#[instrument(ret, err)]
fn at_the_root(n: u8) -> Result<u8, String> {
    if n == 0 {
        return Err("zero".to_string());
    }
    Ok(n)
}

mod variants {
    use super::*;

    pub enum Outcome {
        Ok(u8),
        Err(u8),
    }
    pub use Outcome::*;

    #[instrument(ret, err)]
    pub fn parse(s: &str) -> Result<u8, String> {
        s.parse().map_err(|_| format!("bad: {s}"))
    }

    #[instrument(err)]
    pub async fn parse_later(s: &str) -> Result<u8, String> {
        s.parse().map_err(|_| format!("bad: {s}"))
    }
}

mod lowercase_items {
    use super::*;

    const x: u8 = 1;
    const e: u8 = 2;
    const cause: u8 = 3;
    pub struct value;

    #[instrument(ret, err, follows_from = Vec::<Id>::new())]
    pub fn both(n: u8) -> Result<u8, u8> {
        if n > x + e + cause {
            Result::Err(n)
        } else {
            Result::Ok(n)
        }
    }
}

mod lowercase_static {
    use super::*;

    static x: u8 = 9;

    #[instrument(ret)]
    pub fn ret(n: u8) -> u8 {
        n + x
    }
}

mod own_module_path {
    use super::*;

    macro_rules! module_path {
        () => {
            "not this one"
        };
    }

    #[instrument(ret)]
    pub fn targeted(n: u8) -> u8 {
        n
    }
}

#[no_implicit_prelude]
mod no_prelude {
    #[::vexil_attributes::instrument(ret, err)]
    pub fn checked(n: u8) -> ::std::result::Result<u8, ::std::string::String> {
        if n == 0 {
            return ::std::result::Result::Err(::std::string::ToString::to_string("zero"));
        }
        ::std::result::Result::Ok(n)
    }

    #[::vexil_attributes::instrument(ret)]
    pub async fn later(n: u8) -> u8 {
        n
    }
}

fn block_on<F: std::future::Future>(future: F) -> F::Output {
    futures_executor::block_on(future)
}

#[test]
fn names_in_scope_change_nothing() {
    let lines = lines_of(|| {
        assert_eq!(at_the_root(0), Result::Err("zero".to_string()));
        assert_eq!(variants::parse("x"), Result::Err("bad: x".to_string()));
        assert_eq!(block_on(variants::parse_later("7")), Result::Ok(7));
        assert_eq!(lowercase_items::both(9), Result::Err(9));
        assert_eq!(lowercase_static::ret(1), 10);
        assert_eq!(own_module_path::targeted(4), 4);
        assert_eq!(no_prelude::checked(5), Result::Ok(5));
        assert_eq!(block_on(no_prelude::later(6)), 6);
    });
    let events: Vec<&str> = lines.iter().filter(|l| l.starts_with("event")).map(String::as_str).collect();
    assert_eq!(
        events,
        [
            "event in at_the_root: error=zero",
            "event in parse: error=bad: x",
            "event in both: error=9",
            "event in ret: return=10",
            "event in targeted: return=4",
            "event in checked: return=5",
            "event in later: return=6",
        ]
    );
}

#[test]
fn the_default_target_is_the_module_path() {
    let recorder = Recorder::new();
    collector::with_default(recorder.clone(), || own_module_path::targeted(1));
    let recording = recorder.recording();
    assert_eq!(recording.spans[0].target, "call_site_names::own_module_path");
    assert_eq!(recording.events[0].target, "call_site_names::own_module_path");
}
