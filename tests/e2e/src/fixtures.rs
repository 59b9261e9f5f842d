//! Diagnostic fixtures: small programs that state the diagnostics the compiler must
//! give them, one comment line each:
//!
//! ```text
//! // expect: error 8:18 mismatched types
//! // expect: warning 3:9 unused variable: `x`
//! ```
//!
//! that is level, line:column of the primary span in the fixture itself, and a
//! substring of the message. Where a diagnostic has several primary spans (both
//! parentheses of a group, say), `17:35,17:61` lists them all, in order; a single
//! position is that of the first. A fixture gets exactly the errors and warnings it
//! lists, in any order. Files named `fail_*.rs` must be rejected (and list an
//! error); the others must compile (and list none).
//!
//! A fixture is compiled in the 2021 edition, or in each edition of a line
//! `// editions: 2015 2018 2021 2024`, with the same expectations in every one.
//!
//! These lines stay written by hand, and `VEXIL_UPDATE_GOLDEN=1` leaves them alone: each
//! states what a person expects of the compiler (where, and a part of the message), not
//! a record of what it printed, so rewriting them from the output would check nothing.

use std::path::Path;
use std::time::Duration;

use crate::rustc::{self, Diagnostic, Toolchain};

#[derive(Debug, Clone, PartialEq)]
pub struct Expectation {
    pub level: String,
    /// (line, column) of the primary spans.
    pub positions: Vec<(u64, u64)>,
    pub message: String,
}

const MARKER: &str = "// expect:";
const EDITIONS: &str = "// editions:";
const KNOWN_EDITIONS: [&str; 4] = ["2015", "2018", "2021", "2024"];

/// The editions `source` is to be compiled in: those of its `// editions:` line, else 2021.
pub fn editions(source: &str) -> Result<Vec<String>, String> {
    let mut found: Option<Vec<String>> = None;
    for line in source.lines() {
        let Some(written) = line.trim_start().strip_prefix(EDITIONS) else { continue };
        if found.is_some() {
            return Err("more than one `// editions:` line".to_string());
        }
        let listed: Vec<String> = written.split_whitespace().map(str::to_string).collect();
        if listed.is_empty() {
            return Err("an `// editions:` line names no edition".to_string());
        }
        if let Some(unknown) = listed.iter().find(|e| !KNOWN_EDITIONS.contains(&e.as_str())) {
            return Err(format!("unknown edition `{unknown}`"));
        }
        found = Some(listed);
    }
    Ok(found.unwrap_or_else(|| vec!["2021".to_string()]))
}

/// The expectations written in `source`.
pub fn expectations(source: &str) -> Result<Vec<Expectation>, String> {
    let mut found = Vec::new();
    for (number, line) in source.lines().enumerate() {
        let Some(written) = line.trim_start().strip_prefix(MARKER) else { continue };
        found.push(parse_expectation(written.trim()).map_err(|e| format!("line {}: {e}", number + 1))?);
    }
    Ok(found)
}

fn parse_expectation(written: &str) -> Result<Expectation, String> {
    let mut words = written.splitn(3, ' ');
    let level = words.next().unwrap_or_default();
    if level != "error" && level != "warning" {
        return Err(format!("unknown level `{level}`, expected `error` or `warning`"));
    }
    let positions = words.next().unwrap_or_default();
    let positions = positions
        .split(',')
        .map(|position| {
            position
                .split_once(':')
                .and_then(|(l, c)| Some((l.parse().ok()?, c.parse().ok()?)))
                .ok_or_else(|| format!("expected LINE:COLUMN, found `{position}`"))
        })
        .collect::<Result<Vec<_>, _>>()?;
    let message = words.next().unwrap_or_default().trim().to_string();
    if message.is_empty() {
        return Err("expected a message after the position".to_string());
    }
    Ok(Expectation { level: level.to_string(), positions, message })
}

