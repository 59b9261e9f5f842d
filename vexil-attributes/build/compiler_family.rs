//! The compiler's family for the optimisation level, from `cc`'s view of it, and the
//! level set on a build: shared by the plug-in's build script and the tool's.

use std::env;
use std::process::Command;

use crate::opt_level;

/// What the compiler says it is when `cc` takes it for GCC (a run of `--version`, a few
/// milliseconds): `cc` tells GCC from Clang by the file name only.
pub fn family(compiler: &cc::Tool) -> opt_level::Family {
    if compiler.is_like_clang() {
        return opt_level::Family::Clang;
    }
    if !compiler.is_like_gnu() {
        return opt_level::Family::Other;
    }
    match Command::new(compiler.path()).arg("--version").output() {
        Ok(output) if output.status.success() => opt_level::family_of_version(&String::from_utf8_lossy(&output.stdout)),
        _ => opt_level::Family::Other,
    }
}

/// Sets the engine's optimisation level and its flags on `build`, from the environment
/// (`opt_level::VARIABLE`, cargo's `OPT_LEVEL`) and the compiler's family.
pub fn apply_opt_level(build: &mut cc::Build, compiler: &cc::Tool) -> Result<(), String> {
    let choice = opt_level::choose(
        env::var(opt_level::VARIABLE).ok().as_deref(),
        env::var("OPT_LEVEL").ok().as_deref(),
        family(compiler),
    )?;
    build.opt_level_str(&choice.level);
    for flag in choice.flags {
        build.flag(flag);
    }
    Ok(())
}
