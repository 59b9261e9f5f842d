//! `VEXIL_LEVEL` directives: a maximum level per target, the most specific target winning.
#![deny(warnings)]

mod common;

use common::Buffer;
use vexil::collector::{self, Collector};
use vexil::console::Console;
use vexil::filter::Directives;
use vexil::{event, span, Level};

const T: Option<Level> = Some(Level::TRACE);
const D: Option<Level> = Some(Level::DEBUG);
const I: Option<Level> = Some(Level::INFO);
const W: Option<Level> = Some(Level::WARN);
const OFF: Option<Level> = None;

// Targets with the level that each should get.
type Targets = &'static [(&'static str, Option<Level>)];

#[test]
fn the_most_specific_target_prefix_wins() {
    // (directives, [(target, its level)], the most verbose level)
    let cases: [(&str, Targets, Option<Level>); 9] = [
        ("", &[("app", I), ("", I)], I),
        ("warn", &[("app", W), ("app::db", W)], W),
        ("app=debug", &[("app", D), ("app::db", D), ("apple", OFF), ("other::app", OFF), ("ap", OFF)], D),
        (
            "app::db=trace,warn",
            &[("app::db", T), ("app::db::pool", T), ("app", W), ("app::dbx", W), ("app::http", W)],
            T,
        ),
        ("warn, app = debug , app::db=off", &[("app::db", OFF), ("app::db::x", OFF), ("app::x", D), ("lib", W)], D),
        // A later directive for the same target, or a later bare level, replaces the earlier.
        ("app=trace,app=info,debug,error", &[("app", I), ("lib", Some(Level::ERROR))], I),
        // Order does not decide specificity.
        ("app::db=error,app=trace", &[("app::db", Some(Level::ERROR)), ("app", T)], T),
        ("OFF,App=Debug", &[("App", D), ("app", OFF)], D),
        (",,,", &[("app", I)], I),
    ];
    for (text, targets, max) in cases {
        let (directives, errors) = Directives::parse(text);
        assert!(errors.is_empty(), "{text:?}: {errors:?}");
        for (target, want) in targets {
            assert_eq!(directives.level_for(target), *want, "{text:?}: target {target:?}");
        }
        assert_eq!(directives.max_level(), max, "{text:?}: most verbose level");
    }
}

#[test]
fn a_bad_directive_is_named_and_the_others_apply() {
    let expected_levels = "expected one of `trace`, `debug`, `info`, `warn`, `error` or `off`";
    // (directives, the messages, then (target, level) of what still applies)
    let cases: [(&str, Vec<String>, Targets); 5] = [
        ("app=loud,warn", vec![format!("ignoring `app=loud`: unknown level `loud`, {expected_levels}")], &[("app", W)]),
        ("verbose", vec![format!("ignoring `verbose`: unknown level `verbose`, {expected_levels}")], &[("app", I)]),
        (
            "=debug,lib=trace",
            vec!["ignoring `=debug`: expected a target before `=`".to_string()],
            &[("lib", T), ("app", OFF)],
        ),
        (
            "my app=debug,a::=info,db=warn",
            vec![
                "ignoring `my app=debug`: a target is a path such as `app::db`".to_string(),
                "ignoring `a::=info`: a target is a path such as `app::db`".to_string(),
            ],
            &[("db", W), ("my app", OFF)],
        ),
        ("app=", vec![format!("ignoring `app=`: unknown level ``, {expected_levels}")], &[("app", I)]),
    ];
    for (text, messages, targets) in cases {
        let (directives, errors) = Directives::parse(text);
        let got: Vec<String> = errors.iter().map(ToString::to_string).collect();
        assert_eq!(got, messages, "{text:?}");
        for (target, want) in targets {
            assert_eq!(directives.level_for(target), *want, "{text:?}: target {target:?}");
        }
    }
}

#[test]
fn the_console_filters_spans_and_events_by_target() {
    let buffer = Buffer::default();
    let (directives, _) = Directives::parse("warn,app=debug,app::db=trace");
    let console = Console::new().with_directives(directives).with_writer(buffer.clone());
    assert_eq!(console.max_level(), Some(Level::TRACE));
    collector::with_default(console, || {
        let app = span!(target: "app", Level::DEBUG, "request");
        let _entered = app.enter();
        event!(target: "app::db", Level::TRACE, rows = 3_u8);
        event!(target: "app::http", Level::TRACE, dropped = true);
        event!(target: "lib", Level::INFO, dropped = true);
        event!(target: "lib", Level::WARN, kept = true);
        assert!(span!(target: "apple", Level::INFO, "other").is_disabled());
        assert!(vexil::level_enabled!(Level::TRACE), "the check follows the most verbose directive");
    });
    let text = buffer.text();
    let lines: Vec<&str> = text.lines().filter(|line| !line.contains("closed after")).collect();
    assert_eq!(lines, ["┌ DEBUG app: request", "│ • TRACE app::db: rows=3", "│ • WARN  lib: kept=true"]);
}
