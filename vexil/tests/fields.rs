//! Each field form is recorded as written: plain values keep their type, `%` records the
//! `Display` text, `?` and `field::debug` the `Debug` text, `Empty` declares without a value.
#![deny(warnings)]

mod common;

use std::cell::Cell;
use std::num::{NonZeroI64, NonZeroU8, NonZeroUsize, Wrapping};

use common::record;
use vexil::field::{self, FieldValue, RecordedField};
use vexil::{event, span, Level};

use FieldValue::{Bool, Debug, Display, Signed, Str, Unsigned, F32, F64};

const KEY: &str = "tenant";

fn fields_of(recorded: &[RecordedField]) -> Vec<(&str, Option<FieldValue>)> {
    recorded.iter().map(|field| (field.name.as_str(), field.value.clone())).collect()
}

// A type whose two formattings differ, to tell `%` from `?`.
struct Peer;

impl std::fmt::Display for Peer {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str("10.0.0.1")
    }
}

impl std::fmt::Debug for Peer {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        f.write_str("Peer(10.0.0.1)")
    }
}

struct Conn {
    peer: Peer,
    id: u32,
}

impl Conn {
    // Keywords as name parts, as a method's fields use them.
    fn span_fields(&self) -> vexil::Span {
        span!(target: "t", Level::INFO, "s", self = field::debug(&self.id), self.id = self.id, %self.peer, ?self.peer, type = "tcp")
    }
}

fn d(text: &str) -> Option<FieldValue> {
    Some(Debug(text.to_string()))
}

fn s(text: &str) -> Option<FieldValue> {
    Some(Str(text.to_string()))
}

