//! Runs the real compiler on a source file with the built plug-in, and reads its
//! diagnostics.

use std::io::Read;
use std::path::{Path, PathBuf};
use std::process::{Child, Command, ExitStatus, Stdio};
use std::thread;
use std::time::{Duration, Instant};

use serde_json::Value;

/// The compiler that built this crate (recorded by build.rs), so that the plug-in's
/// ABI matches.
pub const RUSTC: &str = env!("VEXIL_E2E_RUSTC");

/// The built crates a test program is compiled against.
pub struct Toolchain {
    pub deps_dir: PathBuf,
    pub plugin: PathBuf,
    pub framework: PathBuf,
}

impl Toolchain {
    /// Finds the plug-in and the framework among the artifacts of the build that
    /// produced the running test binary (its own `deps` directory).
    pub fn locate() -> Result<Toolchain, String> {
        let exe = std::env::current_exe().map_err(|e| format!("cannot find the test binary: {e}"))?;
        let deps_dir = exe.parent().ok_or("test binary has no directory")?.to_path_buf();
        let plugin = newest_plugin(&deps_dir)?;
        let framework = newest(&deps_dir, "libvexil-", ".rlib")?;
        Ok(Toolchain { deps_dir, plugin, framework })
    }

    /// A compiler command with the plug-in and the framework available under their
    /// crate names, diagnostics as JSON, output into `out_dir`, in the 2021 edition.
    pub fn rustc(&self, source: &Path, out_dir: &Path) -> Command {
        self.rustc_in(source, out_dir, "2021")
    }

    /// Compiles `source` into the binary `name` in `out_dir` (within `compile_timeout`)
    /// and runs it (within 30 s). Panics with rustc's diagnostics when it does not
    /// compile, and with the program's standard error when it fails; gives what it printed.
    pub fn build_and_run(&self, source: &Path, out_dir: &Path, name: &str, compile_timeout: Duration) -> String {
        let mut command = self.rustc(source, out_dir);
        command.args(["--crate-type=bin", &format!("--crate-name={name}")]);
        let compiled = run_with_timeout(command, compile_timeout).unwrap();
        if !compiled.status.success() {
            let rendered: Vec<String> = match diagnostics(&compiled.stderr) {
                Ok(found) => found.into_iter().map(|d| d.rendered).collect(),
                Err(_) => vec![compiled.stderr.clone()],
            };
            panic!("rustc failed ({}):\n{}", compiled.status, rendered.concat());
        }
        let binary = out_dir.join(format!("{name}{}", std::env::consts::EXE_SUFFIX));
        let ran = run_with_timeout(Command::new(binary), Duration::from_secs(30)).unwrap();
        assert!(ran.status.success(), "{}", ran.stderr);
        ran.stdout
    }

    /// The same in `edition` ("2015", "2018", "2021" or "2024").
    pub fn rustc_in(&self, source: &Path, out_dir: &Path, edition: &str) -> Command {
        let mut command = Command::new(RUSTC);
        command
            .arg(format!("--edition={edition}"))
            .arg("--error-format=json")
            .arg("-L")
            .arg(format!("dependency={}", self.deps_dir.display()))
            .arg("--extern")
            .arg(format!("vexil_attributes={}", self.plugin.display()))
            .arg("--extern")
            .arg(format!("vexil={}", self.framework.display()))
            .arg("--out-dir")
            .arg(out_dir)
            .arg(source);
        command
    }
}

/// The most recently built plug-in in the `deps` directory `dir`.
pub fn newest_plugin(dir: &Path) -> Result<PathBuf, String> {
    let prefix = format!("{}vexil_attributes-", std::env::consts::DLL_PREFIX);
    newest(dir, &prefix, std::env::consts::DLL_SUFFIX)
}

/// The most recently built file of `dir` named `prefix*suffix`: a crate rebuilt by
/// this test run is newer than stale copies with other hashes.
fn newest(dir: &Path, prefix: &str, suffix: &str) -> Result<PathBuf, String> {
    let entries = std::fs::read_dir(dir).map_err(|e| format!("cannot read {}: {e}", dir.display()))?;
    let mut best: Option<(std::time::SystemTime, PathBuf)> = None;
    for entry in entries.flatten() {
        let name = entry.file_name().to_string_lossy().into_owned();
        if !name.starts_with(prefix) || !name.ends_with(suffix) {
            continue;
        }
        let modified = entry.metadata().and_then(|m| m.modified()).map_err(|e| e.to_string())?;
        if best.as_ref().is_none_or(|(time, _)| modified > *time) {
            best = Some((modified, entry.path()));
        }
    }
    best.map(|(_, path)| path)
        .ok_or_else(|| format!("no {prefix}*{suffix} in {}; is it a dependency of this crate?", dir.display()))
}

