//! Bad input to the macros fails to compile with a clear message; good input compiles
//! warning-free. Each snippet is compiled by rustc against the framework built for this test.

use std::path::{Path, PathBuf};
use std::process::Command;

// The newest `libvexil-*.rlib` beside this test binary: the one cargo just built.
fn vexil_rlib(deps: &Path) -> PathBuf {
    let newest = std::fs::read_dir(deps)
        .expect("deps directory")
        .filter_map(Result::ok)
        .map(|entry| entry.path())
        .filter(|path| {
            let name = path.file_name().and_then(|name| name.to_str()).unwrap_or_default();
            name.starts_with("libvexil-") && name.ends_with(".rlib")
        })
        .max_by_key(|path| path.metadata().and_then(|meta| meta.modified()).ok());
    newest.expect("the framework's rlib beside the test binary")
}

/// Compiles `body` inside a function of a `#![deny(warnings)]` library; gives rustc's stderr
/// on failure.
fn compile(name: &str, body: &str) -> Result<(), String> {
    let exe = std::env::current_exe().expect("test binary path");
    let deps = exe.parent().expect("deps directory");
    let dir = std::env::temp_dir().join(format!("vexil-compile-{}-{name}", std::process::id()));
    std::fs::create_dir_all(&dir).expect("scratch directory");
    let source = dir.join("snippet.rs");
    let text = format!("#![deny(warnings)]\n#[allow(unused_variables, dead_code)]\npub fn snippet() {{\n{body}\n}}\n");
    std::fs::write(&source, text).expect("snippet written");
    let rustc = std::env::var_os("RUSTC").unwrap_or_else(|| "rustc".into());
    let output = Command::new(rustc)
        .args(["--edition", "2021", "--crate-type", "lib", "--emit", "metadata", "--crate-name", "snippet"])
        .arg("-L")
        .arg(format!("dependency={}", deps.display()))
        .arg("--extern")
        .arg(format!("vexil={}", vexil_rlib(deps).display()))
        .arg("--out-dir")
        .arg(&dir)
        .arg(&source)
        .output()
        .expect("rustc runs");
    let _ = std::fs::remove_dir_all(&dir);
    if output.status.success() {
        Ok(())
    } else {
        Err(String::from_utf8_lossy(&output.stderr).into_owned())
    }
}

#[test]
fn every_form_that_generated_code_writes_compiles_without_warnings() {
    let body = r#"
        use std::num::{NonZeroU32, Wrapping};
        const NAME: &str = "named";
        const KEY: &str = "key";
        const NOISY: vexil::Level = vexil::Level::TRACE;
        let (a, s, v, w, n, f) = (1_u64, "s", vec![1_u8], Wrapping(2_i8), NonZeroU32::MIN, 0.5_f32);
        let __vexil_attr_span;
        let __vexil_attr_guard;
        if ::vexil::level_enabled!(::vexil::Level::INFO) || ::vexil::if_log_enabled!(::vexil::Level::INFO, { true } else { false }) {
            __vexil_attr_span = ::vexil::span!(target: module_path!(), parent: None, ::vexil::Level::INFO, "f", a = a, s = s, v = ::vexil::field::debug(&v), w = w, n = n, f = f, self.x = 1, type = %s, ?v, %s, { KEY } = ::vexil::field::Empty);
            for cause in [vexil::Span::none(), vexil::Span::none()] { __vexil_attr_span.follows_from(cause); }
            __vexil_attr_guard = __vexil_attr_span.enter();
        }
        let other = ::vexil::span!(target: "t", parent: &vexil::Span::current(), NOISY, NAME,);
        let _third = ::vexil::span!(target: NAME, parent: other.id(), vexil::Level::DEBUG, "g");
        let x = 3;
        let e = "bad";
        ::vexil::event!(target: module_path!(), ::vexil::Level::INFO, return = ?x);
        ::vexil::event!(target: module_path!(), ::vexil::Level::INFO, return = %x);
        ::vexil::event!(target: module_path!(), ::vexil::Level::ERROR, error = %e);
        ::vexil::event!(target: module_path!(), ::vexil::Level::ERROR, error = ?e);
        let future = async move { x };
        let span = ::vexil::span!(target: module_path!(), ::vexil::Level::INFO, "h");
        let _wrapped = async move {
            if !span.is_disabled() { ::vexil::Instrument::instrument(future, span).await } else { future.await }
        };
    "#;
    assert_eq!(compile("good", body), Ok(()));
}

