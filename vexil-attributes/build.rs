//! Compiles the C++ engine (`engine/`, sources listed in `engine/sources.txt`) with the
//! `cc` crate and links it, with the C++ standard library, into the plug-in.
//!
//! The engine is compiled as a few unity translation units generated in OUT_DIR: each
//! includes a run of the listed sources, so the standard headers that every source
//! uses are parsed a few times instead of once per source. `cc` takes the compiler
//! and its flags from `CXX`/`CXXFLAGS` (and their per-target forms), archives the
//! objects and prints the link lines. The script runs the units' compilers itself,
//! side by side within cargo's jobs (`build/tokens.rs`): `cc`'s own parallel mode
//! would bring two more crates (`jobserver`, `libc`) to compile, one after the other,
//! before the engine can start.
//!
//! Compiler caches (`CXX="ccache g++"`, sccache): the compilers run in OUT_DIR on
//! relative names, the engine reached through a link `OUT_DIR/engine`, and with
//! debug information OUT_DIR is kept out of the preprocessed output and the object,
//! so a unit's command line and input are the same wherever the checkout and the
//! target directory are, and a cache filled by one build serves the others. The
//! compiler is probed first, before anything is printed, so that a missing one is
//! the first line the user reads.
//!
//! Optimisation: `VEXIL_ENGINE_OPT_LEVEL` (0, 1, 2, 3, s, z or g) wins; otherwise a
//! non-zero opt-level that cargo gives the plug-in (a `build-override` or a
//! per-package profile) is followed; otherwise, at cargo's default 0, the engine is
//! built at `-Og` without a few of its costliest passes (`GCC_LEAN_FLAGS`), which
//! costs GCC little more to compile than `-O0` (10 to 15%) and makes the engine's own
//! work 2.8 times cheaper than `-O0` (on a crate of 1,000 instrumented functions); with
//! Clang, at `-O0`.

#[path = "build/compiler_family.rs"]
mod compiler_family;
#[path = "build/opt_level.rs"]
mod opt_level;
#[path = "build/tokens.rs"]
mod tokens;
#[path = "build/units.rs"]
mod units;

use std::borrow::Cow;
use std::env;
use std::fs;
use std::io;
use std::path::{Path, PathBuf};
use std::process::{exit, Command, Output};
use std::sync::atomic::{AtomicBool, Ordering};
use std::thread;

use tokens::Tokens;

/// The number of unity translation units, the most the engine is split into. Each
/// unit parses the standard headers once (about a second); more units than cargo's
/// jobs only add that cost.
const MAX_UNITS: usize = 4;

fn main() {
    let manifest_dir = env_path("CARGO_MANIFEST_DIR");
    let out_dir = env_path("OUT_DIR");
    let engine = manifest_dir.join("engine");
    // The engine as the compiles name it: a link in OUT_DIR, so that the command lines
    // and the preprocessed input are the same wherever the checkout and the target
    // directory are, and compiler caches hit across them.
    let engine_name = engine_link(&out_dir, &engine);

    let mut build = cc::Build::new();
    // NDEBUG: the engine's asserts are checks for its developers (the CMake test
    // builds keep them); in the plug-in a failed one would abort rustc, and they cost
    // every clean build about 2% of the engine's compile. No cargo metadata until the
    // compiler has been probed: a missing compiler is then the only thing printed.
    build.cpp(true).include(&engine_name).warnings(false).define("NDEBUG", None).cargo_metadata(false);
    let compiler = build.get_compiler();
    let std_flag = if compiler.is_like_msvc() { "/std:c++20" } else { "-std=c++20" };
    build.flag(std_flag);
    if !compiler.is_like_msvc() && !matches!(env_text("DEBUG").as_deref(), None | Some("false")) {
        // With debug information GCC writes the compiles' directory (OUT_DIR) into
        // the preprocessed output, which sccache hashes, unless told not to.
        if !compiler.is_like_clang() {
            build.flag("-fno-working-directory");
        }
        // And into the object: written as `.`, it leaves ccache's key too. sccache
        // hashes the command line as it is, where OUT_DIR would then be.
        if !hashes_command_line(&compiler) {
            build.flag(&format!("-fdebug-prefix-map={}=.", out_dir.display()));
        }
    }
    if let Err(message) = probe(&build.get_compiler(), &out_dir) {
        fail(&message);
    }

    let sources = match read_sources(&engine) {
        Ok(sources) => sources,
        Err(message) => fail(&message),
    };
    watch();

    if let Err(message) = compiler_family::apply_opt_level(&mut build, &compiler) {
        fail(&message);
    }
    if compiler.is_like_msvc() {
        build.flag("/utf-8");
    } else {
        // The assembler reads the compiler's output as it is written, rather than from
        // a file once the compile has ended: measured, 3% off each unit's wall time.
        build.flag("-pipe");
    }

    let tokens = Tokens::from_env();
    let count = unit_count(sources.len(), tokens.has_jobserver());
    let units = match write_units(&engine, &engine_name, &sources, &out_dir, count) {
        Ok(units) => units,
        Err(err) => fail(&format!("cannot write the engine's translation units into {}: {err}", out_dir.display())),
    };
    let objects = match compile_units(&build.get_compiler(), &out_dir, &units, &tokens) {
        Ok(objects) => objects,
        Err(failure) => {
            eprint!("{}", failure.diagnostics);
            fail(&failure.message);
        }
    };
    for object in &objects {
        build.object(out_dir.join(object));
    }
    // cc archives the objects and prints the link lines for the archive and the C++
    // standard library.
    build.cargo_metadata(true);
    if let Err(err) = build.try_compile("vexil_engine") {
        fail(&format!("failed to archive the C++ engine: {err}"));
    }
}

