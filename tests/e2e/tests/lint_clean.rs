//! The crate `tests/lint` carries `#[instrument]` in every shape; built with the
//! plug-in it gives no warning under `-D warnings`, neither from rustc nor from
//! clippy's default lints. Its parameters of every kind of name add no lint of
//! clippy's pedantic and restriction groups either.

use std::collections::BTreeMap;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::time::Duration;

use vexil_e2e::rustc::{diagnostics, run_with_timeout, Toolchain, RUSTC};

fn lint_crate() -> PathBuf {
    Path::new(env!("CARGO_MANIFEST_DIR")).join("../lint/src/lib.rs")
}

/// The newest `lib<name>-*.<suffix>` among the built dependencies.
fn built(deps_dir: &Path, name: &str, suffix: &str) -> PathBuf {
    let prefix = format!("lib{name}-");
    std::fs::read_dir(deps_dir)
        .unwrap()
        .flatten()
        .filter(|entry| {
            let file = entry.file_name().to_string_lossy().into_owned();
            file.starts_with(&prefix) && file.ends_with(suffix)
        })
        .max_by_key(|entry| entry.metadata().and_then(|m| m.modified()).unwrap())
        .unwrap_or_else(|| panic!("no {prefix}*{suffix} in {}", deps_dir.display()))
        .path()
}

/// Compiles the lint crate with `compiler` in place of rustc, warnings denied; gives
/// every diagnostic rendered.
fn compile_with(compiler: &Path, out_name: &str) -> Result<(), String> {
    let toolchain = Toolchain::locate().unwrap();
    let out_dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join(out_name);
    std::fs::create_dir_all(&out_dir).unwrap();
    let async_trait = built(&toolchain.deps_dir, "async_trait", std::env::consts::DLL_SUFFIX);

    let from_harness = toolchain.rustc(&lint_crate(), &out_dir);
    let mut command = Command::new(compiler);
    command.args(from_harness.get_args());
    command
        .args(["--crate-type=lib", "--crate-name=vexil_lint", "--emit=metadata", "-D", "warnings"])
        .arg("--extern")
        .arg(format!("async_trait={}", async_trait.display()));
    let output = run_with_timeout(command, Duration::from_secs(180))?;
    let found = diagnostics(&output.stderr)?;
    let rendered: Vec<String> = found.iter().filter(|d| !d.is_summary()).map(|d| d.rendered.clone()).collect();
    if output.status.success() && rendered.is_empty() {
        Ok(())
    } else if rendered.is_empty() {
        Err(format!("{} failed ({}):\n{}", compiler.display(), output.status, output.stderr))
    } else {
        Err(rendered.concat())
    }
}

#[test]
fn builds_with_warnings_denied() {
    if let Err(problems) = compile_with(Path::new(RUSTC), "lint_rustc") {
        panic!("rustc -D warnings on tests/lint:\n{problems}");
    }
}

/// clippy-driver takes rustc's arguments; it must come with the rustc that built the
/// plug-in.
fn clippy_driver() -> PathBuf {
    let beside_rustc = Path::new(RUSTC).with_file_name(format!("clippy-driver{}", std::env::consts::EXE_SUFFIX));
    if beside_rustc.is_file() {
        beside_rustc
    } else {
        PathBuf::from("clippy-driver")
    }
}

#[test]
fn passes_clippy_with_warnings_denied() {
    let driver = clippy_driver();
    if let Err(problems) = compile_with(&driver, "lint_clippy") {
        panic!(
            "clippy-driver -D warnings on tests/lint (is clippy installed? `rustup component add clippy`):\n{problems}"
        );
    }
}

/// Every lint diagnostic of clippy's pedantic and restriction groups (and rustc's own)
/// on `source`, compiled as a library of its own.
fn pedantic_and_restriction_lints(source: &Path, out_name: &str) -> Vec<vexil_e2e::rustc::Diagnostic> {
    let toolchain = Toolchain::locate().unwrap();
    let out_dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join(out_name);
    std::fs::create_dir_all(&out_dir).unwrap();
    let async_trait = built(&toolchain.deps_dir, "async_trait", std::env::consts::DLL_SUFFIX);
    let mut command = Command::new(clippy_driver());
    command.args(toolchain.rustc(source, &out_dir).get_args());
    command
        .args(["--crate-type=lib", "--crate-name=vexil_lint_names", "--emit=metadata"])
        .args(["-W", "clippy::pedantic", "-W", "clippy::restriction", "-A", "clippy::blanket_clippy_restriction_lints"])
        .arg("--extern")
        .arg(format!("async_trait={}", async_trait.display()));
    let output = run_with_timeout(command, Duration::from_secs(180)).unwrap();
    let found = diagnostics(&output.stderr).unwrap();
    assert!(output.status.success(), "{} failed ({}):\n{}", source.display(), output.status, output.stderr);
    found.into_iter().filter(|d| d.code.is_some()).collect()
}

#[test]
fn adds_no_pedantic_or_restriction_lint_for_any_parameter_name() {
    // The same file without its attributes has the lints of its own code. Counted by
    // lint, not by place: the generated body may take over one of the function's own
    // (`implicit_return` moves to the attribute), but may not add one.
    let names = Path::new(env!("CARGO_MANIFEST_DIR")).join("../lint/src/names.rs");
    let source = std::fs::read_to_string(&names).unwrap();
    let mut attributes = 0;
    let plain: String = source
        .lines()
        .map(|line| {
            if line.trim_start().starts_with("#[instrument") {
                attributes += 1;
                "\n".to_string()
            } else {
                format!("{line}\n")
            }
        })
        .collect();
    assert!(attributes >= 10, "{attributes} `#[instrument]` lines in {}", names.display());
    let plain_path = Path::new(env!("CARGO_TARGET_TMPDIR")).join("names_plain.rs");
    std::fs::write(&plain_path, plain).unwrap();

    let count = |found: &[vexil_e2e::rustc::Diagnostic]| {
        let mut counts = BTreeMap::<String, usize>::new();
        for d in found {
            *counts.entry(d.code.clone().unwrap()).or_default() += 1;
        }
        counts
    };
    let instrumented = pedantic_and_restriction_lints(&names, "lint_names");
    let plain = count(&pedantic_and_restriction_lints(&plain_path, "lint_names_plain"));
    let added: Vec<String> = count(&instrumented)
        .into_iter()
        .filter(|(code, n)| *n > plain.get(code).copied().unwrap_or(0))
        .flat_map(|(code, n)| {
            let plain_count = plain.get(&code).copied().unwrap_or(0);
            let header = format!("`{code}`: {n} instrumented, {plain_count} plain\n");
            std::iter::once(header).chain(
                instrumented
                    .iter()
                    .filter(move |d| d.code.as_deref() == Some(code.as_str()))
                    .map(|d| d.rendered.clone()),
            )
        })
        .collect();
    assert!(added.is_empty(), "lints that the generated code adds to tests/lint/src/names.rs:\n{}", added.concat());
}
