//! A body nested as deep as the compiler's own parser allows goes through the
//! plug-in without crashing or hanging the compiler, and runs.

use std::path::Path;
use std::time::Duration;

use vexil_e2e::rustc::{diagnostics, run_with_timeout, Toolchain};

/// About the compiler's own limit: its parser overflows its stack not far beyond.
const DEPTH: usize = 1000;

#[test]
fn deeply_nested_body_compiles_and_runs() {
    let toolchain = Toolchain::locate().unwrap();
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("deep_nesting");
    std::fs::create_dir_all(&dir).unwrap();
    let source = dir.join("deep.rs");
    let expression = format!("{}depth + 1{}", "(".repeat(DEPTH), ")".repeat(DEPTH));
    let program = format!(
        "#![allow(unused_parens)]\n\
         #[vexil_attributes::instrument]\n\
         fn nested(depth: usize) -> usize {{ {expression} }}\n\
         fn main() {{ println!(\"{{}}\", nested({DEPTH})); }}\n"
    );
    std::fs::write(&source, program).unwrap();

    let mut command = toolchain.rustc(&source, &dir);
    command.args(["--crate-type=bin", "--crate-name=deep"]);
    let compiled = run_with_timeout(command, Duration::from_secs(120)).unwrap();
    if !compiled.status.success() {
        let rendered: Vec<String> = match diagnostics(&compiled.stderr) {
            Ok(found) => found.into_iter().map(|d| d.rendered).collect(),
            Err(_) => vec![compiled.stderr.clone()],
        };
        panic!("rustc failed ({}):\n{}", compiled.status, rendered.concat());
    }

    let binary = dir.join(format!("deep{}", std::env::consts::EXE_SUFFIX));
    let ran = run_with_timeout(std::process::Command::new(binary), Duration::from_secs(30)).unwrap();
    assert!(ran.status.success(), "{}", ran.stderr);
    assert_eq!(ran.stdout.trim(), (DEPTH + 1).to_string());
}
