//! Expands `#[instrument]` through the toolchain's proc-macro expansion server, the
//! process an IDE loads the plug-in into (on threads with smaller stacks than the
//! compiler's), and checks each expansion by the text of its tokens.
//!
//! Prints one line per case and `N passed, M failed`; exits with 1 when a case fails.
//! `VEXIL_IDE_SHOW=1` also prints each expansion.

mod flat;
mod server;

use std::path::{Path, PathBuf};

use serde_json::{json, Value};

use flat::Tree;
use server::Server;

/// What a case's expansion must hold, as token text (see `flat::print`).
struct Case {
    name: &'static str,
    macro_name: &'static str,
    /// The attribute's arguments; `None` for a bare `#[instrument]`.
    args: Option<&'static str>,
    item: String,
    contains: Vec<String>,
    lacks: &'static [&'static str],
    /// The expansion is the item exactly as sent.
    unchanged: bool,
}

/// Nesting depth of the deep case. The server expands on threads of its own, with
/// less stack than the compiler's; an IDE hands the macro whatever the file holds.
const DEEP: usize = 5000;

fn cases() -> Vec<Case> {
    let case = |name, macro_name, args, item: &str| Case {
        name,
        macro_name,
        args,
        item: item.to_string(),
        contains: Vec::new(),
        lacks: &[],
        unchanged: false,
    };
    vec![
        Case {
            contains: texts(&[
                "fn add ( a : u32 , b : u32 ) -> u32 {",
                ":: vexil :: span ! ( target : :: core :: module_path ! ( ) , :: vexil :: Level :: INFO , \"add\" , a = a , b = b",
                "__vexil_attr_span . enter ( )",
                "a + b",
            ]),
            ..case("plain function", "instrument", None, "fn add(a: u32, b: u32) -> u32 { a + b }")
        },
        Case {
            contains: texts(&[
                "async fn fetch ( id : u64 ) -> u64 {",
                ":: vexil :: Level :: DEBUG , \"fetch\" , id = id",
                ":: vexil :: Instrument :: instrument ( __vexil_instrument_future , __vexil_attr_span ) . await",
                "id * 2",
            ]),
            ..case("async fn", "instrument", Some("level = 2"), "async fn fetch(id: u64) -> u64 { id * 2 }")
        },
        Case {
            contains: texts(&[
                "\"parse\" , text = text",
                ":: vexil :: event ! (",
                "return = ? * __vexil_x",
                "error = % * __vexil_e",
                "text . parse ( )",
            ]),
            ..case(
                "ret and err",
                "instrument",
                Some("ret, err"),
                "fn parse(text: &str) -> Result<u32, std::num::ParseIntError> { text.parse() }",
            )
        },
        Case {
            contains: texts(&[
                "impl Store {",
                "\"get\" , key = key",
                "\"put\" , key = key , value = value",
                ":: vexil :: Level :: DEBUG",
            ]),
            lacks: &["self = "],
            ..case(
                "impl block with two methods",
                "instrument",
                Some("skip(self), level = \"debug\""),
                "impl Store { \
                 fn get(&self, key: u32) -> u32 { key } \
                 fn put(&mut self, key: u32, value: u32) { self.0 = key + value; } }",
            )
        },
        Case {
            unchanged: true,
            ..case("#[no_instrument] alone", "no_instrument", None, "fn untouched(x: u8) -> u8 { x }")
        },
        Case {
            contains: texts(&[":: core :: compile_error ! { \"unexpected end of input, unknown verbosity level"]),
            lacks: &["fn misnamed", "span !"],
            ..case("argument error", "instrument", Some("level = \"loud\""), "fn misnamed() {}")
        },
        Case {
            // The body comes back whole, every level of it.
            contains: vec![
                "fn deep ( depth : u32 ) -> u32 {".to_string(),
                "\"deep\" , depth = depth".to_string(),
                format!("{{ {}depth {}}}", "( ".repeat(DEEP), ") ".repeat(DEEP)),
            ],
            ..case(
                "body nested a few thousand levels deep",
                "instrument",
                None,
                &format!("fn deep(depth: u32) -> u32 {{ {}depth{} }}", "(".repeat(DEEP), ")".repeat(DEEP)),
            )
        },
    ]
}

/// Stack of the thread that runs the cases: the deep case's trees are decoded and
/// printed recursively.
const STACK: usize = 256 << 20;

fn texts(texts: &[&str]) -> Vec<String> {
    texts.iter().map(|t| t.to_string()).collect()
}

fn main() {
    let runner = std::thread::Builder::new().stack_size(STACK).spawn(run).expect("cannot start the runner thread");
    match runner.join().unwrap_or_else(|_| Err("the runner panicked".to_string())) {
        Ok(0) => {}
        Ok(_) => std::process::exit(1),
        Err(e) => {
            eprintln!("error: {e}");
            std::process::exit(1);
        }
    }
}