/// What a finished process printed.
pub struct Output {
    pub status: ExitStatus,
    pub stdout: String,
    pub stderr: String,
}

/// Runs `command` to its end, killing it after `timeout`.
pub fn run_with_timeout(mut command: Command, timeout: Duration) -> Result<Output, String> {
    let mut child = command
        .stdin(Stdio::null())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .map_err(|e| format!("cannot run {command:?}: {e}"))?;
    // Drain both pipes while waiting, so that a full pipe cannot stall the child.
    let stdout = drain(child.stdout.take());
    let stderr = drain(child.stderr.take());
    let status = wait(&mut child, timeout);
    let stdout = stdout.join().unwrap_or_default();
    let stderr = stderr.join().unwrap_or_default();
    match status {
        Some(status) => Ok(Output { status, stdout, stderr }),
        None => Err(format!("{command:?} did not finish within {timeout:?}")),
    }
}

fn drain(pipe: Option<impl Read + Send + 'static>) -> thread::JoinHandle<String> {
    thread::spawn(move || {
        let mut bytes = Vec::new();
        if let Some(mut pipe) = pipe {
            let _ = pipe.read_to_end(&mut bytes);
        }
        String::from_utf8_lossy(&bytes).into_owned()
    })
}

fn wait(child: &mut Child, timeout: Duration) -> Option<ExitStatus> {
    let deadline = Instant::now() + timeout;
    loop {
        match child.try_wait() {
            Ok(Some(status)) => return Some(status),
            Ok(None) if Instant::now() < deadline => thread::sleep(Duration::from_millis(20)),
            _ => {
                let _ = child.kill();
                let _ = child.wait();
                return None;
            }
        }
    }
}

/// A position in a source file, 1-based, columns counted in characters.
#[derive(Debug, Clone, PartialEq)]
pub struct Position {
    pub file: String,
    pub line: u64,
    pub column: u64,
}

/// One diagnostic of the compiler.
#[derive(Debug, Clone)]
pub struct Diagnostic {
    pub level: String,
    /// The lint or error code (`clippy::used_underscore_binding`, `E0425`), when it has one.
    pub code: Option<String>,
    pub message: String,
    /// Where its primary spans start, in order.
    pub primary: Vec<Position>,
    pub rendered: String,
}

impl Diagnostic {
    /// The closing summaries ("aborting due to ...", "N warnings emitted").
    pub fn is_summary(&self) -> bool {
        self.primary.is_empty()
            && (self.message.starts_with("aborting due to")
                || self.message.ends_with("warning emitted")
                || self.message.ends_with("warnings emitted"))
    }
}

/// The diagnostics in the compiler's JSON output (one object a line; other lines
/// are not diagnostics and are skipped).
pub fn diagnostics(stderr: &str) -> Result<Vec<Diagnostic>, String> {
    let mut found = Vec::new();
    for line in stderr.lines().filter(|l| l.starts_with('{')) {
        let json: Value = serde_json::from_str(line).map_err(|e| format!("bad diagnostic JSON ({e}): {line}"))?;
        if json["$message_type"].as_str() != Some("diagnostic") {
            continue;
        }
        let text = |key: &str| json[key].as_str().unwrap_or_default().to_string();
        let primary = json["spans"]
            .as_array()
            .map(Vec::as_slice)
            .unwrap_or_default()
            .iter()
            .filter(|span| span["is_primary"].as_bool() == Some(true))
            .map(|span| Position {
                file: span["file_name"].as_str().unwrap_or_default().to_string(),
                line: span["line_start"].as_u64().unwrap_or_default(),
                column: span["column_start"].as_u64().unwrap_or_default(),
            })
            .collect();
        let code = json["code"]["code"].as_str().map(str::to_string);
        found.push(Diagnostic {
            level: text("level"),
            code,
            message: text("message"),
            primary,
            rendered: text("rendered"),
        });
    }
    Ok(found)
}
