//! The console collector's tree, its durations and its level from the environment.
#![deny(warnings)]

mod common;

use std::time::Duration;

use common::{block_on, round_robin, yield_now, Buffer};
use vexil::console::{format_duration, Console};
use vexil::level::parse_max_level;
use vexil::{collector, event, field, span, Instrument, Level};

// Replaces each duration of a closing line (`12.3µs`, `512ns`, `1.20s`) with `<t>`.
fn mask_durations(text: &str) -> String {
    text.lines()
        .map(|line| match line.find(" closed after ") {
            Some(at) => {
                let (head, tail) = line.split_at(at);
                let masked: Vec<String> = tail
                    .split(' ')
                    .map(|word| {
                        let bare = word.trim_start_matches('(').trim_end_matches(')');
                        let is_duration = ["ns", "µs", "ms", "s"].iter().any(|unit| {
                            bare.strip_suffix(unit).is_some_and(|n| !n.is_empty() && n.parse::<f64>().is_ok())
                        });
                        if is_duration {
                            word.replace(bare, "<t>")
                        } else {
                            word.to_string()
                        }
                    })
                    .collect();
                format!("{head}{}\n", masked.join(" "))
            }
            None => format!("{line}\n"),
        })
        .collect()
}

#[derive(Debug)]
struct Config {
    port: u16,
}

fn parse(text: &str) -> Result<Config, String> {
    let span = span!(target: "app::config", Level::DEBUG, "parse", bytes = text.len());
    let _in = span.enter();
    let port = text.trim().parse().map_err(|e| format!("bad port: {e}"));
    match port {
        Ok(port) => {
            let config = Config { port };
            event!(target: "app::config", Level::DEBUG, return = ?config);
            Ok(config)
        }
        Err(e) => {
            event!(target: "app::config", Level::ERROR, error = %e);
            Err(e)
        }
    }
}

fn example() {
    let load = span!(target: "app", Level::INFO, "load", path = "a.toml", port = field::Empty);
    {
        let _in = load.enter();
        if let Ok(config) = parse("80") {
            load.record("port", &config.port);
        }
        let _ = parse("eighty");
        // Filtered out: more verbose than the console's maximum.
        let _noise = span!(target: "app", Level::TRACE, "noise");
        event!(target: "app", Level::TRACE, hidden = true);
    }
    let serve = span!(target: "app::net", Level::WARN, "serve", peer = %"10.0.0.1");
    serve.follows_from(&load);
    drop(load);
    block_on(
        async {
            yield_now().await;
            event!(target: "app::net", Level::WARN, slow = true);
        }
        .instrument(serve),
    );
    event!(target: "app", Level::INFO, message = "done");
}

#[test]
fn the_console_prints_a_tree_of_spans_and_events() {
    let buffer = Buffer::default();
    let console = Console::new().with_max_level(Some(Level::DEBUG)).with_writer(buffer.clone());
    collector::with_default(console, example);
    let want = "\
┌ INFO  app: load{path=\"a.toml\"}
│ ┌ DEBUG app::config: parse{bytes=2}
│ │ • DEBUG app::config: return=Config { port: 80 }
│ └ parse closed after <t> (busy <t>)
│ + recorded port=80
│ ┌ DEBUG app::config: parse{bytes=6}
│ │ • ERROR app::config: error=bad port: invalid digit found in string
│ └ parse closed after <t> (busy <t>)
┌ WARN  app::net: serve{peer=10.0.0.1}
│ ↳ follows from load
└ load closed after <t> (busy <t>)
│ • WARN  app::net: slow=true (in serve{peer=10.0.0.1})
└ serve closed after <t> (busy <t>)
• INFO  app: message=\"done\"
";
    assert_eq!(mask_durations(&buffer.text()), want);
}

#[test]
fn the_maximum_level_limits_the_console() {
    let cases: [(Option<Level>, usize); 3] = [(Some(Level::TRACE), 7), (Some(Level::ERROR), 1), (None, 0)];
    for (max, want_lines) in cases {
        let buffer = Buffer::default();
        collector::with_default(Console::new().with_max_level(max).with_writer(buffer.clone()), || {
            let s = span!(target: "t", Level::TRACE, "s");
            let _in = s.enter();
            event!(target: "t", Level::TRACE, n = 1_u8);
            let _inner = span!(target: "t", Level::DEBUG, "inner");
            event!(target: "t", Level::WARN, n = 2_u8);
            event!(target: "t", Level::ERROR, n = 3_u8);
        });
        assert_eq!(buffer.text().lines().count(), want_lines, "under {max:?}:\n{}", buffer.text());
    }
}

