//! Builds the C++ engine with CMake into OUT_DIR and links it, with the C++
//! standard library, into the plug-in.

use std::env;
use std::path::{Path, PathBuf};
use std::process::{exit, Command};

fn main() {
    let manifest_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap_or_default());
    let out_dir = PathBuf::from(env::var_os("OUT_DIR").unwrap_or_default());
    // CMake's project file lives at the root of the repository, beside this crate.
    let root = manifest_dir.join("..");
    let build_dir = out_dir.join("engine");

    println!("cargo:rerun-if-changed=build.rs");
    println!("cargo:rerun-if-changed={}", manifest_dir.join("engine").display());
    println!("cargo:rerun-if-changed={}", root.join("CMakeLists.txt").display());
    println!("cargo:rerun-if-env-changed=CXX");

    let mut configure = Command::new("cmake");
    configure
        .arg("-S")
        .arg(&root)
        .arg("-B")
        .arg(&build_dir)
        .arg("-DVEXIL_ENGINE_ONLY=ON")
        .arg("-DCMAKE_BUILD_TYPE=Release");
    run(configure, "configure the engine");

    let jobs = env::var("NUM_JOBS").unwrap_or_else(|_| "4".to_string());
    let mut build = Command::new("cmake");
    build
        .arg("--build")
        .arg(&build_dir)
        .arg("--target")
        .arg("vexil_engine")
        .arg("--parallel")
        .arg(jobs);
    run(build, "build the engine");

    link(&build_dir);
}

fn link(build_dir: &Path) {
    println!("cargo:rustc-link-search=native={}", build_dir.display());
    println!("cargo:rustc-link-lib=static=vexil_engine");
    // Apple's toolchains name the C++ standard library differently.
    let cxx_library = match env::var("CARGO_CFG_TARGET_VENDOR").as_deref() {
        Ok("apple") => "c++",
        _ => "stdc++",
    };
    println!("cargo:rustc-link-lib=dylib={cxx_library}");
}

fn run(mut command: Command, what: &str) {
    match command.status() {
        Ok(status) if status.success() => {}
        Ok(status) => {
            eprintln!("error: failed to {what}: `{command:?}` exited with {status}");
            exit(1);
        }
        Err(err) => {
            eprintln!("error: failed to {what}: cannot run `{command:?}`: {err} (is CMake installed?)");
            exit(1);
        }
    }
}