/// Compares what the compiler said about `file_name` with what was expected;
/// gives every difference.
pub fn compare(
    file_name: &str,
    expected: &[Expectation],
    succeeded: bool,
    diagnostics: &[Diagnostic],
) -> Result<(), String> {
    let mut problems = Vec::new();
    let must_fail = file_name.starts_with("fail_");
    let lists_error = expected.iter().any(|e| e.level == "error");
    if must_fail != lists_error {
        problems.push(format!(
            "a fixture named `fail_*` must list an error, and only such a fixture (lists an error: {lists_error})"
        ));
    }
    if succeeded == must_fail {
        problems.push(format!("expected the compilation to {}", if must_fail { "fail" } else { "succeed" }));
    }

    let mut unmatched: Vec<&Diagnostic> =
        diagnostics.iter().filter(|d| (d.level == "error" || d.level == "warning") && !d.is_summary()).collect();
    for expectation in expected {
        let found = unmatched.iter().position(|d| matches(expectation, file_name, d));
        match found {
            Some(index) => {
                unmatched.remove(index);
            }
            None => problems.push(format!("missing: {expectation:?}")),
        }
    }
    for diagnostic in unmatched {
        problems.push(format!("unexpected {}:\n{}", diagnostic.level, diagnostic.rendered));
    }
    if problems.is_empty() {
        Ok(())
    } else {
        Err(format!("{file_name}:\n  {}", problems.join("\n  ")))
    }
}

fn matches(expectation: &Expectation, file_name: &str, diagnostic: &Diagnostic) -> bool {
    let primary = match expectation.positions.len() {
        1 => diagnostic.primary.get(..1).unwrap_or_default(),
        _ => &diagnostic.primary[..],
    };
    diagnostic.level == expectation.level
        && diagnostic.message.contains(&expectation.message)
        && primary.len() == expectation.positions.len()
        && primary.iter().zip(&expectation.positions).all(|(p, &(line, column))| {
            Path::new(&p.file).file_name().is_some_and(|f| f == file_name) && p.line == line && p.column == column
        })
}

/// Compiles the fixture at `path` as a library into `out_dir` and checks it.
pub fn check(toolchain: &Toolchain, path: &Path, out_dir: &Path) -> Result<(), String> {
    let file_name = path.file_name().and_then(|f| f.to_str()).ok_or("bad fixture name")?;
    let source = std::fs::read_to_string(path).map_err(|e| format!("{file_name}: {e}"))?;
    let expected = expectations(&source).map_err(|e| format!("{file_name}: {e}"))?;
    let mut problems = Vec::new();
    for edition in editions(&source).map_err(|e| format!("{file_name}: {e}"))? {
        let mut command = toolchain.rustc_in(path, out_dir, &edition);
        command.args(["--crate-type=lib", "--emit=metadata"]);
        let output = rustc::run_with_timeout(command, Duration::from_secs(120))?;
        let diagnostics = rustc::diagnostics(&output.stderr).map_err(|e| format!("{file_name}: {e}"))?;
        if let Err(problem) = compare(file_name, &expected, output.status.success(), &diagnostics) {
            problems.push(format!("in the {edition} edition, {problem}"));
        }
    }
    if problems.is_empty() {
        Ok(())
    } else {
        Err(problems.join("\n"))
    }
}

#[cfg(test)]
mod tests {
    use super::*;
    use crate::rustc::Position;

    fn at(file: &str, line: u64, column: u64) -> Position {
        Position { file: file.into(), line, column }
    }

    fn diagnostic(level: &str, message: &str, line: u64, column: u64) -> Diagnostic {
        Diagnostic {
            level: level.into(),
            code: None,
            message: message.into(),
            primary: vec![at("/x/fail_a.rs", line, column)],
            rendered: message.into(),
        }
    }

    #[test]
    fn reads_expectations() {
        let source = "fn f() {}\n  // expect: error 8:18 mismatched types\n// expect: warning 3:9,3:20 unused `x`\n";
        assert_eq!(
            expectations(source).unwrap(),
            vec![
                Expectation { level: "error".into(), positions: vec![(8, 18)], message: "mismatched types".into() },
                Expectation { level: "warning".into(), positions: vec![(3, 9), (3, 20)], message: "unused `x`".into() },
            ]
        );
        let bad_lines = [
            "// expect: note 1:1 x",
            "// expect: error 1 x",
            "// expect: error 1:x x",
            "// expect: error 1:1",
            "// expect: error 1:1, x",
        ];
        for bad in bad_lines {
            assert!(expectations(bad).is_err(), "{bad}");
        }
    }

