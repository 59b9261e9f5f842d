//! A function with hundreds of recorded parameters and custom fields compiles at the default
//! recursion limit, and records every field with its value.

use std::fmt::Write;
use std::path::Path;
use std::time::Duration;

use vexil_e2e::rustc::Toolchain;

const PARAMETERS: usize = 300;
const CUSTOM_FIELDS: usize = 300;

// Parameters alternate between a plain value (`u16`) and one recorded with `Debug`
// (`Option<u16>`); custom fields are `name = value`, values plain or formatted.
fn program() -> String {
    let mut parameters = String::new();
    let mut arguments = String::new();
    for i in 0..PARAMETERS {
        let ty = if i % 2 == 0 { "u16" } else { "Option<u16>" };
        let value = if i % 2 == 0 { format!("{i}") } else { format!("Some({i})") };
        write!(parameters, "p{i}: {ty}, ").unwrap();
        write!(arguments, "{value}, ").unwrap();
    }
    let mut fields = String::new();
    for i in 0..CUSTOM_FIELDS {
        match i % 4 {
            0 | 1 => write!(fields, "c{i} = {i}_u32, ").unwrap(),
            2 => write!(fields, "c{i} = vexil::field::display(p0), ").unwrap(),
            _ => write!(fields, "c{i} = vexil::field::debug(p1), ").unwrap(),
        }
    }
    format!(
        "#[vexil_attributes::instrument(fields({fields}))]\n\
         #[allow(clippy::too_many_arguments)]\n\
         fn wide({parameters}) {{}}\n\
         fn main() {{\n\
             let recorder = vexil::recording::Recorder::new();\n\
             vexil::collector::with_default(recorder.clone(), || wide({arguments}));\n\
             let span = recorder.recording().span_named(\"wide\").cloned().expect(\"the span\");\n\
             for field in &span.fields {{\n\
                 println!(\"{{}}={{}}\", field.name, field.value.as_ref().map_or(String::new(), |v| v.to_string()));\n\
             }}\n\
         }}\n"
    )
}

#[test]
fn hundreds_of_parameters_and_custom_fields_compile_and_are_recorded() {
    let toolchain = Toolchain::locate().unwrap();
    let dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("long_field_lists");
    std::fs::create_dir_all(&dir).unwrap();
    let source = dir.join("wide.rs");
    std::fs::write(&source, program()).unwrap();

    let stdout = toolchain.build_and_run(&source, &dir, "wide", Duration::from_secs(120));
    let lines: Vec<&str> = stdout.lines().collect();
    let mut want: Vec<String> =
        (0..PARAMETERS).map(|i| if i % 2 == 0 { format!("p{i}={i}") } else { format!("p{i}=Some({i})") }).collect();
    want.extend((0..CUSTOM_FIELDS).map(|i| match i % 4 {
        0 | 1 => format!("c{i}={i}"),
        2 => format!("c{i}=0"),
        _ => format!("c{i}=Some(1)"),
    }));
    assert_eq!(lines, want);
}