/// Runs every case on one server, as an IDE does; gives the number that failed.
fn run() -> Result<usize, String> {
    let plugin = plugin()?;
    let program = server::locate(env!("VEXIL_IDE_RUSTC"))?;
    let show = std::env::var_os("VEXIL_IDE_SHOW").is_some();
    println!("server: {}\nplug-in: {}", program.display(), plugin.display());
    let mut server = Server::start(&program)?;

    let mut failed = 0;
    let mut passed = 0;
    let mut report = |name: &str, outcome: Result<(), String>| match outcome {
        Ok(()) => {
            passed += 1;
            println!("ok    {name}");
        }
        Err(e) => {
            failed += 1;
            println!("FAIL  {name}: {e}");
        }
    };

    report("handshake and the plug-in's macros", handshake(&mut server, &plugin));
    for case in cases() {
        let outcome = expand(&mut server, &plugin, &case).and_then(|trees| {
            let text = flat::print(&trees);
            if show {
                println!("---- {}\n{text}", case.name);
            }
            check(&case, &text)
        });
        report(case.name, outcome);
    }
    // Every case ran on the one server: it must still answer, after the deep case too.
    let alive = if server.alive() {
        let again = &cases()[0];
        expand(&mut server, &plugin, again).and_then(|trees| check(again, &flat::print(&trees)))
    } else {
        Err("the server has exited".to_string())
    };
    report("the server still expands after every case", alive);
    drop(server);

    println!("{passed} passed, {failed} failed");
    Ok(failed)
}

/// The plug-in as cargo built it for this program: the newest of its builds beside
/// this program's own dependencies.
fn plugin() -> Result<PathBuf, String> {
    let exe = std::env::current_exe().map_err(|e| format!("cannot find this program: {e}"))?;
    let deps = exe.parent().ok_or("this program has no directory")?.join("deps");
    vexil_e2e::rustc::newest_plugin(&deps)
}

/// The version check, the span mode an IDE asks for, and the list of macros.
fn handshake(server: &mut Server, plugin: &Path) -> Result<(), String> {
    let version = server.request(&json!({ "ApiVersionCheck": {} }))?;
    version["ApiVersionCheck"].as_u64().ok_or(format!("unexpected version reply: {version}"))?;
    let config = server.request(&json!({ "SetConfig": { "span_mode": "Id" } }))?;
    if config["SetConfig"]["span_mode"] != "Id" {
        return Err(format!("unexpected configuration reply: {config}"));
    }
    let listed = server.request(&json!({ "ListMacros": { "dylib_path": plugin } }))?;
    let expected = json!([["instrument", "Attr"], ["no_instrument", "Attr"]]);
    if listed["ListMacros"]["Ok"] != expected {
        return Err(format!("expected the macros {expected}, got {listed}"));
    }
    Ok(())
}

/// Expands one case; a reply other than `Ok` (a refused request, the plug-in's
/// panic) is an error holding the server's words.
fn expand(server: &mut Server, plugin: &Path, case: &Case) -> Result<Vec<Tree>, String> {
    let item = flat::lex(&case.item)?;
    let attributes = match case.args {
        Some(args) => flat::encode(&flat::lex(args)?),
        None => Value::Null,
    };
    let request = json!({ "ExpandMacro": {
        "lib": plugin,
        "env": [],
        "current_dir": null,
        "macro_name": case.macro_name,
        "macro_body": flat::encode(&item),
        "attributes": attributes,
        "has_global_spans": { "def_site": 0, "call_site": 0, "mixed_site": 0 },
    }});
    let reply = server.request(&request)?;
    match reply.get("ExpandMacro").and_then(|r| r.get("Ok")) {
        Some(tree) => flat::decode(tree),
        None => Err(format!("the server did not expand: {}", abbreviate(&reply.to_string()))),
    }
}

fn check(case: &Case, text: &str) -> Result<(), String> {
    let mut problems = Vec::new();
    for wanted in &case.contains {
        if !text.contains(wanted) {
            problems.push(format!("lacks `{wanted}`"));
        }
    }
    for unwanted in case.lacks {
        if text.contains(unwanted) {
            problems.push(format!("holds `{unwanted}`"));
        }
    }
    if case.unchanged {
        let sent = flat::print(&flat::lex(&case.item)?);
        if text != sent {
            problems.push(format!("is not the item as sent, `{sent}`"));
        }
    }
    if problems.is_empty() {
        Ok(())
    } else {
        Err(format!("the expansion {}; it reads: {}", problems.join(", "), abbreviate(text)))
    }
}

/// At most a few lines of a long text, so that the deep case's failure stays readable.
fn abbreviate(text: &str) -> String {
    const LIMIT: usize = 2000;
    match text.char_indices().nth(LIMIT) {
        Some((cut, _)) => format!("{} ... ({} characters)", &text[..cut], text.chars().count()),
        None => text.to_string(),
    }
}
