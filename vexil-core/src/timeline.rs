//! A collector that writes a timeline of the run in the trace-event JSON format, which
//! Perfetto (<https://ui.perfetto.dev>) and Chromium's trace viewer open.
//!
//! Each time a span is entered and left on a thread becomes a begin (`"ph":"B"`) and an end
//! (`"ph":"E"`) event on that thread, with the span's fields as `args`; an event becomes an
//! instant (`"ph":"i"`) on its thread, its fields as `args`. A value recorded while the span
//! is entered is written on its end, one recorded after its last end on an instant named
//! after the span at its close. Times are microseconds since the
//! timeline was made. Events are written as they happen, through a buffer; the file is
//! complete once [`Timeline::finish`] has run, which the last handle does when dropped.
//!
//! ```no_run
//! let timeline = vexil::timeline::Timeline::create("trace.json")?;
//! let _guard = vexil::collector::set_default(timeline.clone());
//! // ... the instrumented program runs ...
//! timeline.finish()?;
//! # Ok::<(), std::io::Error>(())
//! ```

use std::cell::Cell;
use std::collections::{HashMap, HashSet};
use std::fmt::Write as _;
use std::fs::File;
use std::io::{self, BufWriter, Write};
use std::path::Path;
use std::sync::atomic::{AtomicU64, AtomicU8, Ordering};
use std::sync::{Arc, Mutex, MutexGuard, PoisonError};
use std::time::Instant;

use crate::collector::{Collector, EventAttrs, SpanAttrs};
use crate::field::{FieldSet, FieldValue};
use crate::level::max_level_code;
use crate::{Id, Level};

/// Writes spans and events as a trace-event timeline; clones share one output.
#[derive(Clone)]
pub struct Timeline {
    shared: Arc<Shared>,
}

struct Shared {
    max_level: AtomicU8,
    state: Mutex<State>,
}

struct State {
    out: BufWriter<Box<dyn Write + Send>>,
    started: Instant,
    pid: u32,
    // Whether an event was written, so the next one needs a comma.
    wrote_any: bool,
    finished: bool,
    // The first error met while writing; reported by `finish`.
    error: Option<io::Error>,
    spans: HashMap<Id, OpenSpan>,
    made: usize,
    // The threads named in the timeline so far.
    threads: HashSet<u64>,
}

struct OpenSpan {
    name: String,
    target: String,
    // The fields as the members of a JSON object, without braces.
    args: String,
    // The members recorded since the span's fields were last written (at a begin, an end,
    // or at the close): a value recorded while the span is entered goes on its end, one
    // recorded after its last end on an instant at the close, so that none is lost.
    unwritten: String,
}

impl Timeline {
    /// Writes the timeline to a new file at `path`, replacing one that is there.
    pub fn create(path: impl AsRef<Path>) -> io::Result<Timeline> {
        Ok(Timeline::with_writer(File::create(path)?))
    }

    /// Writes the timeline to `out`, up to every level.
    pub fn with_writer(out: impl Write + Send + 'static) -> Timeline {
        let out: Box<dyn Write + Send> = Box::new(out);
        let mut state = State {
            out: BufWriter::new(out),
            started: Instant::now(),
            pid: std::process::id(),
            wrote_any: false,
            finished: false,
            error: None,
            spans: HashMap::new(),
            made: 0,
            threads: HashSet::new(),
        };
        state.write_raw("[\n");
        Timeline {
            shared: Arc::new(Shared {
                max_level: AtomicU8::new(max_level_code(Some(Level::TRACE))),
                state: Mutex::new(state),
            }),
        }
    }

    /// Records up to `max` (`None`: nothing).
    pub fn with_max_level(self, max: Option<Level>) -> Timeline {
        self.shared.max_level.store(max_level_code(max), Ordering::Relaxed);
        crate::collector::refresh_max_levels();
        self
    }

