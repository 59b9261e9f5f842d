//! Synchronous functions with result events run their body as their own code: a value
//! borrowed from a parameter can be returned, `#[track_caller]` sees the caller,
//! parameters drop as without the attribute, and every way out of the body (its tail,
//! `return`, `?` anywhere, also inside the standard macros) passes the events.

use std::cell::RefCell;
use std::panic::Location;

use vexil::collector;
use vexil::recording::Recorder;
use vexil_attributes::instrument;

/// The value of `body` and the lines of what it recorded.
fn recorded<R>(body: impl FnOnce() -> R) -> (R, Vec<String>) {
    let recorder = Recorder::new();
    let result = collector::with_default(recorder.clone(), body);
    (result, recorder.recording().lines())
}

/// The recorded event lines only.
fn events(lines: &[String]) -> Vec<&str> {
    lines.iter().filter(|l| l.starts_with("event")).map(String::as_str).collect()
}

// --- values borrowed from parameters ---

#[derive(Debug)]
struct Cell {
    x: u8,
    v: u8,
}

impl Cell {
    #[instrument(ret, skip(self))]
    fn get(&mut self) -> &mut u8 {
        if self.x == 0 {
            return &mut self.v;
        }
        &mut self.x
    }

    #[instrument(ret, skip(self))]
    fn peek(&mut self) -> &u8 {
        &self.v
    }
}

#[instrument(ret, err, skip(v))]
fn first<'v>(v: &'v mut Vec<u8>, at: &str) -> Result<&'v mut u8, String> {
    let index: usize = at.parse().map_err(|_| format!("not an index: {at}"))?;
    if index >= v.len() {
        return Err(format!("{index} is past the end"));
    }
    v.get_mut(index).ok_or_else(|| "unreachable".to_string())
}

#[instrument(err)]
fn larger<'a>(a: &'a str, b: &'a str) -> Result<&'a str, usize> {
    let longest = if a.len() >= b.len() { a } else { b };
    if longest.is_empty() {
        Err(0_usize)?;
    }
    Ok(longest)
}

#[test]
fn values_borrowed_from_parameters_are_returned_and_recorded() {
    let mut cell = Cell { x: 0, v: 7 };
    let (_, lines) = recorded(|| *cell.get() += 1);
    assert_eq!(events(&lines), ["event in get: return=7"]);
    assert_eq!(cell.v, 8);
    cell.x = 3;
    let (got, lines) = recorded(|| *cell.get());
    assert_eq!((got, events(&lines)), (3, vec!["event in get: return=3"]));
    let (got, lines) = recorded(|| *cell.peek());
    assert_eq!((got, events(&lines)), (8, vec!["event in peek: return=8"]));

    let mut v = vec![1, 2, 3];
    let cases: [(&str, Result<u8, &str>, &str); 3] = [
        ("1", Ok(2), "event in first: return=2"),
        ("9", Err("9 is past the end"), "event in first: error=9 is past the end"),
        ("x", Err("not an index: x"), "event in first: error=not an index: x"),
    ];
    for (at, expected, event) in cases {
        let (got, lines) = recorded(|| first(&mut v, at).map(|r| *r).map_err(|e| e.to_string()));
        assert_eq!(got, expected.map_err(str::to_string), "first(_, {at:?})");
        assert_eq!(events(&lines), [event], "first(_, {at:?})");
    }
    *first(&mut v, "0").unwrap() = 10;
    assert_eq!(v[0], 10);

    let (got, lines) = recorded(|| larger("ab", "c"));
    assert_eq!((got, events(&lines)), (Ok("ab"), vec![]));
    let (got, lines) = recorded(|| larger("", ""));
    assert_eq!((got, events(&lines)), (Err(0), vec!["event in larger: error=0"]));
}

// --- every way out of the body passes the events ---