#[test]
fn span_fields_are_recorded_as_written() {
    type Case = (&'static str, fn(), Vec<(&'static str, Option<FieldValue>)>);
    let cases: Vec<Case> = vec![
        (
            "unsigned integers",
            || {
                let (a, b, c, e, g, h) = (u8::MAX, 2_u16, 3_u32, 4_u64, u128::MAX, 6_usize);
                let _s = span!(target: "t", Level::INFO, "s", a = a, b = b, c = c, e = e, g = g, h = h);
            },
            vec![
                ("a", Some(Unsigned(255))),
                ("b", Some(Unsigned(2))),
                ("c", Some(Unsigned(3))),
                ("e", Some(Unsigned(4))),
                ("g", Some(Unsigned(u128::MAX))),
                ("h", Some(Unsigned(6))),
            ],
        ),
        (
            "signed integers",
            || {
                let (a, b, c, e, g, h) = (i8::MIN, -2_i16, -3_i32, i64::MIN, i128::MIN, -6_isize);
                let _s = span!(target: "t", Level::INFO, "s", a = a, b = b, c = c, e = e, g = g, h = h);
            },
            vec![
                ("a", Some(Signed(-128))),
                ("b", Some(Signed(-2))),
                ("c", Some(Signed(-3))),
                ("e", Some(Signed(i64::MIN.into()))),
                ("g", Some(Signed(i128::MIN))),
                ("h", Some(Signed(-6))),
            ],
        ),
        (
            "floats and bool",
            || {
                let (x, y, z) = (1.5_f32, -0.25_f64, true);
                let _s = span!(target: "t", Level::INFO, "s", x = x, y = y, z = z);
            },
            vec![("x", Some(F32(1.5))), ("y", Some(F64(-0.25))), ("z", Some(Bool(true)))],
        ),
        (
            "strings through any number of references",
            || {
                let owned = String::from("own");
                let text: &str = "txt";
                let deep: &&&str = &&text;
                let mut changeable = String::from("mut");
                let through_mut = &mut changeable;
                let _s = span!(target: "t", Level::INFO, "s", owned = owned, text = text, deep = deep, through_mut = through_mut);
            },
            vec![("owned", s("own")), ("text", s("txt")), ("deep", s("txt")), ("through_mut", s("mut"))],
        ),
        (
            "non-zero and wrapping integers",
            || {
                let (a, b, c) = (NonZeroU8::MIN, NonZeroI64::new(-9).unwrap_or(NonZeroI64::MIN), NonZeroUsize::MAX);
                let (w, nested) = (Wrapping(250_u8) + Wrapping(10), &Wrapping(-1_i32));
                let _s = span!(target: "t", Level::INFO, "s", a = a, b = b, c = c, w = w, nested = nested);
            },
            vec![
                ("a", Some(Unsigned(1))),
                ("b", Some(Signed(-9))),
                ("c", Some(Unsigned(usize::MAX as u128))),
                ("w", Some(Unsigned(4))),
                ("nested", Some(Signed(-1))),
            ],
        ),
        (
            "`field::debug` of a parameter",
            || {
                let v = vec![1_u8, 2];
                let opt = Some("x");
                let _s = span!(target: "t", Level::INFO, "s", v = ::vexil::field::debug(&v), opt = ::vexil::field::debug(&opt),);
            },
            vec![("v", d("[1, 2]")), ("opt", d("Some(\"x\")"))],
        ),
        (
            "sigils after `=`",
            || {
                let peer = Peer;
                let _s = span!(target: "t", Level::INFO, "s", shown = %peer, debugged = ?peer, plain = "peer");
            },
            vec![("shown", Some(Display("10.0.0.1".into()))), ("debugged", d("Peer(10.0.0.1)")), ("plain", s("peer"))],
        ),
        (
            "sigils before a bare name",
            || {
                let peer = Peer;
                let _s = span!(target: "t", Level::INFO, "s", %peer, ?peer);
            },
            vec![("peer", Some(Display("10.0.0.1".into()))), ("peer", d("Peer(10.0.0.1)"))],
        ),
        (
            "`%` and `?` of a str differ by quoting",
            || {
                let e = "timed out";
                let _s = span!(target: "t", Level::INFO, "s", error = %e, error = ?e);
            },
            vec![("error", Some(Display("timed out".into()))), ("error", d("\"timed out\""))],
        ),
        (
            "a bare name records the variable",
            || {
                let count = 3_u32;
                let _s = span!(target: "t", Level::INFO, "s", count);
            },
            vec![("count", Some(Unsigned(3)))],
        ),
        (
            "dotted names and expression values",
            || {
                let conn = Conn { peer: Peer, id: 7 };
                let _s =
                    span!(target: "t", Level::INFO, "s", conn.id = conn.id + 1, %conn.peer, ?conn.peer, a.b.c = 1_i8);
            },
            vec![
                ("conn.id", Some(Unsigned(8))),
                ("conn.peer", Some(Display("10.0.0.1".into()))),
                ("conn.peer", d("Peer(10.0.0.1)")),
                ("a.b.c", Some(Signed(1))),
            ],
        ),
        (
            "keywords as name parts",
            || {
                let _s = Conn { peer: Peer, id: 5 }.span_fields();
            },
            vec![
                ("self", d("5")),
                ("self.id", Some(Unsigned(5))),
                ("self.peer", Some(Display("10.0.0.1".into()))),
                ("self.peer", d("Peer(10.0.0.1)")),
                ("type", s("tcp")),
            ],
        ),
        (
            "braced constant names",
            || {
                let peer = Peer;
                let _s = span!(target: "t", Level::INFO, "s", { KEY } = 1_u8, { KEY } = %peer, { "lit" } = ?peer, { KEY } = field::Empty);
            },
            vec![
                ("tenant", Some(Unsigned(1))),
                ("tenant", Some(Display("10.0.0.1".into()))),
                ("lit", d("Peer(10.0.0.1)")),
                ("tenant", None),
            ],
        ),
        (
            "`Empty` declares without a value",
            || {
                let _s = span!(target: "t", Level::INFO, "s", pending = ::vexil::field::Empty, done = true);
            },
            vec![("pending", None), ("done", Some(Bool(true)))],
        ),
        (
            "no fields, trailing comma after the name",
            || {
                let _s = span!(target: "t", Level::INFO, "s",);
            },
            vec![],
        ),
        (
            "no fields, no trailing comma",
            || {
                let _s = span!(target: "t", Level::INFO, "s");
            },
            vec![],
        ),
        (
            "trailing comma after the last field",
            || {
                let _s = span!(target: "t", Level::INFO, "s", a = 1_u8, b = 2_u8,);
            },
            vec![("a", Some(Unsigned(1))), ("b", Some(Unsigned(2)))],
        ),
    ];
    for (label, make, want) in cases {
        let recording = record(make);
        assert_eq!(recording.spans.len(), 1, "{label}: one span");
        assert_eq!(fields_of(&recording.spans[0].fields), want, "{label}");
    }
}