    #[test]
    fn reads_editions() {
        let cases: [(&str, Result<&[&str], ()>); 6] = [
            ("fn f() {}\n", Ok(&["2021"])),
            ("// editions: 2015 2024\nfn f() {}", Ok(&["2015", "2024"])),
            ("  // editions: 2018\n", Ok(&["2018"])),
            ("// editions:\n", Err(())),
            ("// editions: 2015 2019\n", Err(())),
            ("// editions: 2015\n// editions: 2018\n", Err(())),
        ];
        for (source, expected) in cases {
            let found = editions(source);
            match expected {
                Ok(listed) => assert_eq!(found, Ok(listed.iter().map(|e| e.to_string()).collect()), "{source:?}"),
                Err(()) => assert!(found.is_err(), "{source:?}: {found:?}"),
            }
        }
    }

    #[test]
    fn compares_diagnostics() {
        let expected = expectations("// expect: error 8:18 mismatched types").unwrap();
        let error = diagnostic("error", "mismatched types", 8, 18);
        let summary = Diagnostic { primary: vec![], ..diagnostic("error", "aborting due to 1 previous error", 0, 0) };
        let two_spans = Diagnostic { primary: vec![at("fail_a.rs", 8, 18), at("fail_a.rs", 8, 30)], ..error.clone() };
        // (diagnostics, compilation succeeded, accepted)
        let cases: Vec<(Vec<Diagnostic>, bool, bool)> = vec![
            (vec![error.clone(), summary.clone()], false, true),
            (vec![error.clone()], true, false),
            (vec![diagnostic("error", "mismatched types", 8, 17)], false, false),
            (vec![diagnostic("error", "mismatched types", 9, 18)], false, false),
            (vec![diagnostic("warning", "mismatched types", 8, 18)], false, false),
            (vec![diagnostic("error", "cannot find value", 8, 18)], false, false),
            (vec![error.clone(), diagnostic("warning", "unused", 2, 1)], false, false),
            (vec![error.clone(), error.clone()], false, false),
            (vec![Diagnostic { primary: vec![], ..error.clone() }], false, false),
            (vec![Diagnostic { primary: vec![at("other.rs", 8, 18)], ..error.clone() }], false, false),
            (vec![two_spans.clone()], false, true),
        ];
        for (index, (diagnostics, succeeded, accepted)) in cases.into_iter().enumerate() {
            let result = compare("fail_a.rs", &expected, succeeded, &diagnostics);
            assert_eq!(result.is_ok(), accepted, "case {index}: {result:?}");
        }
    }

    #[test]
    fn compares_every_listed_position() {
        let two_spans = Diagnostic {
            primary: vec![at("fail_a.rs", 8, 18), at("fail_a.rs", 8, 30)],
            ..diagnostic("error", "m", 0, 0)
        };
        // (positions written, accepted)
        let cases = [("8:18,8:30", true), ("8:18,8:31", false), ("8:30,8:18", false), ("8:18,8:30,9:1", false)];
        for (positions, accepted) in cases {
            let expected = expectations(&format!("// expect: error {positions} m")).unwrap();
            let result = compare("fail_a.rs", &expected, false, std::slice::from_ref(&two_spans));
            assert_eq!(result.is_ok(), accepted, "{positions}: {result:?}");
        }
    }

    #[test]
    fn fixture_name_decides_the_outcome() {
        let warning = expectations("// expect: warning 2:5 unused").unwrap();
        let diagnostics =
            vec![Diagnostic { primary: vec![at("warn_a.rs", 2, 5)], ..diagnostic("warning", "unused variable", 2, 5) }];
        assert!(compare("warn_a.rs", &warning, true, &diagnostics).is_ok());
        assert!(compare("warn_a.rs", &warning, false, &diagnostics).is_err());
        assert!(compare("fail_a.rs", &warning, false, &[]).is_err());
        assert!(compare("clean.rs", &[], true, &[]).is_ok());
    }
}
