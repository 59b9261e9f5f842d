//! Every program in `fixtures/` compiled with the plug-in gives exactly the
//! diagnostics it lists (see `vexil_e2e::fixtures` for the format).

use std::path::{Path, PathBuf};

use vexil_e2e::fixtures;
use std::time::Duration;

use vexil_e2e::rustc::{diagnostics, run_with_timeout, Diagnostic, Toolchain};

#[test]
fn fixtures_give_their_diagnostics() {
    let toolchain = Toolchain::locate().unwrap();
    let dir = Path::new(env!("CARGO_MANIFEST_DIR")).join("fixtures");
    let mut paths: Vec<PathBuf> = std::fs::read_dir(&dir)
        .unwrap()
        .map(|entry| entry.unwrap().path())
        .filter(|path| path.extension().is_some_and(|e| e == "rs"))
        .collect();
    paths.sort();
    assert!(paths.iter().any(|p| p.ends_with("fail_type_error.rs")), "fixtures missing from {}", dir.display());

    let out_dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("fixtures");
    std::fs::create_dir_all(&out_dir).unwrap();
    let failures: Vec<String> =
        paths.iter().filter_map(|path| fixtures::check(&toolchain, path, &out_dir).err()).collect();
    assert!(failures.is_empty(), "{} of {} fixtures failed:\n{}", failures.len(), paths.len(), failures.join("\n"));
}

/// `ret` on a function returning a closure: the closure keeps the parameter types the
/// signature gives it, and the one error says that the value cannot be recorded (the
/// framework's message; rustc shows it at the attribute).
#[test]
fn a_returned_closure_cannot_be_recorded() {
    let toolchain = Toolchain::locate().unwrap();
    let out_dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("returned-closure");
    std::fs::create_dir_all(&out_dir).unwrap();
    let source = out_dir.join("adder.rs");
    std::fs::write(
        &source,
        "#[vexil_attributes::instrument(ret)]\npub fn adder() -> impl Fn(u8) -> u8 {\n    |x| x + 1\n}\n",
    )
    .unwrap();
    let mut command = toolchain.rustc(&source, &out_dir);
    command.args(["--crate-type=lib", "--emit=metadata"]);
    let output = run_with_timeout(command, Duration::from_secs(120)).unwrap();
    let errors: Vec<Diagnostic> =
        diagnostics(&output.stderr).unwrap().into_iter().filter(|d| d.level == "error" && !d.is_summary()).collect();
    let messages: Vec<&str> = errors.iter().map(|d| d.message.as_str()).collect();
    assert_eq!(errors.len(), 1, "{messages:#?}");
    assert!(messages[0].starts_with("the return value cannot be recorded: `{closure@"), "{messages:#?}");
    assert!(errors[0].rendered.contains("adder.rs:1:1"), "{}", errors[0].rendered);
}
