//! A small program instrumented with `vexil`, printing the console tree of its spans and
//! events. `VEXIL_LEVEL=debug` shows the debug-level span as well.
//!
//! Each function is instrumented by hand for now; the comment above it is the attribute that
//! will replace the hand-written lines marked `instrumentation`.

mod executor;

use std::collections::BTreeMap;
use std::num::ParseIntError;

use vexil::console::Console;
use vexil::{event, span, Instrument, Level};

// #[instrument(ret)]
fn word_count(text: &str) -> usize {
    let span = span!(target: module_path!(), Level::INFO, "word_count", text = text); // instrumentation
    let _entered = span.enter(); // instrumentation
    let count = text.split_whitespace().count();
    event!(target: module_path!(), Level::INFO, return = ?count); // instrumentation
    count
}

// #[instrument(err)]
fn parse_port(text: &str) -> Result<u16, ParseIntError> {
    let span = span!(target: module_path!(), Level::INFO, "parse_port", text = text); // instrumentation
    let _entered = span.enter(); // instrumentation
    let port = text.trim().parse::<u16>();
    if let Err(e) = &port {
        event!(target: module_path!(), Level::ERROR, error = %e); // instrumentation
    }
    port
}

#[derive(Debug)]
#[allow(dead_code)] // read through `Debug` only
struct Profile {
    user_id: u64,
    name: String,
}

// #[instrument(level = "debug")]
async fn read_record(user_id: u64) -> String {
    let span = span!(target: module_path!(), Level::DEBUG, "read_record", user_id = user_id); // instrumentation
    async move {
        // Stands for waiting on storage: the task is suspended once.
        executor::yield_now().await;
        format!("user-{user_id}")
    }
    .instrument(span) // instrumentation
    .await
}

// #[instrument(ret)]
async fn load_profile(user_id: u64) -> Profile {
    let span = span!(target: module_path!(), Level::INFO, "load_profile", user_id = user_id); // instrumentation
    async move {
        let name = read_record(user_id).await;
        let profile = Profile { user_id, name };
        event!(target: module_path!(), Level::INFO, return = ?profile); // instrumentation
        profile
    }
    .instrument(span) // instrumentation
    .await
}

struct Cache {
    name: &'static str,
    entries: BTreeMap<String, u32>,
}

impl Cache {
    // #[instrument(skip(self), fields(cache = self.name, size = self.entries.len()))]
    fn lookup(&self, key: &str) -> Option<u32> {
        let span = span!(target: module_path!(), Level::INFO, "lookup", key = key, cache = self.name, size = self.entries.len()); // instrumentation
        let _entered = span.enter(); // instrumentation
        self.entries.get(key).copied()
    }
}

// #[instrument]
fn run() {
    let span = span!(target: module_path!(), Level::INFO, "run"); // instrumentation
    let _entered = span.enter(); // instrumentation

    let words = word_count("the quick brown fox");
    let ports: Vec<_> = ["8080", "80 80"].into_iter().map(parse_port).collect();
    let profile = executor::block_on(load_profile(42));
    let cache = Cache { name: "sessions", entries: BTreeMap::from([("alice".to_string(), 3), ("bob".to_string(), 5)]) };
    let hits: Vec<_> = ["bob", "carol"].into_iter().map(|key| cache.lookup(key)).collect();

    event!(target: module_path!(), Level::INFO, words = words, ports = ?ports, name = %profile.name, hits = ?hits);
}

fn main() {
    if let Err(error) = vexil::collector::set_global(Console::from_env()) {
        eprintln!("vexil-demo: {error}");
    }
    run();
}
