//! Levels: their order by verbosity, names and parsing.

use vexil::Level;

#[test]
fn levels_order_by_verbosity() {
    let ordered = [Level::ERROR, Level::WARN, Level::INFO, Level::DEBUG, Level::TRACE];
    assert_eq!(Level::ALL, ordered);
    for (i, lower) in ordered.iter().enumerate() {
        for (j, higher) in ordered.iter().enumerate() {
            assert_eq!(lower < higher, i < j, "{lower} < {higher}");
        }
    }
}

#[test]
fn levels_print_and_parse_by_name() {
    let cases = [
        (Level::TRACE, "TRACE", "trace"),
        (Level::DEBUG, "DEBUG", "Debug"),
        (Level::INFO, "INFO", "info"),
        (Level::WARN, "WARN", "wArN"),
        (Level::ERROR, "ERROR", "ERROR"),
    ];
    for (level, shown, written) in cases {
        assert_eq!(level.to_string(), shown);
        assert_eq!(format!("{level:<6}|"), format!("{shown:<6}|"), "padding applies");
        assert_eq!(format!("{level:?}"), format!("Level::{shown}"));
        assert_eq!(written.parse::<Level>(), Ok(level), "{written}");
    }
    for bad in ["", "off", "information", "1", "warning"] {
        let error = bad.parse::<Level>().expect_err(bad);
        assert_eq!(
            error.to_string(),
            format!("unknown level `{bad}`, expected one of `trace`, `debug`, `info`, `warn`, or `error`")
        );
    }
}

#[test]
fn levels_match_as_constants() {
    let describe = |level: Level| match level {
        Level::ERROR | Level::WARN => "trouble",
        Level::INFO => "progress",
        _ => "detail",
    };
    let got: Vec<_> = Level::ALL.into_iter().map(describe).collect();
    assert_eq!(got, ["trouble", "trouble", "progress", "detail", "detail"]);
}