    /// Writes out what is buffered.
    pub fn flush(&self) -> io::Result<()> {
        let mut state = self.lock();
        state.out.flush()
    }

    /// Completes the timeline and writes it out; later spans and events are not recorded.
    /// Gives the first error met while writing, if any.
    pub fn finish(&self) -> io::Result<()> {
        self.lock().finish()
    }

    fn lock(&self) -> MutexGuard<'_, State> {
        self.shared.state.lock().unwrap_or_else(PoisonError::into_inner)
    }
}

impl Drop for Shared {
    fn drop(&mut self) {
        let state = self.state.get_mut().unwrap_or_else(PoisonError::into_inner);
        // Nobody is left to hear of an error here.
        let _ = state.finish();
    }
}

impl State {
    fn finish(&mut self) -> io::Result<()> {
        if !self.finished {
            self.finished = true;
            self.write_raw("\n]\n");
            if let Err(error) = self.out.flush() {
                self.error.get_or_insert(error);
            }
        }
        match self.error.take() {
            Some(error) => Err(error),
            None => Ok(()),
        }
    }

    fn write_raw(&mut self, text: &str) {
        if self.error.is_none() {
            if let Err(error) = self.out.write_all(text.as_bytes()) {
                self.error = Some(error);
            }
        }
    }

    fn micros(&self) -> f64 {
        self.started.elapsed().as_nanos() as f64 / 1_000.0
    }

    // One event object; `members` are its members after the common ones, with leading commas.
    fn write_event(&mut self, name: &str, phase: char, members: &str) {
        if self.finished {
            return;
        }
        let tid = thread_number();
        if self.threads.insert(tid) {
            let thread = std::thread::current();
            let thread_name = thread.name().map_or_else(|| format!("thread {tid}"), str::to_string);
            let metadata = format!(
                r#"{{"name":"thread_name","ph":"M","pid":{},"tid":{tid},"args":{{"name":{}}}}}"#,
                self.pid,
                json_string(&thread_name)
            );
            self.push(&metadata);
        }
        let event = format!(
            r#"{{"name":{},"ph":"{phase}","ts":{:.3},"pid":{},"tid":{tid}{members}}}"#,
            json_string(name),
            self.micros(),
            self.pid
        );
        self.push(&event);
    }

    fn push(&mut self, object: &str) {
        if self.wrote_any {
            self.write_raw(",\n");
        }
        self.wrote_any = true;
        self.write_raw(object);
    }
}

// A small number for the current thread, the same for the whole process.
fn thread_number() -> u64 {
    static NEXT: AtomicU64 = AtomicU64::new(1);
    thread_local! {
        static NUMBER: Cell<u64> = const { Cell::new(0) };
    }
    NUMBER
        .try_with(|number| {
            if number.get() == 0 {
                number.set(NEXT.fetch_add(1, Ordering::Relaxed));
            }
            number.get()
        })
        .unwrap_or(0)
}

impl Collector for Timeline {
    fn max_level(&self) -> Option<Level> {
        Level::from_code(self.shared.max_level.load(Ordering::Relaxed))
    }

    fn new_span(&self, attrs: &SpanAttrs<'_>) -> Id {
        let mut args = String::new();
        append_args(&mut args, attrs.fields);
        let mut state = self.lock();
        let id = Id::nth(state.made);
        state.made += 1;
        let span =
            OpenSpan { name: attrs.name.to_string(), target: attrs.target.to_string(), args, unwritten: String::new() };
        state.spans.insert(id, span);
        id
    }

    fn record(&self, id: Id, fields: &FieldSet<'_>) {
        let mut more = String::new();
        append_args(&mut more, fields);
        if let Some(span) = self.lock().spans.get_mut(&id) {
            join_members(&mut span.args, &more);
            join_members(&mut span.unwritten, &more);
        }
    }

    fn follows_from(&self, _span: Id, _cause: Id) {}

