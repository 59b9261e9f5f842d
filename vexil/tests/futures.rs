//! `Instrument`: a future runs inside its span at every poll and outside it between polls.
#![deny(warnings)]

mod common;

use std::future::Future;
use std::pin::Pin;

use common::{block_on, record, round_robin, yield_now};
use vexil::recording::Recorder;
use vexil::{collector, event, span, Instrument, Level, Span};

async fn steps(name: &'static str, count: u8) -> u8 {
    for step in 0..count {
        event!(target: "t", Level::INFO, task = name, step = step);
        yield_now().await;
    }
    count
}

#[test]
fn the_span_is_entered_around_every_poll() {
    let recording = record(|| {
        let span = span!(target: "t", Level::INFO, "task");
        assert_eq!(block_on(steps("a", 2).instrument(span)), 2);
    });
    assert_eq!(
        recording.lines(),
        [
            "new task",
            "enter task",
            "event in task: task=\"a\" step=0",
            "exit task",
            "enter task",
            "event in task: task=\"a\" step=1",
            "exit task",
            "enter task",
            "exit task",
            "close task",
        ]
    );
}

#[test]
fn interleaved_futures_each_run_in_their_own_span() {
    let recording = record(|| {
        let futures: Vec<Pin<Box<dyn Future<Output = u8>>>> = vec![
            Box::pin(steps("a", 1).instrument(span!(target: "t", Level::INFO, "a"))),
            Box::pin(steps("b", 1).instrument(span!(target: "t", Level::INFO, "b"))),
        ];
        assert_eq!(round_robin(futures), [1, 1]);
    });
    assert_eq!(
        recording.lines(),
        [
            "new a",
            "new b",
            "enter a",
            "event in a: task=\"a\" step=0",
            "exit a",
            "enter b",
            "event in b: task=\"b\" step=0",
            "exit b",
            "enter a",
            "exit a",
            "close a",
            "enter b",
            "exit b",
            "close b",
        ]
    );
}

#[test]
fn spans_made_inside_an_instrumented_future_are_its_children() {
    let recording = record(|| {
        let outer = span!(target: "t", Level::INFO, "outer");
        block_on(
            async {
                yield_now().await;
                let inner = span!(target: "t", Level::DEBUG, "inner");
                async { event!(target: "t", Level::DEBUG, deep = true) }.instrument(inner).await;
                assert_eq!(Span::current().id(), vexil::Id::from_u64(1));
            }
            .instrument(outer),
        );
        // Outside the future, no span is entered.
        assert!(Span::current().is_disabled());
    });
    let inner = recording.span_named("inner").expect("inner span");
    assert_eq!(inner.parent, recording.span_named("outer").map(|span| span.id));
    assert_eq!(recording.events[0].span, Some(inner.id));
}

// The asynchronous body as the attribute writes it, with both result events.
async fn generated(fail: bool) -> Result<u8, String> {
    let __vexil_attr_span = ::vexil::span!(target: module_path!(), ::vexil::Level::INFO, "generated", fail = fail,);
    let __vexil_instrument_future = async move {
        let __match_scrutinee = async move {
            yield_now().await;
            if fail {
                Err("bad input".to_string())
            } else {
                Ok(7)
            }
        }
        .await;
        match __match_scrutinee {
            #[allow(clippy::unit_arg)]
            Ok(x) => {
                ::vexil::event!(target: module_path!(), ::vexil::Level::INFO, return = ?x);
                Ok(x)
            }
            Err(e) => {
                ::vexil::event!(target: module_path!(), ::vexil::Level::ERROR, error = %e);
                Err(e)
            }
        }
    };
    if !__vexil_attr_span.is_disabled() {
        let causes: [Span; 0] = [];
        for cause in causes {
            __vexil_attr_span.follows_from(cause);
        }
        ::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await
    } else {
        __vexil_instrument_future.await
    }
}

#[test]
fn the_generated_asynchronous_shape() {
    type Case = (bool, Option<Level>, Result<u8, String>, &'static [&'static str]);
    let cases: [Case; 4] = [
        (
            false,
            Some(Level::INFO),
            Ok(7),
            &[
                "new generated{fail=false}",
                "enter generated",
                "exit generated",
                "enter generated",
                "event in generated: return=7",
                "exit generated",
                "close generated",
            ],
        ),
        (
            true,
            Some(Level::INFO),
            Err("bad input".into()),
            &[
                "new generated{fail=true}",
                "enter generated",
                "exit generated",
                "enter generated",
                "event in generated: error=bad input",
                "exit generated",
                "close generated",
            ],
        ),
        // The span is disabled: the bare future runs, and its error event is still recorded.
        (true, Some(Level::WARN), Err("bad input".into()), &["event: error=bad input"]),
        (false, None, Ok(7), &[]),
    ];
    for (fail, max, want, lines) in cases {
        let recorder = Recorder::new().with_max_level(max);
        let got = collector::with_default(recorder.clone(), || block_on(generated(fail)));
        assert_eq!(got, want, "fail={fail} under {max:?}");
        assert_eq!(recorder.recording().lines(), lines, "fail={fail} under {max:?}");
    }
}

#[test]
fn instrumented_futures_move_between_threads() {
    fn assert_send<T: Send>(value: T) -> T {
        value
    }
    let recorder = Recorder::new();
    let future = collector::with_default(recorder.clone(), || {
        assert_send(steps("sent", 1).instrument(span!(target: "t", Level::INFO, "sent")))
    });
    // Polled on another thread, the future still reports to the collector of its span.
    let output = std::thread::spawn(move || block_on(future)).join().expect("thread ran");
    assert_eq!(output, 1);
    let lines = recorder.recording().lines();
    assert_eq!(lines.first().map(String::as_str), Some("new sent"));
    assert_eq!(lines.iter().filter(|line| *line == "enter sent").count(), 2);
    assert_eq!(lines.last().map(String::as_str), Some("close sent"));
    assert!(lines.iter().all(|line| !line.starts_with("event")), "events go to the polling thread's collector");
}

#[test]
fn in_current_span_takes_the_entered_span() {
    let recording = record(|| {
        let span = span!(target: "t", Level::INFO, "here");
        let future = span.in_scope(|| async { event!(target: "t", Level::INFO, inside = true) }.in_current_span());
        assert_eq!(future.span().id(), span.id());
        block_on(future);
    });
    assert_eq!(recording.events[0].span, recording.span_named("here").map(|span| span.id));
}