/// Whether the compiler runs under a cache that hashes its command line as it is
/// (sccache, cachepot), where an absolute path would make every directory a miss.
fn hashes_command_line(compiler: &cc::Tool) -> bool {
    let command = compiler.to_command();
    let stem = match Path::new(command.get_program()).file_stem() {
        Some(stem) => stem.to_string_lossy().into_owned(),
        None => String::new(),
    };
    stem == "sccache" || stem == "cachepot"
}

/// Links `OUT_DIR/engine` to the engine's directory and returns `engine`, the name
/// the compiles (run in OUT_DIR) use for it; where no link can be made, the
/// directory's own path.
fn engine_link(out_dir: &Path, engine: &Path) -> PathBuf {
    let link = out_dir.join("engine");
    if matches!(fs::read_link(&link), Ok(target) if target == engine) {
        return PathBuf::from("engine");
    }
    // A link to an older place of the package, or a leftover file: replaced.
    let _ = fs::remove_file(&link);
    #[cfg(unix)]
    let linked = std::os::unix::fs::symlink(engine, &link);
    #[cfg(windows)]
    let linked = std::os::windows::fs::symlink_dir(engine, &link);
    #[cfg(not(any(unix, windows)))]
    let linked: io::Result<()> = Err(io::ErrorKind::Unsupported.into());
    match linked {
        Ok(()) => PathBuf::from("engine"),
        Err(_) => engine.to_path_buf(),
    }
}

/// The path an environment variable of cargo's names (empty if unset). Matches here
/// and elsewhere rather than `unwrap_or_default`: each of its instances is code to
/// compile.
fn env_path(name: &str) -> PathBuf {
    match env::var_os(name) {
        Some(path) => PathBuf::from(path),
        None => PathBuf::new(),
    }
}

/// Why the engine did not compile: what to print on stderr (which cargo shows), the
/// failed units' diagnostics, and one line saying which units failed.
struct Failure {
    diagnostics: String,
    message: String,
}

/// Compiles the units (named relative to `out_dir`, where the compilers run) side by
/// side, as many at a time as there are tokens, and returns their objects (also
/// relative to it). Once a unit fails, no further unit starts. The compilers'
/// output is kept and handled in unit order once all have ended: a successful unit's
/// lines are printed as cargo warnings, as `cc` does; a failed unit's are returned.
fn compile_units(
    compiler: &cc::Tool,
    out_dir: &Path,
    units: &[PathBuf],
    tokens: &Tokens,
) -> Result<Vec<PathBuf>, Failure> {
    let failed = AtomicBool::new(false);
    let mut outputs: Vec<Option<io::Result<Output>>> = Vec::with_capacity(units.len());
    thread::scope(|scope| {
        let mut running = Vec::with_capacity(units.len());
        for unit in units {
            let token = tokens.acquire();
            if failed.load(Ordering::SeqCst) {
                break;
            }
            let mut command = compile_command(compiler, out_dir, unit);
            println!("running: {command:?}");
            let failed = &failed;
            running.push(scope.spawn(move || {
                let output = command.output();
                if !matches!(&output, Ok(output) if output.status.success()) {
                    failed.store(true, Ordering::SeqCst);
                }
                drop(token);
                output
            }));
        }
        for compile in running {
            outputs.push(compile.join().ok());
        }
    });
    tokens.finish();

    let name = compiler.path().display().to_string();
    let mut diagnostics = String::new();
    let mut errors = String::new();
    // Indexes rather than a zip of the two lists: fewer generic adapters to compile.
    for index in 0..outputs.len() {
        let unit_name = match units[index].file_name() {
            Some(name) => name.to_string_lossy(),
            None => Cow::Borrowed(""),
        };
        let error = match &outputs[index] {
            Some(Ok(output)) if output.status.success() => {
                for line in String::from_utf8_lossy(&output.stderr).lines() {
                    println!("cargo:warning={line}");
                }
                continue;
            }
            Some(Ok(output)) => {
                diagnostics.push_str(&String::from_utf8_lossy(&output.stderr));
                diagnostics.push_str(&String::from_utf8_lossy(&output.stdout));
                format!("`{name}` failed on {unit_name} ({})", output.status)
            }
            Some(Err(err)) => format!("cannot run `{name}` on {unit_name}: {err}"),
            None => format!("the compile of {unit_name} stopped unexpectedly"),
        };
        if !errors.is_empty() {
            errors.push_str("; ");
        }
        errors.push_str(&error);
    }
    if !errors.is_empty() {
        let message = format!("failed to compile the C++ engine: {errors}");
        return Err(Failure { diagnostics, message });
    }
    let mut objects = Vec::with_capacity(units.len());
    for unit in units {
        objects.push(unit.with_extension("o"));
    }
    Ok(objects)
}