    fn event(&self, attrs: &EventAttrs<'_>) {
        let name = event_name(attrs.fields);
        let mut args = String::new();
        append_args(&mut args, attrs.fields);
        let members = format!(r#","s":"t","cat":{},"args":{{{args}}}"#, json_string(attrs.target));
        self.lock().write_event(&name, 'i', &members);
    }

    fn enter(&self, id: Id) {
        let mut state = self.lock();
        let Some(span) = state.spans.get_mut(&id) else { return };
        span.unwritten.clear();
        let name = span.name.clone();
        let members = format!(r#","cat":{},"args":{{{}}}"#, json_string(&span.target), span.args);
        state.write_event(&name, 'B', &members);
    }

    fn exit(&self, id: Id) {
        let mut state = self.lock();
        let Some(span) = state.spans.get_mut(&id) else { return };
        let unwritten = std::mem::take(&mut span.unwritten);
        let name = span.name.clone();
        // Trace viewers add an end's arguments to its slice.
        let members = if unwritten.is_empty() { String::new() } else { format!(r#","args":{{{unwritten}}}"#) };
        state.write_event(&name, 'E', &members);
    }

    fn close(&self, id: Id) {
        let mut state = self.lock();
        let Some(span) = state.spans.remove(&id) else { return };
        if !span.unwritten.is_empty() {
            let members = format!(r#","s":"t","cat":{},"args":{{{}}}"#, json_string(&span.target), span.unwritten);
            state.write_event(&span.name, 'i', &members);
        }
    }
}

// An instant's name: its `message`, else the names of its fields.
fn event_name(fields: &FieldSet<'_>) -> String {
    let message = fields.iter().find(|(name, _)| *name == "message").and_then(|(_, value)| value.field_value());
    match message {
        Some(FieldValue::Str(text) | FieldValue::Debug(text) | FieldValue::Display(text)) => text,
        Some(other) => other.to_string(),
        None => fields.iter().map(|(name, _)| *name).collect::<Vec<_>>().join(", "),
    }
}

// Appends the members `more` to the members `out`, with a comma between the two.
fn join_members(out: &mut String, more: &str) {
    if !out.is_empty() && !more.is_empty() {
        out.push(',');
    }
    out.push_str(more);
}

// Appends `"name":value` members for the fields that have a value, comma-separated.
fn append_args(out: &mut String, fields: &FieldSet<'_>) {
    for (name, value) in fields {
        let Some(value) = value.field_value() else { continue };
        if !out.is_empty() {
            out.push(',');
        }
        out.push_str(&json_string(name));
        out.push(':');
        out.push_str(&json_value(&value));
    }
}

// Numbers that a JSON reader keeps exactly (up to 2^53) are written as numbers, others as text.
fn json_value(value: &FieldValue) -> String {
    const EXACT: u128 = 1 << 53;
    match value {
        FieldValue::Bool(value) => value.to_string(),
        FieldValue::Signed(value) if value.unsigned_abs() <= EXACT => value.to_string(),
        FieldValue::Unsigned(value) if *value <= EXACT => value.to_string(),
        FieldValue::F32(value) if value.is_finite() => format!("{value:?}"),
        FieldValue::F64(value) if value.is_finite() => format!("{value:?}"),
        FieldValue::Str(text) | FieldValue::Debug(text) | FieldValue::Display(text) => json_string(text),
        other => json_string(&other.to_string()),
    }
}

/// `text` as a JSON string literal.
fn json_string(text: &str) -> String {
    let mut out = String::with_capacity(text.len() + 2);
    out.push('"');
    for c in text.chars() {
        match c {
            '"' => out.push_str("\\\""),
            '\\' => out.push_str("\\\\"),
            '\n' => out.push_str("\\n"),
            '\r' => out.push_str("\\r"),
            '\t' => out.push_str("\\t"),
            c if u32::from(c) < 0x20 => {
                let _ = write!(out, "\\u{:04x}", u32::from(c));
            }
            c => out.push(c),
        }
    }
    out.push('"');
    out
}
