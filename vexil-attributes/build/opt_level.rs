//! The engine's optimisation level and the flags that go with it.

/// The passes of GCC's `-Og` left out at the default level. Each runs on every
/// function and gains little on code of the engine's shape (calls, moves, short
/// branches): RTL forward and register copy propagation, the guessing of branch
/// probabilities and the block reordering it drives, SSA constant propagation,
/// compare elimination, the combining of stack adjustments, the pure/const
/// analysis, shrink-wrapping and lifetime-based dead-store elimination.
/// Measured on GCC 12: 11% fewer instructions to compile the engine's two units,
/// and the same instructions per expansion (within 0.1%). The register allocator's
/// cheaper algorithm (`-fira-algorithm=priority`) would save 1% more of the compile
/// for 0.4% more per expansion.
pub const GCC_LEAN_FLAGS: &[&str] = &[
    "-fno-forward-propagate",
    "-fno-cprop-registers",
    "-fno-guess-branch-probability",
    "-fno-reorder-blocks",
    "-fno-tree-ccp",
    "-fno-compare-elim",
    "-fno-combine-stack-adjustments",
    "-fno-ipa-pure-const",
    "-fno-shrink-wrap",
    "-fno-lifetime-dse",
];

/// The environment variable that sets the level.
pub const VARIABLE: &str = "VEXIL_ENGINE_OPT_LEVEL";

/// The compiler families the choice depends on.
#[derive(Clone, Copy)]
#[cfg_attr(test, derive(Debug, PartialEq))]
pub enum Family {
    Gnu,
    Clang,
    Other,
}

/// The family a compiler's `--version` text names. `cc` tells GCC from Clang by the
/// compiler's file name only, and a `c++` may well be Clang (macOS, FreeBSD, a Debian
/// alternative), which rejects most of `GCC_LEAN_FLAGS`: they go only to a compiler
/// that says it is GCC.
pub fn family_of_version(text: &str) -> Family {
    if text.contains("Free Software Foundation") {
        Family::Gnu
    } else if text.contains("clang") {
        Family::Clang
    } else {
        Family::Other
    }
}

/// The level to pass to `cc` and the flags to add to it.
pub struct Choice {
    pub level: String,
    pub flags: &'static [&'static str],
}

/// The engine's level: `variable` (the value of `VARIABLE`) wins; else
/// cargo's `OPT_LEVEL` when it is not the default 0; else, at that default, GCC's
/// `-Og` without `GCC_LEAN_FLAGS`' passes, or `-O0` for Clang (whose `-Og` is `-O1`:
/// measured, four times the compile time of its `-O0`, and twice GCC's `-Og`).
/// A level the user chose is followed as it is, with no flags added.
pub fn choose(variable: Option<&str>, cargo: Option<&str>, family: Family) -> Result<Choice, String> {
    const NONE: &[&str] = &[];
    if let Some(level) = variable {
        let level = level.trim();
        if !matches!(level, "0" | "1" | "2" | "3" | "s" | "z" | "g") {
            return Err(format!("{VARIABLE}={level} is not an optimisation level (0, 1, 2, 3, s, z or g)"));
        }
        return Ok(Choice { level: level.to_string(), flags: NONE });
    }
    match cargo {
        Some(level) if level != "0" => Ok(Choice { level: level.to_string(), flags: NONE }),
        _ => Ok(match family {
            Family::Clang => Choice { level: "0".to_string(), flags: NONE },
            Family::Gnu => Choice { level: "g".to_string(), flags: GCC_LEAN_FLAGS },
            Family::Other => Choice { level: "g".to_string(), flags: NONE },
        }),
    }
}

#[cfg(test)]
mod tests {
    use super::{choose, Family, GCC_LEAN_FLAGS};

    #[test]
    fn the_user_s_level_wins_and_the_default_depends_on_the_compiler() {
        let none: &[&str] = &[];
        let cases: &[(Option<&str>, Option<&str>, Family, &str, &[&str])] = &[
            // Cargo's default 0 is not a choice: each compiler's cheap, fast level.
            (None, Some("0"), Family::Gnu, "g", GCC_LEAN_FLAGS),
            (None, None, Family::Gnu, "g", GCC_LEAN_FLAGS),
            (None, Some("0"), Family::Clang, "0", none),
            (None, Some("0"), Family::Other, "g", none),
            // A build-override or per-package opt-level.
            (None, Some("2"), Family::Gnu, "2", none),
            (None, Some("s"), Family::Clang, "s", none),
            // The variable wins over cargo, and asks for the whole `-Og`.
            (Some("g"), Some("0"), Family::Gnu, "g", none),
            (Some(" 0\n"), Some("3"), Family::Gnu, "0", none),
            (Some("3"), None, Family::Clang, "3", none),
        ];
        for &(variable, cargo, family, level, flags) in cases {
            let choice = choose(variable, cargo, family).ok().unwrap();
            assert_eq!((choice.level.as_str(), choice.flags), (level, flags), "{variable:?} {cargo:?}");
        }
    }

    #[test]
    fn only_a_compiler_that_says_it_is_gcc_is_gcc() {
        let cases: &[(&str, Family)] = &[
            ("c++ (Debian 12.2.0-14+deb12u1) 12.2.0\nCopyright (C) 2022 Free Software Foundation, Inc.\n", Family::Gnu),
            ("g++-14 (GCC) 14.1.1 20240522\nCopyright (C) 2024 Free Software Foundation, Inc.\n", Family::Gnu),
            ("Apple clang version 15.0.0 (clang-1500.3.9.4)\nTarget: arm64-apple-darwin23.4.0\n", Family::Clang),
            ("Debian clang version 14.0.6\nTarget: x86_64-pc-linux-gnu\n", Family::Clang),
            ("FreeBSD clang version 16.0.6\n", Family::Clang),
            ("Intel(R) oneAPI DPC++/C++ Compiler 2024.0.0 (2024.0.0.20231017)\n", Family::Other),
            ("", Family::Other),
        ];
        for &(text, family) in cases {
            assert_eq!(super::family_of_version(text), family, "{text:?}");
        }
    }

    #[test]
    fn a_level_that_is_not_one_stops_the_build() {
        for variable in ["", "fast", "-O2", "4"] {
            let message = choose(Some(variable), None, Family::Gnu).err().unwrap();
            assert!(message.starts_with(&format!("VEXIL_ENGINE_OPT_LEVEL={} is not", variable.trim())), "{message}");
        }
    }
}
