//! The timeline collector writes trace-event JSON that reads back with the spans nested per
//! thread, the events as instants and the fields as `args`.
#![deny(warnings)]

mod common;

use common::Buffer;
use serde_json::Value as Json;
use vexil::timeline::Timeline;
use vexil::{collector, event, field, span, Level};

// The trace written into `buffer`, as its array of events.
fn json(buffer: &Buffer) -> Vec<Json> {
    let bytes = buffer.bytes();
    match serde_json::from_slice(&bytes) {
        Ok(Json::Array(events)) => events,
        other => panic!("expected a JSON array, got {other:?} from:\n{}", String::from_utf8_lossy(&bytes)),
    }
}

fn text<'a>(event: &'a Json, key: &str) -> &'a str {
    event[key].as_str().unwrap_or_else(|| panic!("`{key}` of {event}"))
}

/// Per thread, in order: `B name`, `E name`, `i name` lines; checks that every end closes the
/// innermost open begin of its thread and that times do not go back.
fn per_thread(events: &[Json]) -> Vec<(String, Vec<String>)> {
    #[derive(Default)]
    struct Thread {
        tid: u64,
        name: String,
        lines: Vec<String>,
        open: Vec<String>,
        last_ts: f64,
    }
    let mut threads: Vec<Thread> = Vec::new();
    for event in events {
        let tid = event["tid"].as_u64().expect("tid");
        assert_eq!(event["pid"].as_u64(), Some(u64::from(std::process::id())), "{event}");
        let at = match threads.iter().position(|thread| thread.tid == tid) {
            Some(at) => at,
            None => {
                threads.push(Thread { tid, ..Thread::default() });
                threads.len() - 1
            }
        };
        let thread = &mut threads[at];
        let phase = text(event, "ph");
        if phase == "M" {
            assert_eq!(text(event, "name"), "thread_name");
            thread.name = text(&event["args"], "name").to_string();
            continue;
        }
        let ts = event["ts"].as_f64().expect("ts");
        assert!(ts >= thread.last_ts, "time went back at {event}");
        thread.last_ts = ts;
        let name = text(event, "name").to_string();
        match phase {
            "B" => thread.open.push(name.clone()),
            "E" => assert_eq!(thread.open.pop().as_deref(), Some(name.as_str()), "end without its begin: {event}"),
            "i" => assert_eq!(text(event, "s"), "t", "{event}"),
            other => panic!("unexpected phase {other} in {event}"),
        }
        thread.lines.push(format!("{phase} {name}"));
    }
    threads
        .into_iter()
        .map(|thread| {
            assert!(thread.open.is_empty(), "{}: spans left open: {:?}", thread.name, thread.open);
            (thread.name, thread.lines)
        })
        .collect()
}