#[test]
fn bad_input_fails_with_a_clear_message() {
    let cases = [
        (
            "unknown_level",
            r#"let _s = vexil::span!(target: "t", vexil::Level::VERBOSE, "n");"#,
            "no associated item named `VERBOSE` found for struct `Level`",
        ),
        ("level_as_text", r#"let _s = vexil::span!(target: "t", "info", "n");"#, "expected `Level`, found `&str`"),
        (
            "name_not_text",
            r#"let _s = vexil::span!(target: "t", vexil::Level::INFO, 5);"#,
            "expected `&str`, found integer",
        ),
        (
            "missing_name",
            r#"let _s = vexil::span!(target: "t", vexil::Level::INFO);"#,
            "expected `span!(target: <target>, parent: <parent>, <level>, <name>, <fields>)`",
        ),
        (
            "fields_without_comma",
            r#"let _s = vexil::span!(target: "t", vexil::Level::INFO, "n", a b);"#,
            "expected a field: `name = value`, `name = %value`, `name = ?value`, `%name` or `?name`, found `a b`",
        ),
        (
            "text_as_field_name",
            r#"let _s = vexil::span!(target: "t", vexil::Level::INFO, "n", "a" = 1);"#,
            "found `\"a\" = 1`",
        ),
        ("missing_value", r#"let _s = vexil::span!(target: "t", vexil::Level::INFO, "n", a =);"#, "expected a field"),
        (
            "braced_name_with_extra_tokens",
            r#"const K: &str = "k"; let _s = vexil::span!(target: "t", vexil::Level::INFO, "n", { K extra } = 1);"#,
            "expected a field",
        ),
        (
            "braced_name_not_text",
            r#"let _s = vexil::span!(target: "t", vexil::Level::INFO, "n", { 5 } = 1);"#,
            "expected `&str`, found integer",
        ),
        (
            "value_without_plain_form",
            r#"let v = vec![1]; let _s = vexil::span!(target: "t", vexil::Level::INFO, "n", v = v);"#,
            "`Vec<{integer}>` cannot be recorded as a plain field value",
        ),
        (
            "wrapping_a_non_plain_value",
            r#"let w = std::num::Wrapping(vec![1_u8]); let _s = vexil::span!(target: "t", vexil::Level::INFO, "n", w = w);"#,
            "cannot be recorded as a plain field value",
        ),
        (
            "bad_parent",
            r#"let _s = vexil::span!(target: "t", parent: 5, vexil::Level::INFO, "n");"#,
            "`{integer}` does not name a span",
        ),
        ("bad_cause", r#"let s = vexil::Span::none(); s.follows_from("x");"#, "`str` does not name a span"),
        (
            "event_without_level",
            r#"vexil::event!(target: "t");"#,
            "expected `event!(target: <target>, parent: <parent>, <level>, <fields>)`",
        ),
        ("event_bad_field", r#"vexil::event!(target: "t", vexil::Level::INFO, = 3);"#, "expected a field"),
        ("level_enabled_without_level", r#"let _b = vexil::level_enabled!();"#, "expected `level_enabled!(<level>)`"),
        (
            "if_log_enabled_without_blocks",
            r#"let _b = vexil::if_log_enabled!(vexil::Level::INFO, true);"#,
            "expected `if_log_enabled!(<level>, { ... } else { ... })`",
        ),
        (
            "unused_guard",
            r#"let s = vexil::Span::none(); s.enter();"#,
            "the span is left as soon as the guard is dropped",
        ),
    ];
    for (name, body, want) in cases {
        match compile(name, body) {
            Ok(()) => panic!("{name}: compiled, expected an error containing {want:?}"),
            Err(stderr) => assert!(stderr.contains(want), "{name}: expected {want:?} in:\n{stderr}"),
        }
    }
}

#[test]
fn a_value_without_its_formatting_is_one_error_that_names_the_fix() {
    let types = "struct Conn; #[derive(Debug)] struct Plain;";
    let span = "::vexil::span!(target: module_path!(), ::vexil::Level::INFO, \"f\",";
    let event = "::vexil::event!(target: module_path!(), ::vexil::Level::INFO,";
    // (name, the generated call, the message, the fix in its note)
    let cases = [
        ("parameter", format!("let conn = Conn; let _s = {span} conn = ::vexil::field::debug(&conn),);"),
            "`Conn` cannot be recorded as a span field: it does not implement `Debug`",
            "leave the parameter out with `skip(<parameter>)`, record it another way with `fields(<parameter> = %<parameter>)`, or implement `Debug` for its type (for a reference, the type it refers to)"),
        // A type that holds one lacking the formatting: the same message, about the whole type.
        ("parameter_holding", format!("let conns = vec![Conn]; let _s = {span} conns = ::vexil::field::debug(&conns),);"),
            "`Vec<Conn>` cannot be recorded as a span field: it does not implement `Debug`",
            "leave the parameter out with `skip(<parameter>)`, record it another way with `fields(<parameter> = %<parameter>)`, or implement `Debug` for its type (for a reference, the type it refers to)"),
        ("return_holding", format!("let x = Some(Conn); {event} return = ?x);"),
            "the return value cannot be recorded: `Option<Conn>` does not implement `Debug`",
            "write `ret(Display)` for a type that implements `Display`, leave out `ret`, or implement `Debug` for the returned type"),
        ("return_debug", format!("let x = Conn; {event} return = ?x);"),
            "the return value cannot be recorded: `Conn` does not implement `Debug`",
            "write `ret(Display)` for a type that implements `Display`, leave out `ret`, or implement `Debug` for the returned type"),
        ("return_display", format!("let x = Plain; {event} return = %x);"),
            "the return value cannot be recorded: `Plain` does not implement `Display`",
            "write `ret` to record it with `Debug`, or implement `Display` for the returned type"),
        ("error_display", format!("let e = Plain; {event} error = %e);"),
            "the error cannot be recorded: `Plain` does not implement `Display`",
            "write `err(Debug)` for an error type that implements `Debug`, or implement `Display` for the error type"),
        ("error_debug", format!("let e = Conn; {event} error = ?e);"),
            "the error cannot be recorded: `Conn` does not implement `Debug`",
            "write `err` to record it with `Display`, or implement `Debug` for the error type"),
        ("debug_field", format!("let c = Conn; let _s = {span} c = ?c);"),
            "`Conn` cannot be recorded with `?`: it does not implement `Debug`",
            "record it with `%` (`Display`) or as a plain value instead, or implement `Debug` for the value's type"),
        ("display_field", format!("let p = Plain; let _s = {span} %p);"),
            "`Plain` cannot be recorded with `%`: it does not implement `Display`",
            "record it with `?` (`Debug`) or as a plain value instead, or implement `Display` for the value's type"),
    ];
    for (name, body, message, fix) in cases {
        let stderr = match compile(name, &format!("{types}\n{body}")) {
            Ok(()) => panic!("{name}: compiled, expected {message:?}"),
            Err(stderr) => stderr,
        };
        assert_eq!(stderr.matches("error[").count(), 1, "{name}: expected one error in:\n{stderr}");
        assert!(stderr.contains(&format!("error[E0277]: {message}\n")), "{name}: expected {message:?} in:\n{stderr}");
        assert!(stderr.contains(&format!("= note: {fix}\n")), "{name}: expected the note {fix:?} in:\n{stderr}");
        assert!(!stderr.contains("__private"), "{name}: the message shows an internal path:\n{stderr}");
        // The forms `#[instrument]` writes name no helper macro either.
        let written_by_the_attribute = ["parameter", "return", "error"].iter().any(|form| name.starts_with(form));
        assert!(
            !(written_by_the_attribute && stderr.contains("__vexil")),
            "{name}: the message names a helper:\n{stderr}"
        );
    }
}
