//! Spans: parents, follows-from links, enter and exit order, closing, and level filtering of
//! spans and events.
#![deny(warnings)]

mod common;

use common::record;
use vexil::collector::{self, Collector};
use vexil::recording::{Activity, Recorder};
use vexil::{event, span, Id, Level, Span};

const TARGET: &str = "app::db";
const NAME: &str = "query";

mod my_levels {
    pub const NOISY: vexil::Level = vexil::Level::TRACE;
}

fn names_of_parents(recording: &vexil::recording::Recording) -> Vec<(String, Option<String>)> {
    recording
        .spans
        .iter()
        .map(|span| {
            let parent = span.parent.map(|id| recording.span(id).map_or("?".to_string(), |p| p.name.clone()));
            (span.name.clone(), parent)
        })
        .collect()
}

#[test]
fn parents_are_contextual_or_explicit() {
    type Case = (&'static str, fn(), Vec<(&'static str, Option<&'static str>)>);
    let cases: Vec<Case> = vec![
        (
            "the entered span is the parent",
            || {
                let outer = span!(target: "t", Level::INFO, "outer");
                let _in = outer.enter();
                let _child = span!(target: "t", Level::INFO, "child");
            },
            vec![("outer", None), ("child", Some("outer"))],
        ),
        (
            "a span made outside stays a root",
            || {
                let outer = span!(target: "t", Level::INFO, "outer");
                let _child = span!(target: "t", Level::INFO, "child");
                drop(outer.enter());
            },
            vec![("outer", None), ("child", None)],
        ),
        (
            "`None` makes a root inside an entered span",
            || {
                let outer = span!(target: "t", Level::INFO, "outer");
                let _in = outer.enter();
                let _child = span!(target: "t", parent: None, Level::INFO, "child");
            },
            vec![("outer", None), ("child", None)],
        ),
        (
            "a span by reference",
            || {
                let a = span!(target: "t", Level::INFO, "a");
                let b = span!(target: "t", Level::INFO, "b");
                let _in = b.enter();
                let _child = span!(target: "t", parent: &a, Level::INFO, "child");
            },
            vec![("a", None), ("b", None), ("child", Some("a"))],
        ),
        (
            "a span by value",
            || {
                let a = span!(target: "t", Level::INFO, "a");
                let _child = span!(target: "t", parent: a.clone(), Level::INFO, "child");
            },
            vec![("a", None), ("child", Some("a"))],
        ),
        (
            "a span id, optional or not",
            || {
                let a = span!(target: "t", Level::INFO, "a");
                let _c1 = span!(target: "t", parent: a.id(), Level::INFO, "c1");
                let id: Option<Id> = a.id();
                if let Some(id) = id {
                    let _c2 = span!(target: "t", parent: id, Level::INFO, "c2");
                }
            },
            vec![("a", None), ("c1", Some("a")), ("c2", Some("a"))],
        ),
        (
            "a disabled parent makes a root",
            || {
                let off = span!(target: "t", Level::INFO, "off");
                drop(off);
                let _child = span!(target: "t", parent: Span::none(), Level::INFO, "child");
            },
            vec![("off", None), ("child", None)],
        ),
        (
            "the innermost entered span",
            || {
                let a = span!(target: "t", Level::INFO, "a");
                let _a = a.enter();
                let b = span!(target: "t", Level::INFO, "b");
                let _b = b.enter();
                let _c = span!(target: "t", Level::INFO, "c");
            },
            vec![("a", None), ("b", Some("a")), ("c", Some("b"))],
        ),
    ];
    for (label, make, want) in cases {
        let recording = record(make);
        let want: Vec<_> = want.into_iter().map(|(n, p)| (n.to_string(), p.map(str::to_string))).collect();
        assert_eq!(names_of_parents(&recording), want, "{label}");
    }
}

#[test]
fn follows_from_links_spans_and_ids() {
    let recording = record(|| {
        let a = span!(target: "t", Level::INFO, "a");
        let b = span!(target: "t", Level::INFO, "b");
        let c = span!(target: "t", Level::INFO, "c");
        let by_ref = span!(target: "t", Level::INFO, "by_ref");
        for cause in [&a, &b] {
            by_ref.follows_from(cause);
        }
        let by_id = span!(target: "t", Level::INFO, "by_id");
        for cause in [c.id(), a.id()].into_iter().flatten() {
            by_id.follows_from(cause);
        }
        let by_value = span!(target: "t", Level::INFO, "by_value");
        for cause in [a, b] {
            by_value.follows_from(cause);
        }
        // Disabled causes link nothing, and nothing links to a disabled span.
        by_value.follows_from(Span::none());
        Span::none().follows_from(&c);
    });
    let causes = |name: &str| -> Vec<String> {
        let span = recording.span_named(name).expect("span recorded");
        span.follows_from.iter().map(|id| recording.span(*id).expect("cause").name.clone()).collect()
    };
    assert_eq!(causes("by_ref"), ["a", "b"]);
    assert_eq!(causes("by_id"), ["c", "a"]);
    assert_eq!(causes("by_value"), ["a", "b"]);
    assert!(causes("c").is_empty());
}

#[test]
fn enter_and_exit_nest_and_spans_close_with_their_last_handle() {
    let recording = record(|| {
        let outer = span!(target: "t", Level::INFO, "outer", n = 1_u8);
        let copy = outer.clone();
        {
            let _o = outer.enter();
            let inner = span!(target: "t", Level::DEBUG, "inner");
            inner.in_scope(|| event!(target: "t", Level::INFO, step = 1_u8));
            // Entering twice nests.
            let _again = copy.enter();
            event!(target: "t", Level::INFO, step = 2_u8);
        }
        drop(outer);
        event!(target: "t", Level::INFO, step = 3_u8);
        drop(copy);
    });
    assert_eq!(
        recording.lines(),
        [
            "new outer{n=1}",
            "enter outer",
            "new inner",
            "enter inner",
            "event in inner: step=1",
            "exit inner",
            "enter outer",
            "event in outer: step=2",
            "exit outer",
            // Locals drop in reverse order: `inner` after the second guard.
            "close inner",
            "exit outer",
            "event: step=3",
            "close outer",
        ]
    );
    assert!(recording.spans.iter().all(|span| span.closed));
}

#[test]
fn guards_dropped_out_of_order_leave_the_right_span() {
    let recording = record(|| {
        let a = span!(target: "t", Level::INFO, "a");
        let b = span!(target: "t", Level::INFO, "b");
        let in_a = a.enter();
        let in_b = b.enter();
        drop(in_a);
        // `b` is still entered, `a` no longer is.
        let _c = span!(target: "t", Level::INFO, "c");
        drop(in_b);
        let _d = span!(target: "t", Level::INFO, "d");
    });
    let parents = names_of_parents(&recording);
    assert_eq!(parents[2], ("c".to_string(), Some("b".to_string())));
    assert_eq!(parents[3], ("d".to_string(), None));
}

#[test]
fn deep_nesting_keeps_parents_and_the_current_span_at_every_depth() {
    const DEPTH: usize = 80;
    let recording = record(|| {
        let spans: Vec<Span> = (0..DEPTH).map(|_| span!(target: "t", Level::INFO, "level")).collect();
        // Each guard with the id of its span.
        let mut guards = Vec::new();
        for (depth, span) in spans.iter().enumerate() {
            let _child = span!(target: "t", Level::INFO, "child", depth = depth);
            guards.push((span.id(), span.enter()));
            assert_eq!(Span::current().id(), span.id(), "depth {depth}");
        }
        // Guards left out of order, shallow and deep, leave exactly their own span; then the
        // rest in order.
        for at in [70, 5, 40, 31, 32].into_iter().chain((0..DEPTH - 5).rev()) {
            drop(guards.remove(at));
            assert_eq!(Span::current().id(), guards.last().and_then(|(id, _)| *id), "after leaving {at}");
        }
    });
    // Every child's parent is the span entered just before it; the first is a root.
    let children: Vec<_> = recording.spans.iter().filter(|span| span.name == "child").collect();
    assert_eq!(children.len(), DEPTH);
    assert_eq!(children[0].parent, None);
    for (depth, child) in children.iter().enumerate().skip(1) {
        assert_eq!(child.parent, Some(recording.spans[depth - 1].id), "depth {depth}");
    }
    let enters = recording.lines().iter().filter(|line| line.starts_with("enter")).count();
    let exits = recording.lines().iter().filter(|line| line.starts_with("exit")).count();
    assert_eq!((enters, exits), (DEPTH, DEPTH));
}

#[test]
fn a_span_whose_guard_was_forgotten_is_left_when_it_closes() {
    let recording = record(|| {
        let outer = span!(target: "t", Level::INFO, "outer");
        let _in_outer = outer.enter();
        let lost = span!(target: "t", Level::INFO, "lost");
        std::mem::forget(lost.enter());
        std::mem::forget(lost.enter());
        let _child = span!(target: "t", Level::INFO, "child");
        drop(lost);
        // The closed span is neither current nor a parent any more.
        assert_eq!(Span::current().id(), outer.id());
        let _after = span!(target: "t", Level::INFO, "after");
        event!(target: "t", Level::INFO, n = 1_u8);
    });
    let parents = names_of_parents(&recording);
    assert_eq!(parents[2], ("child".to_string(), Some("lost".to_string())));
    assert_eq!(parents[3], ("after".to_string(), Some("outer".to_string())));
    let lines = recording.lines();
    let from_close = lines.iter().position(|line| line == "exit lost").expect("left before closing");
    assert_eq!(lines[from_close..from_close + 4], ["exit lost", "exit lost", "close lost", "new after"]);
    assert!(lines.contains(&"event in outer: n=1".to_string()), "{lines:?}");
    assert_eq!(recording.spans.iter().filter(|span| span.closed).count(), 4);
}

#[test]
fn events_belong_to_the_entered_span_or_their_parent() {
    let recording = record(|| {
        let a = span!(target: "t", Level::INFO, "a");
        let b = span!(target: "t", Level::INFO, "b");
        let _in = a.enter();
        event!(target: "t", Level::INFO, k = 1_u8);
        event!(target: "t", parent: &b, Level::INFO, k = 2_u8);
        event!(target: "t", parent: None, Level::INFO, k = 3_u8);
        event!(parent: b.id(), Level::INFO, k = 4_u8);
    });
    let spans: Vec<Option<String>> = recording
        .events
        .iter()
        .map(|event| event.span.map(|id| recording.span(id).expect("span").name.clone()))
        .collect();
    assert_eq!(spans, [Some("a".into()), Some("b".into()), None, Some("b".into())]);
}

#[test]
fn name_target_and_level_take_constants_and_paths() {
    let recording = record(|| {
        let _a = span!(target: TARGET, my_levels::NOISY, NAME);
        let _b = span!(target: module_path!(), ::vexil::Level::WARN, "b");
        let _c = span!(Level::ERROR, "c");
        let _d = span!(parent: None, Level::DEBUG, "d");
        event!(target: TARGET, my_levels::NOISY, x = 1_u8);
        event!(Level::ERROR, x = 2_u8);
    });
    let spans: Vec<_> = recording.spans.iter().map(|s| (s.name.as_str(), s.target.as_str(), s.level)).collect();
    assert_eq!(
        spans,
        [
            ("query", "app::db", Level::TRACE),
            ("b", "spans", Level::WARN),
            ("c", "spans", Level::ERROR),
            ("d", "spans", Level::DEBUG),
        ]
    );
    let events: Vec<_> = recording.events.iter().map(|e| (e.target.as_str(), e.level)).collect();
    assert_eq!(events, [("app::db", Level::TRACE), ("spans", Level::ERROR)]);
}

#[test]
fn the_maximum_level_filters_spans_events_and_checks() {
    // For each maximum: which of the five levels make a span, an event, and pass `level_enabled!`.
    let cases: [(Option<Level>, &[Level]); 4] = [
        (Some(Level::TRACE), &Level::ALL),
        (Some(Level::INFO), &[Level::ERROR, Level::WARN, Level::INFO]),
        (Some(Level::ERROR), &[Level::ERROR]),
        (None, &[]),
    ];
    for (max, enabled) in cases {
        let recorder = Recorder::new().with_max_level(max);
        let mut checked = Vec::new();
        let mut disabled = Vec::new();
        collector::with_default(recorder.clone(), || {
            for level in Level::ALL {
                let span = span!(target: "t", level, "s");
                disabled.push(span.is_disabled());
                event!(target: "t", level, at = %level);
                if vexil::level_enabled!(level) {
                    checked.push(level);
                }
            }
        });
        let recording = recorder.recording();
        let span_levels: Vec<Level> = recording.spans.iter().map(|span| span.level).collect();
        let event_levels: Vec<Level> = recording.events.iter().map(|event| event.level).collect();
        let want_disabled: Vec<bool> = Level::ALL.iter().map(|level| !enabled.contains(level)).collect();
        assert_eq!(span_levels, enabled, "spans under {max:?}");
        assert_eq!(event_levels, enabled, "events under {max:?}");
        assert_eq!(checked, enabled, "level_enabled! under {max:?}");
        assert_eq!(disabled, want_disabled, "is_disabled under {max:?}");
    }
}

#[test]
fn a_disabled_span_does_nothing() {
    let recording = record(|| {
        let span = span!(target: "t", parent: None, Level::INFO, "kept");
        let off = Span::none();
        assert!(off.is_disabled() && off.id().is_none() && !span.is_disabled());
        let _in = off.enter();
        off.record("x", &1_u8).follows_from(&span);
        // Under a disabled span, the span entered before it is still the parent.
        let _outer = span.enter();
        let _inner_off = off.enter();
        let _child = span!(target: "t", Level::INFO, "child");
    });
    assert_eq!(recording.lines(), ["new kept", "enter kept", "new child", "close child", "exit kept", "close kept"]);
}

#[test]
fn without_a_collector_nothing_is_enabled() {
    // This thread has no collector and the tests install no global one.
    assert!(!vexil::level_enabled!(Level::ERROR));
    let span = span!(target: "t", Level::ERROR, "s");
    assert!(span.is_disabled());
    assert!(Span::current().is_disabled());
    assert!(!vexil::if_log_enabled!(Level::ERROR, { true } else { false }));
}

#[test]
fn log_output_is_off_unless_the_collector_turns_it_on() {
    let cases = [
        (None, [false, false, false]),
        (Some(Level::WARN), [true, true, false]),
        (Some(Level::TRACE), [true, true, true]),
    ];
    for (log, want) in cases {
        let recorder = Recorder::new().with_max_level(None);
        recorder.set_log_level(log);
        let got = collector::with_default(recorder, || {
            let mut seen = Vec::new();
            for level in [Level::ERROR, Level::WARN, Level::INFO] {
                seen.push(vexil::if_log_enabled!(level, { true } else { false }));
            }
            let mut without_else = false;
            vexil::if_log_enabled!(Level::ERROR, { without_else = true });
            assert_eq!(without_else, want[0], "one-branch form under {log:?}");
            seen
        });
        assert_eq!(got, want, "log output up to {log:?}");
    }
}

#[test]
fn the_generated_synchronous_shape_creates_the_span_only_when_enabled() {
    fn instrumented(a: u64, v: Vec<u8>) -> usize {
        let __vexil_attr_span;
        let __vexil_attr_guard;
        if ::vexil::level_enabled!(::vexil::Level::INFO)
            || ::vexil::if_log_enabled!(::vexil::Level::INFO, { true } else { false })
        {
            __vexil_attr_span = ::vexil::span!(target: module_path!(), ::vexil::Level::INFO, "instrumented", a = a, v = ::vexil::field::debug(&v),);
            __vexil_attr_guard = __vexil_attr_span.enter();
        }
        let x = v.len() + a as usize;
        ::vexil::event!(target: module_path!(), ::vexil::Level::INFO, return = ?x);
        x
    }
    let cases: [(Option<Level>, &[&str]); 2] = [
        (
            Some(Level::INFO),
            &[
                "new instrumented{a=1 v=[7]}",
                "enter instrumented",
                "event in instrumented: return=2",
                "exit instrumented",
                "close instrumented",
            ],
        ),
        (Some(Level::WARN), &[]),
    ];
    for (max, want) in cases {
        let recorder = Recorder::new().with_max_level(max);
        assert_eq!(collector::with_default(recorder.clone(), || instrumented(1, vec![7])), 2);
        assert_eq!(recorder.recording().lines(), want, "under {max:?}");
    }
}

#[test]
fn current_span_and_thread_collectors() {
    let outer = Recorder::new();
    let inner = Recorder::new();
    collector::with_default(outer.clone(), || {
        let a = span!(target: "t", Level::INFO, "a");
        let _in = a.enter();
        assert_eq!(Span::current().id(), a.id());
        collector::with_default(inner.clone(), || {
            // A span of another collector is neither current nor a parent here.
            assert!(Span::current().is_disabled());
            let b = span!(target: "t", Level::INFO, "b");
            assert_eq!(inner.recording().spans[0].parent, None);
            drop(b);
            // Other threads do not see this thread's collectors.
            std::thread::spawn(|| assert!(span!(target: "t", Level::ERROR, "elsewhere").is_disabled()))
                .join()
                .expect("thread ran");
        });
        // Back to the outer collector after the inner one is dropped.
        let _c = span!(target: "t", Level::INFO, "c");
    });
    let outer_names: Vec<_> = outer.recording().spans.iter().map(|s| (s.name.clone(), s.parent)).collect();
    assert_eq!(outer_names, [("a".to_string(), None), ("c".to_string(), Id::from_u64(1))]);
    assert_eq!(inner.recording().spans.len(), 1);
    // Guards dropped out of order remove their own installation.
    let first = collector::set_default(Recorder::new().with_max_level(Some(Level::ERROR)));
    let second = collector::set_default(Recorder::new());
    drop(first);
    assert!(vexil::level_enabled!(Level::TRACE), "the second recorder is still in force");
    drop(second);
    assert!(!vexil::level_enabled!(Level::ERROR));
}

#[test]
fn a_span_reports_to_the_collector_that_made_it() {
    let maker = Recorder::new();
    let span = collector::with_default(maker.clone(), || span!(target: "t", Level::INFO, "s"));
    let other = Recorder::new();
    collector::with_default(other.clone(), || {
        let _in = span.enter();
        span.record("late", &1_u8);
    });
    drop(span);
    let kinds: Vec<_> = maker.recording().activity;
    let id = Id::from_u64(1).expect("nonzero");
    assert_eq!(
        kinds,
        [Activity::NewSpan(id), Activity::Enter(id), Activity::Record(id), Activity::Exit(id), Activity::Close(id)]
    );
    assert!(other.recording().activity.is_empty());
    assert_eq!(other.max_level(), Some(Level::TRACE));
}

#[test]
fn a_span_closes_once_after_its_last_handle_whatever_the_order() {
    // Each case makes handles of one span and drops them in the order given.
    type Handles = fn(&Span) -> Vec<Span>;
    let cases: [(&str, Handles); 4] = [
        ("no copies", |_| Vec::new()),
        ("two clones", |span| vec![span.clone(), span.clone()]),
        ("a clone of a clone", |span| {
            let first = span.clone();
            let second = first.clone();
            vec![second, first]
        }),
        ("the current span while entered", |span| {
            let _entered = span.enter();
            vec![Span::current(), Span::current()]
        }),
    ];
    for (name, make_copies) in cases {
        for original_last in [false, true] {
            let recorder = Recorder::new();
            collector::with_default(recorder.clone(), || {
                let span = span!(target: "t", Level::INFO, "s");
                let copies = make_copies(&span);
                assert!(copies.iter().all(|copy| copy.id() == span.id()), "{name}");
                let (first, last) = if original_last { (copies, vec![span]) } else { (vec![span], copies) };
                let closes =
                    || recorder.recording().activity.iter().filter(|step| matches!(step, Activity::Close(_))).count();
                drop(first);
                assert_eq!(closes(), usize::from(last.is_empty()), "{name}: closed before its last handle");
                // Handles may be dropped on another thread.
                std::thread::spawn(move || drop(last)).join().expect("thread ran");
                assert_eq!(closes(), 1, "{name}, original last: {original_last}");
            });
        }
    }
}

#[test]
fn a_level_check_sees_this_threads_collector_and_later_level_changes() {
    let recorder = Recorder::new().with_max_level(Some(Level::ERROR));
    collector::with_default(recorder.clone(), || {
        assert!(!vexil::level_enabled!(Level::INFO));
        // A verbose collector on another thread enables nothing here.
        let (ready, wait) = std::sync::mpsc::channel();
        let (done, finish) = std::sync::mpsc::channel::<()>();
        let other = std::thread::spawn(move || {
            collector::with_default(Recorder::new(), || {
                assert!(vexil::level_enabled!(Level::TRACE));
                ready.send(()).expect("test thread waits");
                finish.recv().expect("test thread ends the wait");
            });
        });
        wait.recv().expect("other thread installed its collector");
        assert!(!vexil::level_enabled!(Level::INFO));
        assert!(span!(target: "t", Level::INFO, "off").is_disabled());
        done.send(()).expect("other thread waits");
        other.join().expect("other thread ran");
        // Raising the installed collector's level takes effect at once.
        recorder.set_max_level(Some(Level::DEBUG));
        assert!(vexil::level_enabled!(Level::DEBUG));
        assert!(!span!(target: "t", Level::DEBUG, "on").is_disabled());
        recorder.set_log_level(Some(Level::WARN));
        assert!(vexil::if_log_enabled!(Level::WARN, { true } else { false }));
    });
    assert!(!vexil::level_enabled!(Level::ERROR));
}
