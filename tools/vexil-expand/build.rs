//! Compiles the tool's C++ (the `.cpp` files beside this script, as CMake globs them)
//! and the engine's sources (`engine/sources.txt` and the tool-only
//! `engine/tool_sources.txt` of the plug-in's package) with the `cc` crate, and links
//! them with the C++ standard library into the binary, whose Rust `main` enters the
//! tool's C++ `main`.
//!
//! The optimisation level is chosen as for the plug-in's engine (the shared
//! `opt_level.rs`): `VEXIL_ENGINE_OPT_LEVEL` wins, otherwise cargo's (3 for
//! `cargo install`). `cc` takes the compiler and its flags from `CXX`/`CXXFLAGS`.

#[path = "../../vexil-attributes/build/compiler_family.rs"]
mod compiler_family;
#[path = "../../vexil-attributes/build/opt_level.rs"]
mod opt_level;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::exit;

fn main() {
    let tool = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap_or_default());
    let engine = tool.join("../../vexil-attributes/engine");
    let version = env::var("CARGO_PKG_VERSION").unwrap_or_default();

    let mut sources = Vec::new();
    for list in ["sources.txt", "tool_sources.txt"] {
        match read_list(&engine.join(list)) {
            Ok(names) => sources.extend(names.into_iter().map(|name| {
                let path = engine.join(&name);
                (format!("engine_{name}"), path)
            })),
            Err(message) => fail(&message),
        }
    }
    let mut tool_sources = match tool_files(&tool, "cpp") {
        Ok(files) => files,
        Err(message) => fail(&message),
    };
    tool_sources.sort();
    for path in tool_sources {
        let name = path.file_name().unwrap_or_default().to_string_lossy();
        sources.push((format!("tool_{name}"), path.clone()));
    }

    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed=../../vexil-attributes/build/opt_level.rs");
    println!("cargo:rerun-if-changed=../../vexil-attributes/build/compiler_family.rs");
    // Directories: a new or edited source or header anywhere under them reruns the script.
    println!("cargo:rerun-if-changed={}", engine.display());
    for header in tool_files(&tool, "h").unwrap_or_default() {
        println!("cargo:rerun-if-changed={}", header.display());
    }
    for (_, source) in &sources {
        println!("cargo:rerun-if-changed={}", source.display());
    }
    for name in ["CXX", "CXXFLAGS", opt_level::VARIABLE] {
        println!("cargo:rerun-if-env-changed={name}");
    }

    let mut build = cc::Build::new();
    // NDEBUG as in CMake's release build: the engine's asserts are its developers'.
    // The tool's C++ `main` is left out: the binary's `main` is Rust's.
    build
        .cpp(true)
        .include(&engine)
        .warnings(false)
        .define("NDEBUG", None)
        .define("VEXIL_EXPAND_NO_MAIN", None)
        .define("VEXIL_VERSION", Some(format!("\"{version}\"").as_str()));
    let compiler = build.get_compiler();
    if let Err(message) = compiler_family::apply_opt_level(&mut build, &compiler) {
        fail(&message);
    }
    build.flag(if compiler.is_like_msvc() { "/std:c++20" } else { "-std=c++20" });
    let units = match write_units(&sources, &PathBuf::from(env::var_os("OUT_DIR").unwrap_or_default())) {
        Ok(units) => units,
        Err(err) => fail(&format!("cannot write the translation units into OUT_DIR: {err}")),
    };
    build.files(&units);
    if let Err(err) = build.try_compile("vexil_expand") {
        fail(&format!("vexil-expand needs a C++20 compiler (g++ 12 or clang 14 or newer; CXX chooses one): {err}"));
    }
}

/// The `.cpp` files of a list (one a line, `#` comments), relative to its directory.
fn read_list(list: &Path) -> Result<Vec<String>, String> {
    let text = fs::read_to_string(list).map_err(|err| format!("cannot read {}: {err}", list.display()))?;
    let names: Vec<String> = text
        .lines()
        .map(str::trim)
        .filter(|line| !line.is_empty() && !line.starts_with('#'))
        .map(String::from)
        .collect();
    if names.is_empty() {
        return Err(format!("{} lists no source", list.display()));
    }
    Ok(names)
}

/// One file in `out_dir` per source, including it, named after the source's path
/// (`tokens_tool_support.cpp`): `cc` names an object after its source's file name,
/// and several of the engine's sources share one. A file is rewritten only when its
/// text changes, so that it keeps its timestamp.
fn write_units(sources: &[(String, PathBuf)], out_dir: &Path) -> std::io::Result<Vec<PathBuf>> {
    let mut units = Vec::with_capacity(sources.len());
    for (name, source) in sources {
        let text = format!("#include \"{}\"\n", source.to_string_lossy().replace('\\', "/"));
        let unit = out_dir.join(name.replace(['/', '\\'], "_"));
        if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
            fs::write(&unit, text)?;
        }
        units.push(unit);
    }
    Ok(units)
}

/// The tool's own files with that extension.
fn tool_files(tool: &Path, wanted: &str) -> Result<Vec<PathBuf>, String> {
    let entries = fs::read_dir(tool).map_err(|err| format!("cannot list {}: {err}", tool.display()))?;
    let mut files = Vec::new();
    for entry in entries.flatten() {
        let path = entry.path();
        if path.extension().is_some_and(|extension| extension == wanted) {
            files.push(path);
        }
    }
    Ok(files)
}

/// Stops the build with one line saying what is wrong.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    exit(1);
}
