//! The crate `tests/lint` carries `#[instrument]` in every shape; built with the
//! plug-in it gives no warning under `-D warnings`, neither from rustc nor from
//! clippy's default lints.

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

#[test]
fn passes_clippy_with_warnings_denied() {
    // clippy-driver takes rustc's arguments; it must come with the rustc that built
    // the plug-in.
    let beside_rustc = Path::new(RUSTC).with_file_name(format!("clippy-driver{}", std::env::consts::EXE_SUFFIX));
    let driver = if beside_rustc.is_file() { beside_rustc } else { PathBuf::from("clippy-driver") };
    if let Err(problems) = compile_with(&driver, "lint_clippy") {
        panic!(
            "clippy-driver -D warnings on tests/lint (is clippy installed? `rustup component add clippy`):\n{problems}"
        );
    }
}
