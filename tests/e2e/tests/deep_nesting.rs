//! A body nested as deep as the compiler's own parser allows goes through the
//! plug-in without crashing or hanging the compiler, and runs.

use std::path::Path;
use std::time::Duration;

use vexil_e2e::rustc::Toolchain;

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

    let stdout = toolchain.build_and_run(&source, &dir, "deep", Duration::from_secs(120));
    assert_eq!(stdout.trim(), (DEPTH + 1).to_string());
}

/// A crate that raises `recursion_limit` has rustc accept a parameter type 1,000
/// generics deep; bodies 2,000 levels deep in the forms rustc's parser reads by default
/// (prefix operators, operator and method chains). Each instrumented function returns
/// what the same function without the attribute returns.
#[test]
fn deep_signature_and_bodies_under_a_raised_recursion_limit() {
    const TYPE_DEPTH: usize = 1000;
    const BODY_DEPTH: usize = 2000;
    let toolchain = Toolchain::locate().unwrap();
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("deep_recursion_limit");
    std::fs::create_dir_all(&dir).unwrap();
    let source = dir.join("deep_limit.rs");
    let ty = format!("{}u8{}", "Option<".repeat(TYPE_DEPTH), ">".repeat(TYPE_DEPTH));
    let bodies = [
        ("nots", format!("{}x", "!".repeat(BODY_DEPTH))),
        ("derefs", format!("{}{}x", "*".repeat(BODY_DEPTH), "&".repeat(BODY_DEPTH))),
        ("negations", format!("{}(x as i64)", "-".repeat(BODY_DEPTH))),
        ("sums", format!("x{}", " + 1".repeat(BODY_DEPTH))),
        ("methods", format!("x{}", ".clone()".repeat(BODY_DEPTH))),
    ];
    let mut program = String::from("#![recursion_limit = \"4096\"]\n");
    let mut calls = String::new();
    for (prefix, attr) in [("plain", ""), ("traced", "#[vexil_attributes::instrument]\n")] {
        program += &format!("{attr}fn {prefix}_deep_type(x: {ty}) -> bool {{ x.is_none() }}\n");
        for (name, body) in &bodies {
            program += &format!("{attr}fn {prefix}_{name}(x: u64) -> String {{ format!(\"{{:?}}\", {body}) }}\n");
        }
    }
    calls += "    println!(\"{} {}\", plain_deep_type(None), traced_deep_type(None));\n";
    for (name, _) in &bodies {
        calls += &format!("    println!(\"{{}} {{}}\", plain_{name}(7), traced_{name}(7));\n");
    }
    program += &format!(
        "fn main() {{\n\
         let recorder = vexil::recording::Recorder::new();\n\
         vexil::collector::with_default(recorder.clone(), || {{\n{calls}}});\n\
         for line in recorder.recording().lines() {{ if line.starts_with(\"new \") {{ println!(\"{{line}}\"); }} }}\n\
         }}\n"
    );
    std::fs::write(&source, program).unwrap();

    let stdout = toolchain.build_and_run(&source, &dir, "deep_limit", Duration::from_secs(180));
    // Each pair is the plain function's result and the instrumented one's, then the
    // spans that the instrumented calls opened, with their parameter.
    let mut expected = vec!["true true".to_string()];
    for value in [7, 7, 7, 7 + BODY_DEPTH, 7] {
        expected.push(format!("{value} {value}"));
    }
    expected.push("new traced_deep_type{x=None}".to_string());
    for (name, _) in &bodies {
        expected.push(format!("new traced_{name}{{x=7}}"));
    }
    assert_eq!(stdout.lines().collect::<Vec<_>>(), expected);
}
