//! The demo prints the same tree on every run, durations aside.

use std::process::Command;

// Replaces the two durations of each closing line with `<t>`.
fn mask_durations(text: &str) -> String {
    let mut masked = String::new();
    for line in text.lines() {
        match line.find(" closed after ") {
            Some(at) => {
                masked.push_str(&line[..at]);
                masked.push_str(" closed after <t> (busy <t>)");
            }
            None => masked.push_str(line),
        }
        masked.push('\n');
    }
    masked
}

// The demo's standard output and standard error.
fn run_demo_with(level: Option<&str>, args: &[&str]) -> (String, String) {
    let mut command = Command::new(env!("CARGO_BIN_EXE_vexil-demo"));
    command.args(args);
    match level {
        Some(level) => command.env("VEXIL_LEVEL", level),
        None => command.env_remove("VEXIL_LEVEL"),
    };
    let output = command.output().expect("the demo runs");
    let stderr = String::from_utf8(output.stderr).expect("utf-8 errors");
    assert!(output.status.success(), "demo failed: {stderr}");
    (String::from_utf8(output.stdout).expect("utf-8 output"), stderr)
}

// The console's tree, on standard error; the demo writes nothing else.
fn run_demo(level: Option<&str>) -> String {
    let (stdout, stderr) = run_demo_with(level, &[]);
    assert_eq!(stdout, "", "VEXIL_LEVEL={level:?}");
    stderr
}

const INFO_TREE: &str = "\
┌ INFO  vexil_demo: run
│ ┌ INFO  vexil_demo: word_count{text=\"the quick brown fox\"}
│ │ • INFO  vexil_demo: return=4
│ └ word_count closed after <t> (busy <t>)
│ ┌ INFO  vexil_demo: parse_port{text=\"8080\"}
│ └ parse_port closed after <t> (busy <t>)
│ ┌ INFO  vexil_demo: parse_port{text=\"80 80\"}
│ │ • ERROR vexil_demo: error=invalid digit found in string
│ └ parse_port closed after <t> (busy <t>)
│ ┌ INFO  vexil_demo: load_profile{user_id=42}
│ │ • INFO  vexil_demo: return=Profile { user_id: 42, name: \"user-42\" }
│ └ load_profile closed after <t> (busy <t>)
│ ┌ INFO  vexil_demo: lookup{key=\"bob\" cache=\"sessions\" size=2}
│ └ lookup closed after <t> (busy <t>)
│ ┌ INFO  vexil_demo: lookup{key=\"carol\" cache=\"sessions\" size=2}
│ └ lookup closed after <t> (busy <t>)
│ • INFO  vexil_demo: words=4 ports=[Ok(8080), Err(ParseIntError { kind: InvalidDigit })] name=user-42 hits=[Some(5), None]
└ run closed after <t> (busy <t>)
";

#[test]
fn the_demo_prints_its_tree() {
    let debug_tree = INFO_TREE.replace(
        "│ │ • INFO  vexil_demo: return=Profile",
        "│ │ ┌ DEBUG vexil_demo: read_record{user_id=42}\n│ │ └ read_record closed after <t> (busy <t>)\n│ │ • INFO  vexil_demo: return=Profile",
    );
    let cases = [
        (None, INFO_TREE.to_string()),
        (Some("info"), INFO_TREE.to_string()),
        (Some("debug"), debug_tree.clone()),
        // Only the error event is left, outside any span.
        (Some("error"), "• ERROR vexil_demo: error=invalid digit found in string\n".to_string()),
        (Some("off"), String::new()),
        // Empty is the default, without a word.
        (Some(""), INFO_TREE.to_string()),
        // Directives by target: the demo's own at debug, the rest off.
        (Some("vexil_demo=debug"), debug_tree.clone()),
        (Some("vexil=trace"), String::new()),
    ];
    for (level, want) in cases {
        assert_eq!(mask_durations(&run_demo(level)), want, "VEXIL_LEVEL={level:?}");
    }
}

#[test]
fn a_bad_directive_is_named_once_and_the_others_apply() {
    let (stdout, stderr) = run_demo_with(Some("error,vexil_demo=loud"), &[]);
    assert_eq!(
        stderr,
        "vexil: VEXIL_LEVEL: ignoring `vexil_demo=loud`: unknown level `loud`, expected one of `trace`, `debug`, `info`, `warn`, `error` or `off`\n\
         • ERROR vexil_demo: error=invalid digit found in string\n"
    );
    assert_eq!(stdout, "");
}