#[test]
fn event_fields_are_recorded_as_written() {
    type Case = (&'static str, fn(), Vec<(&'static str, Option<FieldValue>)>);
    let cases: Vec<Case> = vec![
        (
            "return debugged",
            || {
                let x = Some(2_u8);
                event!(target: module_path!(), ::vexil::Level::INFO, return = ?x);
            },
            vec![("return", d("Some(2)"))],
        ),
        (
            "return displayed",
            || {
                let x = Peer;
                event!(target: module_path!(), ::vexil::Level::INFO, return = %x);
            },
            vec![("return", Some(Display("10.0.0.1".into())))],
        ),
        (
            "error displayed and debugged",
            || {
                let e = Peer;
                event!(target: module_path!(), ::vexil::Level::ERROR, error = %e);
                event!(target: module_path!(), ::vexil::Level::ERROR, error = ?e);
            },
            vec![("error", Some(Display("10.0.0.1".into()))), ("error", d("Peer(10.0.0.1)"))],
        ),
        (
            "several fields, no target",
            || {
                event!(Level::WARN, retries = 3_u8, message = "gave up", { KEY } = true,);
            },
            vec![("retries", Some(Unsigned(3))), ("message", s("gave up")), ("tenant", Some(Bool(true)))],
        ),
        (
            "no fields",
            || {
                event!(Level::WARN);
            },
            vec![],
        ),
    ];
    for (label, make, want) in cases {
        let recording = record(make);
        let got: Vec<_> = recording.events.iter().flat_map(|event| fields_of(&event.fields)).collect();
        assert!(!recording.events.is_empty(), "{label}: an event");
        assert_eq!(got, want, "{label}");
    }
}

#[test]
fn values_are_evaluated_once_and_only_when_enabled() {
    let evaluated = Cell::new(0);
    let count = || {
        evaluated.set(evaluated.get() + 1);
        1_u8
    };
    let cases = [(Some(Level::TRACE), 1), (Some(Level::WARN), 0), (None, 0)];
    for (max, want) in cases {
        evaluated.set(0);
        let recorder = vexil::recording::Recorder::new().with_max_level(max);
        vexil::collector::with_default(recorder, || {
            let _s = span!(target: "t", Level::INFO, "s", a = count());
            event!(target: "t", Level::INFO, b = ?count());
        });
        assert_eq!(evaluated.get(), 2 * want, "maximum level {max:?}");
    }
}

#[test]
fn recorded_values_fill_declared_fields() {
    let recording = record(|| {
        let span = span!(target: "t", Level::INFO, "s", pending = field::Empty, kept = 1_u8);
        span.record("pending", &"now");
        span.record("extra", &field::debug(vec![0]));
        span.record("kept", &2_u8);
    });
    let span = &recording.spans[0];
    assert_eq!(fields_of(&span.fields), vec![("pending", s("now")), ("kept", Some(Unsigned(2))), ("extra", d("[0]"))]);
    assert_eq!(span.field("kept"), Some(&Unsigned(2)));
    assert_eq!(span.field("missing"), None);
}

#[test]
fn field_values_print_for_people() {
    let cases = [
        (Str("a \"b\"".into()), r#""a \"b\"""#),
        (Debug("[1]".into()), "[1]"),
        (Display("x y".into()), "x y"),
        (F64(1.0), "1.0"),
        (F32(0.5), "0.5"),
        (Signed(-3), "-3"),
        (Unsigned(3), "3"),
        (Bool(false), "false"),
    ];
    for (value, want) in cases {
        assert_eq!(value.to_string(), want, "{value:?}");
    }
    let fields = vec![
        RecordedField { name: "a".into(), value: Some(Unsigned(1)) },
        RecordedField { name: "skipped".into(), value: None },
        RecordedField { name: "b".into(), value: Some(Str("x".into())) },
    ];
    assert_eq!(field::fields_text(&fields), r#"a=1 b="x""#);
    assert_eq!(field::fields_text(&[]), "");
}