#[instrument(ret, err)]
fn exits(n: u8) -> Result<u8, String> {
    let parsed = |s: &str| s.parse::<u8>().map_err(|e| e.to_string());
    let Some(half) = n.checked_div(2) else { return Err("unreachable".into()) };
    match n {
        0 => return Ok(100),
        1 => println!("{}", parsed("x")?),
        2 => assert_eq!(parsed("-")?, 0),
        3 => {
            let lengths = vec![parsed("300")?.count_ones()];
            let _ = format!("{lengths:?}");
        }
        4 => {
            // A closure's `?` and `return` are its own.
            let inner = || -> Result<u8, String> {
                parsed("y")?;
                return Ok(1);
            };
            return inner().map(|_| 55).or(Ok(56));
        }
        5 => parsed("q")?.to_string().clear(),
        6 => loop {
            if half > 1 {
                break Err(format!("in a loop: {}", parsed("8")? + half))?;
            }
        },
        _ => {}
    }
    Ok(half)
}

#[test]
fn every_exit_passes_the_events() {
    let invalid = "invalid digit found in string";
    let cases: [(u8, Result<u8, String>); 8] = [
        (0, Ok(100)),
        (1, Err(invalid.into())),
        (2, Err(invalid.into())),
        (3, Err("number too large to fit in target type".into())),
        (4, Ok(56)),
        (5, Err(invalid.into())),
        (6, Err("in a loop: 11".into())),
        (7, Ok(3)),
    ];
    for (n, expected) in cases {
        let (got, lines) = recorded(|| exits(n));
        let event = match &expected {
            Ok(v) => format!("event in exits: return={v}"),
            Err(e) => format!("event in exits: error={e}"),
        };
        assert_eq!(got, expected, "exits({n})");
        assert_eq!(events(&lines), [event.as_str()], "exits({n})");
    }
}

#[instrument(ret)]
fn optional(values: &[u8]) -> Option<u8> {
    let first = values.first()?;
    Some(first + values.get(1)?)
}

#[test]
fn question_mark_on_options_passes_the_return_event() {
    let (got, lines) = recorded(|| (optional(&[1, 2]), optional(&[1])));
    assert_eq!(got, (Some(3), None));
    assert_eq!(events(&lines), ["event in optional: return=Some(3)", "event in optional: return=None"]);
}

// --- the caller's location ---

#[track_caller]
fn plain_here() -> u32 {
    Location::caller().line()
}

#[track_caller]
#[instrument(ret)]
fn here_ret() -> u32 {
    Location::caller().line()
}

#[track_caller]
#[instrument(err)]
fn here_err() -> Result<u32, String> {
    Ok(Location::caller().line())
}

#[track_caller]
#[instrument(ret, err, skip_all)]
fn here_both(_unused: u8) -> Result<u32, String> {
    Ok(Location::caller().line())
}

#[track_caller]
#[instrument]
fn here_bare() -> u32 {
    Location::caller().line()
}

#[test]
fn track_caller_sees_the_caller() {
    let lines = [
        (plain_here(), line!()),
        (here_ret(), line!()),
        (here_err().unwrap(), line!()),
        (here_both(0).unwrap(), line!()),
        (here_bare(), line!()),
    ];
    for (i, (seen, called_at)) in lines.into_iter().enumerate() {
        assert_eq!(seen, called_at, "function {i}");
    }
}

// --- drops ---

thread_local! {
    static DROPS: RefCell<Vec<&'static str>> = const { RefCell::new(Vec::new()) };
}

#[derive(Debug)]
struct Noisy(&'static str);

impl Drop for Noisy {
    fn drop(&mut self) {
        DROPS.with(|d| d.borrow_mut().push(self.0));
    }
}

fn plain_drops(a: Noisy, _b: Noisy) -> usize {
    let local = Noisy("local");
    a.0.len() + local.0.len()
}

#[instrument(ret, skip_all)]
fn instrumented_drops(a: Noisy, _b: Noisy) -> usize {
    let local = Noisy("local");
    a.0.len() + local.0.len()
}

#[instrument(err, skip_all)]
fn instrumented_drops_err(a: Noisy, b: Noisy) -> Result<usize, String> {
    let local = Noisy("local");
    if a.0.is_empty() {
        return Err(b.0.to_string());
    }
    Ok(local.0.len())
}

fn drops_of(call: impl FnOnce()) -> Vec<&'static str> {
    DROPS.with(|d| d.borrow_mut().clear());
    call();
    DROPS.with(|d| d.borrow().clone())
}

