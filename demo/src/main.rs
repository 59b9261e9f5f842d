//! A small program instrumented with `vexil`, printing the console tree of its spans and
//! events. `VEXIL_LEVEL=debug` shows the debug-level span as well; `--trace FILE` writes a
//! timeline of every span and event to `FILE` instead, for Perfetto or Chromium's trace viewer.
//!
//! Every function carries `#[vexil::instrument]`: its span takes the function's name and
//! records its parameters; `ret` and `err` add events for the value returned and the error.

mod executor;

use std::collections::BTreeMap;
use std::num::ParseIntError;
use std::process::ExitCode;

use vexil::console::Console;
use vexil::timeline::Timeline;
use vexil::{event, Level};

#[vexil::instrument(ret)]
fn word_count(text: &str) -> usize {
    text.split_whitespace().count()
}

#[vexil::instrument(err)]
fn parse_port(text: &str) -> Result<u16, ParseIntError> {
    text.trim().parse::<u16>()
}

#[derive(Debug)]
#[allow(dead_code)] // read through `Debug` only
struct Profile {
    user_id: u64,
    name: String,
}

#[vexil::instrument(level = "debug")]
async fn read_record(user_id: u64) -> String {
    // Stands for waiting on storage: the task is suspended once.
    executor::yield_now().await;
    format!("user-{user_id}")
}

#[vexil::instrument(ret)]
async fn load_profile(user_id: u64) -> Profile {
    let name = read_record(user_id).await;
    Profile { user_id, name }
}

struct Cache {
    name: &'static str,
    entries: BTreeMap<String, u32>,
}

impl Cache {
    #[vexil::instrument(skip(self), fields(cache = self.name, size = self.entries.len()))]
    fn lookup(&self, key: &str) -> Option<u32> {
        self.entries.get(key).copied()
    }
}

#[vexil::instrument]
fn run() {
    let words = word_count("the quick brown fox");
    let ports: Vec<_> = ["8080", "80 80"].into_iter().map(parse_port).collect();
    let profile = executor::block_on(load_profile(42));
    let cache = Cache { name: "sessions", entries: BTreeMap::from([("alice".to_string(), 3), ("bob".to_string(), 5)]) };
    let hits: Vec<_> = ["bob", "carol"].into_iter().map(|key| cache.lookup(key)).collect();

    event!(target: module_path!(), Level::INFO, words = words, ports = ?ports, name = %profile.name, hits = ?hits);
}

fn main() -> ExitCode {
    let args: Vec<String> = std::env::args().skip(1).collect();
    match args.as_slice() {
        [] => {
            if let Err(error) = vexil::collector::set_global(Console::from_env()) {
                eprintln!("vexil-demo: {error}");
            }
            run();
            ExitCode::SUCCESS
        }
        [flag, path] if flag == "--trace" => write_trace(path),
        _ => {
            eprintln!("usage: vexil-demo [--trace FILE]");
            ExitCode::from(2)
        }
    }
}

fn write_trace(path: &str) -> ExitCode {
    let written = Timeline::create(path).and_then(|timeline| {
        let _guard = vexil::collector::set_default(timeline.clone());
        run();
        timeline.finish()
    });
    match written {
        Ok(()) => ExitCode::SUCCESS,
        Err(error) => {
            eprintln!("vexil-demo: cannot write the trace to {path}: {error}");
            ExitCode::FAILURE
        }
    }
}