#[test]
fn durations_keep_three_significant_digits() {
    let cases = [
        (Duration::from_nanos(0), "0ns"),
        (Duration::from_nanos(999), "999ns"),
        (Duration::from_nanos(1_000), "1.00µs"),
        (Duration::from_nanos(12_345), "12.3µs"),
        (Duration::from_nanos(123_456), "123µs"),
        (Duration::from_nanos(999_499), "999µs"),
        (Duration::from_nanos(999_500), "1.00ms"),
        (Duration::from_micros(4_051), "4.05ms"),
        (Duration::from_millis(999_600), "1000s"),
        (Duration::from_millis(1_204), "1.20s"),
        (Duration::from_secs(3_600), "3600s"),
    ];
    for (duration, want) in cases {
        assert_eq!(format_duration(duration), want, "{duration:?}");
    }
}

#[test]
fn the_level_variable_reads_names_in_any_case() {
    let cases = [
        ("trace", Ok(Some(Level::TRACE))),
        ("Debug", Ok(Some(Level::DEBUG))),
        (" INFO ", Ok(Some(Level::INFO))),
        ("warn", Ok(Some(Level::WARN))),
        ("error", Ok(Some(Level::ERROR))),
        ("off", Ok(None)),
        ("NONE", Ok(None)),
        ("verbose", Err("unknown level `verbose`, expected one of `trace`, `debug`, `info`, `warn`, `error` or `off`")),
        ("", Err("unknown level ``, expected one of `trace`, `debug`, `info`, `warn`, `error` or `off`")),
        ("3", Err("unknown level `3`, expected one of `trace`, `debug`, `info`, `warn`, `error` or `off`")),
    ];
    for (text, want) in cases {
        let got = parse_max_level(text).map_err(|error| error.to_string());
        assert_eq!(got, want.map_err(str::to_string), "{text:?}");
    }
}

#[test]
fn the_console_takes_its_level_from_the_environment() {
    use vexil::collector::Collector;
    // The only test of this binary that touches the environment.
    let cases = [
        (Some("debug"), Some(Level::DEBUG)),
        (Some("off"), None),
        (Some("loud"), Some(Level::INFO)),
        (None, Some(Level::INFO)),
        (Some(""), Some(Level::INFO)),
        (Some("app=debug"), Some(Level::DEBUG)),
        (Some("error,app::db=trace"), Some(Level::TRACE)),
    ];
    for (value, want) in cases {
        match value {
            Some(value) => std::env::set_var(vexil::console::LEVEL_VARIABLE, value),
            None => std::env::remove_var(vexil::console::LEVEL_VARIABLE),
        }
        assert_eq!(Console::from_env().max_level(), want, "VEXIL_LEVEL={value:?}");
    }
    std::env::remove_var(vexil::console::LEVEL_VARIABLE);
}

#[test]
fn a_line_away_from_its_span_names_it() {
    async fn task(name: &'static str) {
        event!(target: "app", Level::INFO, step = 1_u8);
        yield_now().await;
        event!(target: "app", Level::INFO, step = 2_u8);
        let _child = span!(target: "app", Level::INFO, "child", of = name);
    }
    let buffer = Buffer::default();
    collector::with_default(Console::new().with_writer(buffer.clone()), || {
        let tasks = ["a", "b"]
            .map(|name| Box::pin(task(name).instrument(span!(target: "app", Level::INFO, "task", name))) as _);
        round_robin(tasks.into());
        event!(target: "app", Level::INFO, done = true);
    });
    // The tasks take turns, so each line of one follows a line of the other.
    let want = "\
┌ INFO  app: task{name=\"a\"}
┌ INFO  app: task{name=\"b\"}
│ • INFO  app: step=1 (in task{name=\"a\"})
│ • INFO  app: step=1 (in task{name=\"b\"})
│ • INFO  app: step=2 (in task{name=\"a\"})
│ ┌ INFO  app: child{of=\"a\"}
│ └ child closed after <t> (busy <t>)
└ task closed after <t> (busy <t>)
│ • INFO  app: step=2 (in task{name=\"b\"})
│ ┌ INFO  app: child{of=\"b\"}
│ └ child closed after <t> (busy <t>)
└ task closed after <t> (busy <t>)
• INFO  app: done=true
";
    assert_eq!(mask_durations(&buffer.text()), want);
}