#[test]
fn spans_nest_per_thread_and_events_are_instants_with_their_fields() {
    let buffer = Buffer::default();
    let timeline = Timeline::with_writer(buffer.clone());
    collector::with_default(timeline.clone(), || {
        let request =
            span!(target: "app", Level::INFO, "request", id = 7_u64, path = "/a \"quoted\"\n", cost = 0.5_f64);
        let _entered = request.enter();
        let parse = span!(target: "app::parse", Level::DEBUG, "parse", rows = field::Empty);
        parse.in_scope(|| event!(target: "app::parse", Level::DEBUG, message = "parsed", ok = true));
        parse.record("rows", &3_u8);
        parse.in_scope(|| {});
        event!(target: "app", Level::WARN, return = ?vec![1, 2]);
    });
    let worker_timeline = timeline.clone();
    std::thread::Builder::new()
        .name("worker".to_string())
        .spawn(move || {
            collector::with_default(worker_timeline, || {
                span!(target: "app", Level::INFO, "job", n = -2_i32)
                    .in_scope(|| event!(target: "app", Level::INFO, n = 1_u8));
            });
        })
        .expect("thread starts")
        .join()
        .expect("thread ran");
    timeline.finish().expect("timeline written");
    // Finished: nothing more is written, and the file stays valid.
    collector::with_default(timeline.clone(), || span!(target: "app", Level::INFO, "late").in_scope(|| {}));

    let events = json(&buffer);
    let threads = per_thread(&events);
    let main = threads.iter().find(|(name, _)| name != "worker").expect("the test's thread");
    assert_eq!(
        main.1,
        ["B request", "B parse", "i parsed", "E parse", "B parse", "E parse", "i return", "E request"],
        "{events:#?}"
    );
    let worker = threads.iter().find(|(name, _)| name == "worker").expect("the worker thread");
    assert_eq!(worker.1, ["B job", "i n", "E job"]);

    let find = |phase: &str, name: &str, nth: usize| -> &Json {
        events
            .iter()
            .filter(|e| e["ph"] == phase && e["name"] == name)
            .nth(nth)
            .unwrap_or_else(|| panic!("{phase} {name}"))
    };
    let request = find("B", "request", 0);
    assert_eq!(request["cat"], "app");
    assert_eq!(request["args"], serde_json::json!({"id": 7, "path": "/a \"quoted\"\n", "cost": 0.5}));
    // A value recorded later shows from the next entry on.
    assert_eq!(find("B", "parse", 0)["args"], serde_json::json!({}));
    assert_eq!(find("B", "parse", 1)["args"], serde_json::json!({"rows": 3}));
    assert_eq!(find("i", "parsed", 0)["args"], serde_json::json!({"message": "parsed", "ok": true}));
    assert_eq!(find("i", "return", 0)["args"], serde_json::json!({"return": "[1, 2]"}));
    assert_eq!(find("B", "job", 0)["args"], serde_json::json!({"n": -2}));
}

#[test]
fn the_last_handle_finishes_the_file_and_numbers_stay_exact() {
    let buffer = Buffer::default();
    collector::with_default(Timeline::with_writer(buffer.clone()), || {
        span!(target: "t", Level::INFO, "s", big = u64::MAX, small = 9_007_199_254_740_992_u64, nan = f64::NAN)
            .in_scope(|| {});
    });
    let events = json(&buffer);
    let begin = events.iter().find(|e| e["ph"] == "B").expect("a begin");
    assert_eq!(
        begin["args"],
        serde_json::json!({"big": "18446744073709551615", "small": 9_007_199_254_740_992_u64, "nan": "NaN"})
    );
}

#[test]
fn every_recorded_value_reaches_the_file_whatever_the_span_state() {
    let buffer = Buffer::default();
    let timeline = Timeline::with_writer(buffer.clone());
    collector::with_default(timeline.clone(), || {
        let audit = span!(target: "app", Level::INFO, "audit", result = field::Empty, late = field::Empty);
        {
            let _entered = audit.enter();
            audit.record("result", &true);
        }
        // Recorded once the span was left for the last time: the span's close carries it.
        audit.record("late", &9_u8);
        drop(audit);
        // Recorded before an entry: that entry's begin carries it, as before.
        let early = span!(target: "app", Level::INFO, "early", n = field::Empty);
        early.record("n", &1_u8);
        early.in_scope(|| {});
    });
    timeline.finish().expect("timeline written");

    let events = json(&buffer);
    let threads = per_thread(&events);
    assert_eq!(threads[0].1, ["B audit", "E audit", "i audit", "B early", "E early"], "{events:#?}");
    let find = |phase: &str, name: &str| -> &Json {
        events.iter().find(|e| e["ph"] == phase && e["name"] == name).unwrap_or_else(|| panic!("{phase} {name}"))
    };
    assert_eq!(find("B", "audit")["args"], serde_json::json!({}));
    assert_eq!(find("E", "audit")["args"], serde_json::json!({"result": true}));
    assert_eq!(find("i", "audit")["args"], serde_json::json!({"late": 9}));
    assert_eq!(find("i", "audit")["cat"], "app");
    assert_eq!(find("B", "early")["args"], serde_json::json!({"n": 1}));
    assert!(find("E", "early").get("args").is_none(), "nothing new to write at the end");
}
