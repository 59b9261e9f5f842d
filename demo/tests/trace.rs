//! `vexil-demo --trace FILE` writes a timeline that reads back with every span nested in its
//! caller's, on the one thread the demo runs on.

use std::process::Command;

use serde_json::Value as Json;

fn trace_of_demo() -> Vec<Json> {
    let path = std::env::temp_dir().join(format!("vexil-demo-trace-{}.json", std::process::id()));
    let output =
        Command::new(env!("CARGO_BIN_EXE_vexil-demo")).arg("--trace").arg(&path).output().expect("the demo runs");
    assert!(output.status.success(), "demo failed: {}", String::from_utf8_lossy(&output.stderr));
    let text = std::fs::read_to_string(&path).expect("the trace was written");
    let _ = std::fs::remove_file(&path);
    match serde_json::from_str(&text) {
        Ok(Json::Array(events)) => events,
        other => panic!("expected a JSON array, got {other:?} from:\n{text}"),
    }
}

#[test]
fn the_demo_writes_a_timeline_with_its_spans_nested() {
    let events = trace_of_demo();
    // Each begin or instant, indented by the spans open on its thread; each end checked
    // against the innermost open span.
    let mut open: Vec<String> = Vec::new();
    let mut outline = Vec::new();
    for event in &events {
        let name = event["name"].as_str().expect("name").to_string();
        match event["ph"].as_str().expect("ph") {
            "M" => continue,
            "B" => {
                outline.push(format!("{}{name} {}", "  ".repeat(open.len()), event["args"]));
                open.push(name);
            }
            "E" => assert_eq!(open.pop(), Some(name), "an end that is not the innermost span's"),
            "i" => outline.push(format!("{}• {name} {}", "  ".repeat(open.len()), event["args"])),
            other => panic!("unexpected phase {other}"),
        }
        assert_eq!(event["tid"], events[0]["tid"], "the demo runs on one thread");
    }
    assert!(open.is_empty(), "spans left open: {open:?}");
    let want = [
        r#"run {}"#,
        r#"  word_count {"text":"the quick brown fox"}"#,
        r#"    • return {"return":"4"}"#,
        r#"  parse_port {"text":"8080"}"#,
        r#"  parse_port {"text":"80 80"}"#,
        r#"    • error {"error":"invalid digit found in string"}"#,
        // The async function's span is entered at each of its two polls.
        r#"  load_profile {"user_id":42}"#,
        r#"    read_record {"user_id":42}"#,
        r#"  load_profile {"user_id":42}"#,
        r#"    read_record {"user_id":42}"#,
        r#"    • return {"return":"Profile { user_id: 42, name: \"user-42\" }"}"#,
        r#"  lookup {"cache":"sessions","key":"bob","size":2}"#,
        r#"  lookup {"cache":"sessions","key":"carol","size":2}"#,
        r#"  • words, ports, name, hits {"hits":"[Some(5), None]","name":"user-42","ports":"[Ok(8080), Err(ParseIntError { kind: InvalidDigit })]","words":4}"#,
    ];
    assert_eq!(outline, want);
}