/// The compiler's command line for one unit, run in `dir`, writing the object beside
/// the unit.
fn compile_command(compiler: &cc::Tool, dir: &Path, unit: &Path) -> Command {
    let object = unit.with_extension("o");
    let mut command = compiler.to_command();
    command.current_dir(dir);
    if compiler.is_like_msvc() {
        command.arg("/c").arg(unit).arg(format!("/Fo{}", object.display()));
    } else {
        command.arg("-c").arg(unit).arg("-o").arg(&object);
    }
    command
}

/// Stops the build with one line saying what is wrong.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    exit(1);
}

/// The engine's .cpp files, relative to `engine/`, as `sources.txt` lists them (the
/// same list CMake reads): one a line, `#` comments.
fn read_sources(engine: &Path) -> Result<Vec<String>, String> {
    let list = engine.join("sources.txt");
    // Matches rather than `map_err` closures here and below: each closure is a
    // generic instance of its own to compile.
    let text = match fs::read_to_string(&list) {
        Ok(text) => text,
        Err(err) => return Err(format!("cannot read {}: {err}", list.display())),
    };
    let mut sources = Vec::new();
    for line in text.lines() {
        let line = line.trim();
        if !line.is_empty() && !line.starts_with('#') {
            sources.push(line.to_string());
        }
    }
    if sources.is_empty() {
        return Err(format!("{} lists no source", list.display()));
    }
    Ok(sources)
}

/// Reruns the build script when anything in the engine's folder (its sources and
/// headers, their list), the script or its modules changes, or when the compiler, its
/// flags or the engine's opt-level do. Cargo watches every file under a folder named
/// here, so a source created later, one the list names before it exists, counts too.
fn watch() {
    println!(
        "cargo:rerun-if-changed=build.rs\n\
         cargo:rerun-if-changed=build\n\
         cargo:rerun-if-changed=engine"
    );
    let target = match env::var("TARGET") {
        Ok(target) => target,
        Err(_) => String::new(),
    };
    let target_underscored = replace_char(&target, '-', '_');
    for name in &["CXX", "CXXFLAGS", "AR", "ARFLAGS"] {
        // One print for the five forms: each print is code of its own to compile.
        println!(
            "cargo:rerun-if-env-changed={name}\n\
             cargo:rerun-if-env-changed={name}_{target}\n\
             cargo:rerun-if-env-changed={name}_{target_underscored}\n\
             cargo:rerun-if-env-changed=TARGET_{name}\n\
             cargo:rerun-if-env-changed=HOST_{name}"
        );
    }
    println!(
        "cargo:rerun-if-env-changed=CRATE_CC_NO_DEFAULTS\n\
         cargo:rerun-if-env-changed={}",
        opt_level::VARIABLE
    );
}

/// `text` with every `from` replaced by `to`.
fn replace_char(text: &str, from: char, to: char) -> String {
    let mut replaced = String::with_capacity(text.len());
    for c in text.chars() {
        replaced.push(if c == from { to } else { c });
    }
    replaced
}

/// The value of an environment variable, if it is set and Unicode.
fn env_text(name: &str) -> Option<String> {
    match env::var(name) {
        Ok(value) => Some(value),
        Err(_) => None,
    }
}

