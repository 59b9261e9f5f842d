//! Parameters under `cfg` and `cfg_attr`: one that the configuration removes is not
//! read by the generated code and records nothing, one that it keeps is recorded as
//! usual, and each costs the expansion the same few tokens however many there are.

use std::path::Path;
use std::process::Command;
use std::time::Duration;

use vexil_e2e::rustc::{diagnostics, run_with_timeout, Toolchain};
use vexil_span_dump::dump_spans;

const PROGRAM: &str = "programs/cfg_parameters.rs";

/// Builds the program with `flags`, warnings denied, and gives what it prints.
fn run_with(flags: &[&str], out_name: &str) -> String {
    let toolchain = Toolchain::locate().unwrap();
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join(out_name);
    std::fs::create_dir_all(&dir).unwrap();
    let mut command = toolchain.rustc(&Path::new(env!("CARGO_MANIFEST_DIR")).join(PROGRAM), &dir);
    command.args(["--crate-type=bin", "--crate-name=cfg_parameters", "-D", "warnings"]);
    for flag in flags {
        command.args(["--cfg", flag]);
    }
    let compiled = run_with_timeout(command, Duration::from_secs(120)).unwrap();
    let found = diagnostics(&compiled.stderr).unwrap();
    let rendered: Vec<String> = found.iter().filter(|d| !d.is_summary()).map(|d| d.rendered.clone()).collect();
    let problems = if rendered.is_empty() { compiled.stderr.clone() } else { rendered.concat() };
    assert!(
        compiled.status.success() && rendered.is_empty(),
        "rustc --cfg {flags:?} ({}):\n{problems}",
        compiled.status
    );

    let binary = dir.join(format!("cfg_parameters{}", std::env::consts::EXE_SUFFIX));
    let ran = run_with_timeout(Command::new(binary), Duration::from_secs(30)).unwrap();
    assert!(ran.status.success(), "{flags:?}: {}", ran.stderr);
    ran.stdout
}

#[test]
fn parameters_are_recorded_as_the_configuration_leaves_them() {
    // (flags, output directory, the spans the program prints)
    let cases: [(&[&str], &str, &str); 4] = [
        (
            &[],
            "none",
            "plain a=<none> b=\"b\" always=3\n\
             attr_forms gone_when_on=[1] needs_other=4 lint_only=5 lint=6\n\
             shapes left=<none> right=<none> conn=<none> tail=4\n\
             fields_of_pattern x=<none> y=2\n\
             named replaced=7 seen=3\n\
             asynchronous a=<none> b=2\n\
             method key=\"k\" id=<none>\n\
             from_macro passed=<none> other=2\n",
        ),
        (
            &["on"],
            "on",
            "plain a=1 b=<none> always=3\n\
             attr_forms gone_when_on=<none> needs_other=<none> lint_only=5 lint=6\n\
             shapes left=1 right=2 conn=<none> tail=4\n\
             fields_of_pattern x=1 y=2\n\
             named replaced=7 seen=3\n\
             asynchronous a=1 b=2\n\
             method key=<none> id=9\n\
             from_macro passed=1 other=2\n",
        ),
        (
            &["on", "other"],
            "on_other",
            "plain a=1 b=<none> always=3\n\
             attr_forms gone_when_on=<none> needs_other=4 lint_only=5 lint=6\n\
             shapes left=1 right=2 conn=Conn(3) tail=4\n\
             fields_of_pattern x=1 y=2\n\
             named replaced=7 seen=3\n\
             asynchronous a=1 b=2\n\
             method key=<none> id=9\n\
             from_macro passed=1 other=2\n",
        ),
        (
            &["other"],
            "other",
            "plain a=<none> b=\"b\" always=3\n\
             attr_forms gone_when_on=[1] needs_other=4 lint_only=5 lint=6\n\
             shapes left=<none> right=<none> conn=Conn(3) tail=4\n\
             fields_of_pattern x=<none> y=2\n\
             named replaced=7 seen=3\n\
             asynchronous a=<none> b=2\n\
             method key=\"k\" id=<none>\n\
             from_macro passed=<none> other=2\n",
        ),
    ];
    for (flags, out_name, expected) in cases {
        assert_eq!(run_with(flags, out_name), expected, "--cfg {flags:?}");
    }
}

// The same function with 10, 20 and 40 parameters, each removed or kept by its own
// attribute; `dump_spans` lists the tokens rustc receives from the plug-in.
macro_rules! under_cfg {
    ($name:ident: $($param:ident)*) => {
        #[vexil_attributes::instrument]
        #[dump_spans]
        fn $name($(#[cfg(any())] $param: u8,)*) {}
    };
}
under_cfg!(removed_10: a0 a1 a2 a3 a4 a5 a6 a7 a8 a9);
under_cfg!(removed_20: a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 b0 b1 b2 b3 b4 b5 b6 b7 b8 b9);
under_cfg!(removed_40: a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 b0 b1 b2 b3 b4 b5 b6 b7 b8 b9
    c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 d0 d1 d2 d3 d4 d5 d6 d7 d8 d9);

macro_rules! kept {
    ($name:ident: $($param:ident)*) => {
        #[vexil_attributes::instrument]
        #[dump_spans]
        fn $name($(#[cfg_attr(all(), cfg(all()))] $param: u8,)*) {}
    };
}
kept!(kept_10: a0 a1 a2 a3 a4 a5 a6 a7 a8 a9);
kept!(kept_20: a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 b0 b1 b2 b3 b4 b5 b6 b7 b8 b9);
kept!(kept_40: a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 b0 b1 b2 b3 b4 b5 b6 b7 b8 b9
    c0 c1 c2 c3 c4 c5 c6 c7 c8 c9 d0 d1 d2 d3 d4 d5 d6 d7 d8 d9);

#[test]
fn expansion_grows_linearly_with_configured_parameters() {
    // (listings for 10, 20 and 40 parameters)
    let cases = [("removed", [REMOVED_10, REMOVED_20, REMOVED_40]), ("kept", [KEPT_10, KEPT_20, KEPT_40])];
    for (what, listings) in cases {
        let [ten, twenty, forty] = listings.map(|listing| listing.lines().count());
        let per_parameter = (twenty - ten) / 10;
        assert_eq!(twenty - ten, 10 * per_parameter, "{what}: {ten}, {twenty}, {forty} tokens");
        assert_eq!(forty - twenty, 20 * per_parameter, "{what}: {ten}, {twenty}, {forty} tokens");
        // The parameter as written, two statements and its field.
        assert!(per_parameter < 80, "{what}: {per_parameter} tokens a parameter");
    }
}