#[test]
fn parameters_drop_as_without_the_attribute() {
    let plain = drops_of(|| {
        plain_drops(Noisy("a"), Noisy("b"));
    });
    assert_eq!(plain, ["local", "b", "a"]);
    let (_, lines) = recorded(|| {
        assert_eq!(
            drops_of(|| {
                instrumented_drops(Noisy("a"), Noisy("b"));
            }),
            plain
        );
        assert_eq!(
            drops_of(|| {
                let _ = instrumented_drops_err(Noisy("a"), Noisy("b"));
            }),
            plain
        );
    });
    assert_eq!(events(&lines), ["event in instrumented_drops: return=6"]);
}

// --- stack ---

thread_local! {
    static DEPTH_ADDRESSES: RefCell<Vec<usize>> = const { RefCell::new(Vec::new()) };
}

/// Notes where the stack is at this depth of a recursion.
#[inline(never)]
fn note_depth() {
    let here = 0_u8;
    DEPTH_ADDRESSES.with(|a| a.borrow_mut().push(std::ptr::addr_of!(here) as usize));
}

/// The stack one level of `recurse` takes: the mean distance between the depths it
/// noted on its way down.
fn stack_per_call(recurse: impl FnOnce()) -> usize {
    DEPTH_ADDRESSES.with(|a| a.borrow_mut().clear());
    recurse();
    let addresses = DEPTH_ADDRESSES.with(|a| a.borrow().clone());
    (addresses[0] - addresses[addresses.len() - 1]) / (addresses.len() - 1)
}

fn plain_depth(n: u32) -> u32 {
    note_depth();
    if n == 0 {
        0
    } else {
        plain_depth(n - 1) + 1
    }
}

fn plain_depth_tried(n: u32) -> Result<u32, String> {
    note_depth();
    if n == 0 {
        Ok(0)
    } else {
        Ok(plain_depth_tried(n - 1)? + 1)
    }
}

#[instrument]
fn bare_depth(n: u32) -> u32 {
    note_depth();
    if n == 0 {
        0
    } else {
        bare_depth(n - 1) + 1
    }
}

#[instrument(ret)]
fn ret_depth(n: u32) -> u32 {
    note_depth();
    if n == 0 {
        0
    } else {
        ret_depth(n - 1) + 1
    }
}

#[instrument(ret, err)]
fn both_depth(n: u32) -> Result<u32, String> {
    note_depth();
    if n == 0 {
        Ok(0)
    } else {
        Ok(both_depth(n - 1)? + 1)
    }
}

/// An instrumented call takes a few hundred bytes of stack more than the plain one,
/// whatever its events, recorded or not (about 250 to 300 in this unoptimised build).
#[test]
fn an_instrumented_call_adds_little_stack() {
    const MOST_ADDED: usize = 512;
    let plain = stack_per_call(|| {
        let _ = plain_depth(50);
    });
    let plain_tried = stack_per_call(|| {
        let _ = plain_depth_tried(50);
    });
    let (shapes, _) = recorded(|| {
        [
            (
                "bare",
                stack_per_call(|| {
                    let _ = bare_depth(50);
                }),
                plain,
            ),
            (
                "ret",
                stack_per_call(|| {
                    let _ = ret_depth(50);
                }),
                plain,
            ),
            (
                "ret, err",
                stack_per_call(|| {
                    let _ = both_depth(50);
                }),
                plain_tried,
            ),
        ]
    });
    for (shape, instrumented, plain) in shapes {
        assert!(
            instrumented - plain <= MOST_ADDED,
            "`{shape}` adds {} bytes to the {plain} of a call",
            instrumented - plain
        );
    }
}