/// Checks that the compiler runs and accepts C++20, so that a missing or old compiler
/// is one line instead of pages of errors. It only reads the standard library's
/// feature macros, a few milliseconds: it runs before every build.
fn probe(compiler: &cc::Tool, out_dir: &Path) -> Result<(), String> {
    let name = compiler.path().display().to_string();
    let file = Path::new("cxx20_probe.cpp");
    let written = fs::write(
        out_dir.join(file),
        "#include <version>\n\
         #if __cplusplus < 202002L || !defined(__cpp_concepts) || !defined(__cpp_lib_concepts) \\\n\
         || !defined(__cpp_lib_starts_ends_with)\n\
         #error \"C++20 (concepts, string_view::starts_with) is not supported\"\n\
         #endif\n",
    );
    if let Err(err) = written {
        return Err(format!("cannot write {}: {err}", out_dir.join(file).display()));
    }
    let mut command = compiler.to_command();
    command.current_dir(out_dir);
    if compiler.is_like_msvc() {
        command.arg("/Zs").arg(file);
    } else {
        command.arg("-fsyntax-only").arg(file);
    }
    let advice = "install g++ 12 or clang 14 or newer, or set CXX to one";
    let output = match command.output() {
        Ok(output) => output,
        Err(err) => {
            return Err(format!("vexil-attributes needs a C++20 compiler: cannot run `{name}` ({err}); {advice}"));
        }
    };
    if output.status.success() {
        return Ok(());
    }
    Err(format!(
        "vexil-attributes needs a C++20 compiler: `{name}` does not compile C++20 ({}); {advice}",
        probe_failure(&output)
    ))
}

/// What a failed probe says: the first line that reports an error, else its first
/// line, else how it ended and that it printed nothing.
fn probe_failure(output: &Output) -> String {
    let stderr = String::from_utf8_lossy(&output.stderr);
    let stdout = String::from_utf8_lossy(&output.stdout);
    let mut first = None;
    for line in stderr.lines().chain(stdout.lines()) {
        let line = line.trim();
        if line.contains("error") {
            return line.to_string();
        }
        if first.is_none() && !line.is_empty() {
            first = Some(line);
        }
    }
    if let Some(line) = first {
        return line.to_string();
    }
    let ended = match output.status.code() {
        Some(code) => format!("it exited with status {code}"),
        None => format!("it ended by {}", output.status),
    };
    format!("{ended} and printed nothing")
}

/// As many units as cargo gives jobs, at most MAX_UNITS; one without a jobserver,
/// as the units would compile one after the other, each parsing the headers again.
fn unit_count(sources: usize, jobserver: bool) -> usize {
    if !jobserver {
        return 1;
    }
    let jobs = match env::var("NUM_JOBS") {
        Ok(jobs) => tokens::decimal(&jobs).unwrap_or(1) as usize,
        Err(_) => 1,
    };
    jobs.clamp(1, MAX_UNITS).min(sources)
}

/// Writes `count` unity files into OUT_DIR and returns their names there, each
/// including (through `engine_name`) a run of consecutive
/// sources (neighbours share headers). The runs are cut by an estimate of each
/// source's compile cost: its size plus a fixed `SOURCE_COST_BYTES` for what every
/// source brings whatever its size (its own includes, the fixed cost of each function
/// it emits); each cut falls on the source boundary nearest an equal share. Measured
/// on the engine's sources (GCC, -Og), this balanced two units within 1% in cycles
/// where equal numbers of sources left one a sixth longer, and shortened the longest
/// of four units by 7%. A file is rewritten only when its text changes, so an
/// unchanged unit keeps its timestamp.
fn write_units(
    engine: &Path,
    engine_name: &Path,
    sources: &[String],
    out_dir: &Path,
    count: usize,
) -> std::io::Result<Vec<PathBuf>> {
    let cuts = units::cuts(&source_costs(engine, sources), count);
    let mut units = Vec::with_capacity(count);
    for unit in 0..count {
        let (start, end) = (cuts[unit], cuts[unit + 1]);
        let mut text = String::from("// Generated by vexil-attributes/build.rs: one unity unit of the engine.\n");
        for source in &sources[start..end] {
            let path = engine_name.join(source);
            text.push_str("#include \"");
            text.push_str(&replace_char(&path.to_string_lossy(), '\\', '/'));
            text.push_str("\"\n");
        }
        let name = PathBuf::from(format!("engine_unit_{unit}.cpp"));
        let path = out_dir.join(&name);
        let unchanged = matches!(fs::read_to_string(&path), Ok(old) if old == text);
        if !unchanged {
            fs::write(&path, text)?;
        }
        units.push(name);
    }
    Ok(units)
}

/// What a source costs to compile beyond its size, in bytes of source text.
const SOURCE_COST_BYTES: u64 = 16 * 1024;

/// Each source's estimated compile cost: its size (0 if it cannot be read) plus
/// `SOURCE_COST_BYTES`.
fn source_costs(engine: &Path, sources: &[String]) -> Vec<u64> {
    let mut costs = Vec::with_capacity(sources.len());
    for source in sources {
        let size = match fs::metadata(engine.join(source)) {
            Ok(meta) => meta.len(),
            Err(_) => 0,
        };
        costs.push(size + SOURCE_COST_BYTES);
    }
    costs
}
