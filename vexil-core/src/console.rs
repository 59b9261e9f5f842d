//! A collector that prints a tree of spans and events as they happen.
//!
//! ```text
//! ┌ INFO  app: load{path="a.toml"}
//! │ ┌ DEBUG app: parse{bytes=120}
//! │ │ • DEBUG app: return=Config { port: 80 }
//! │ └ parse closed after 15.2µs (busy 11.0µs)
//! │ + recorded port=80
//! └ load closed after 81.7µs (busy 52.3µs)
//! ```
//!
//! A span opens with `┌` when it is made and ends with `└` when its last handle is dropped,
//! showing the time since it was made and the time it was entered. Events (`•`), values
//! recorded later (`+`) and follows-from links (`↳`) appear inside the span they belong to.
//! A line that does not follow the lines of its own span, as when tasks take turns, names
//! its span: `│ • INFO  app: step=2 (in fetch{id=7})`.

use std::collections::HashMap;
use std::fmt::Write as _;
use std::io::{self, Write};
use std::sync::atomic::{AtomicU8, Ordering};
use std::sync::{Mutex, MutexGuard, PoisonError, RwLock};
use std::time::{Duration, Instant};

use crate::collector::{Collector, EventAttrs, SpanAttrs};
use crate::field::{fields_text, FieldSet, RecordedField};
use crate::filter::Directives;
use crate::level::max_level_code;
use crate::{Id, Level};

/// The environment variable that [`Console::from_env`] reads the maximum level from.
pub const LEVEL_VARIABLE: &str = "VEXIL_LEVEL";

/// The maximum level when none is given.
pub const DEFAULT_MAX_LEVEL: Level = Level::INFO;

/// Prints spans and events to standard error (as logging does, apart from the program's own
/// output) or to a writer of the program's choice.
pub struct Console {
    // The most verbose level of `directives`, read on every check.
    max_level: AtomicU8,
    directives: RwLock<Directives>,
    state: Mutex<State>,
}

struct State {
    out: Box<dyn Write + Send>,
    spans: HashMap<Id, OpenSpan>,
    made: usize,
    // The span that the last line was printed in (for a `┌` line, the new span): a line of
    // another span does not sit under its span's lines, so it names its span.
    last: Option<Id>,
}

struct OpenSpan {
    name: String,
    // The name and fields, as its `┌` line shows them.
    label: String,
    parent: Option<Id>,
    depth: usize,
    made_at: Instant,
    busy: Duration,
    // Nested enters count once towards the busy time.
    entered: usize,
    entered_at: Option<Instant>,
}

impl Default for Console {
    fn default() -> Console {
        Console::new()
    }
}

impl Console {
    /// Prints to standard error up to [`DEFAULT_MAX_LEVEL`].
    pub fn new() -> Console {
        Console {
            max_level: AtomicU8::new(max_level_code(Some(DEFAULT_MAX_LEVEL))),
            directives: RwLock::new(Directives::everywhere(Some(DEFAULT_MAX_LEVEL))),
            state: Mutex::new(State { out: Box::new(io::stderr()), spans: HashMap::new(), made: 0, last: None }),
        }
    }

    /// Prints to standard error what the directives in `VEXIL_LEVEL` let through (see
    /// [`Directives`]: `warn`, `app=debug`, `warn,app::db=trace`, levels in any case, `off`
    /// for none), else up to [`DEFAULT_MAX_LEVEL`]. A directive that cannot be read is named
    /// on standard error, one line each, and the others apply.
    pub fn from_env() -> Console {
        let console = Console::new();
        if let Some(text) = std::env::var_os(LEVEL_VARIABLE) {
            let (directives, errors) = Directives::parse_with_default(&text.to_string_lossy(), Some(DEFAULT_MAX_LEVEL));
            for error in errors {
                eprintln!("vexil: {LEVEL_VARIABLE}: {error}");
            }
            console.set_directives(directives);
        }
        console
    }

    /// Prints what `directives` let through.
    pub fn with_directives(self, directives: Directives) -> Console {
        self.set_directives(directives);
        self
    }

    /// Changes the directives in force.
    pub fn set_directives(&self, directives: Directives) {
        let max = directives.max_level();
        *self.directives.write().unwrap_or_else(PoisonError::into_inner) = directives;
        self.max_level.store(max_level_code(max), Ordering::Relaxed);
        crate::collector::refresh_max_levels();
    }

    /// Prints to `out` instead of standard error: any writer, such as standard output or a
    /// file.
    pub fn with_writer(self, out: impl Write + Send + 'static) -> Console {
        self.lock().out = Box::new(out);
        self
    }

    /// Prints up to `max` for every target (`None`: nothing).
    pub fn with_max_level(self, max: Option<Level>) -> Console {
        self.set_max_level(max);
        self
    }

    /// Prints up to `max` for every target (`None`: nothing).
    pub fn set_max_level(&self, max: Option<Level>) {
        self.set_directives(Directives::everywhere(max));
    }

    fn lock(&self) -> MutexGuard<'_, State> {
        self.state.lock().unwrap_or_else(PoisonError::into_inner)
    }
}

impl State {
    // The depth of the lines inside a span; 0 outside any span.
    fn inner_depth(&self, span: Option<Id>) -> usize {
        span.and_then(|id| self.spans.get(&id)).map_or(0, |open| open.depth + 1)
    }

    fn name(&self, id: Id) -> String {
        self.spans.get(&id).map_or_else(|| format!("#{}", id.into_u64()), |open| open.name.clone())
    }

    // Prints a line inside `span` (outside any span for `None`); `then` is the span that the
    // next line in place would be in.
    fn line_in(&mut self, span: Option<Id>, text: &str, then: Option<Id>) {
        let mut text = text.to_string();
        if let Some(id) = span.filter(|id| self.last != Some(*id)) {
            let label = self.spans.get(&id).map_or_else(|| format!("#{}", id.into_u64()), |open| open.label.clone());
            let _ = write!(text, " (in {label})");
        }
        self.last = then;
        self.line(self.inner_depth(span), &text);
    }

    fn line(&mut self, depth: usize, text: &str) {
        let mut line = "│ ".repeat(depth);
        line.push_str(text);
        line.push('\n');
        // Output is best effort: a closed pipe must not stop the program.
        let _ = self.out.write_all(line.as_bytes());
        let _ = self.out.flush();
    }
}

impl Collector for Console {
    fn max_level(&self) -> Option<Level> {
        Level::from_code(self.max_level.load(Ordering::Relaxed))
    }

    fn enabled(&self, target: &str, level: Level) -> bool {
        self.directives.read().unwrap_or_else(PoisonError::into_inner).enabled(target, level)
    }

    fn new_span(&self, attrs: &SpanAttrs<'_>) -> Id {
        let fields = fields_text(&RecordedField::collect(attrs.fields));
        let mut state = self.lock();
        let id = Id::nth(state.made);
        state.made += 1;
        let depth = state.inner_depth(attrs.parent);
        let mut label = attrs.name.to_string();
        if !fields.is_empty() {
            let _ = write!(label, "{{{fields}}}");
        }
        state.line_in(attrs.parent, &format!("┌ {:<5} {}: {label}", attrs.level, attrs.target), Some(id));
        let open = OpenSpan {
            name: attrs.name.to_string(),
            label,
            parent: attrs.parent,
            depth,
            made_at: Instant::now(),
            busy: Duration::ZERO,
            entered: 0,
            entered_at: None,
        };
        state.spans.insert(id, open);
        id
    }

    fn record(&self, id: Id, fields: &FieldSet<'_>) {
        let fields = fields_text(&RecordedField::collect(fields));
        self.lock().line_in(Some(id), &format!("+ recorded {fields}"), Some(id));
    }

    fn follows_from(&self, id: Id, cause: Id) {
        let mut state = self.lock();
        let cause = state.name(cause);
        state.line_in(Some(id), &format!("↳ follows from {cause}"), Some(id));
    }

    fn event(&self, attrs: &EventAttrs<'_>) {
        let fields = fields_text(&RecordedField::collect(attrs.fields));
        self.lock().line_in(attrs.span, &format!("• {:<5} {}: {fields}", attrs.level, attrs.target), attrs.span);
    }

    fn enter(&self, id: Id) {
        if let Some(open) = self.lock().spans.get_mut(&id) {
            if open.entered == 0 {
                open.entered_at = Some(Instant::now());
            }
            open.entered += 1;
        }
    }

    fn exit(&self, id: Id) {
        if let Some(open) = self.lock().spans.get_mut(&id) {
            open.entered = open.entered.saturating_sub(1);
            if open.entered == 0 {
                if let Some(since) = open.entered_at.take() {
                    open.busy += since.elapsed();
                }
            }
        }
    }

    fn close(&self, id: Id) {
        let mut state = self.lock();
        let Some(open) = state.spans.remove(&id) else { return };
        let busy = open.busy + open.entered_at.map_or(Duration::ZERO, |since| since.elapsed());
        let text = format!(
            "└ {} closed after {} (busy {})",
            open.name,
            format_duration(open.made_at.elapsed()),
            format_duration(busy)
        );
        state.last = open.parent;
        state.line(open.depth, &text);
    }
}

/// A duration rounded to three significant digits, with its unit: `512ns`, `12.3µs`,
/// `4.05ms`, `1.20s`.
pub fn format_duration(duration: Duration) -> String {
    let nanos = duration.as_nanos();
    if nanos < 1_000 {
        return format!("{nanos}ns");
    }
    let mut scale = 1;
    while nanos / scale >= 1_000 {
        scale *= 10;
    }
    // Round first, so that 999.9µs comes out as 1.00ms and not as 1000µs.
    let rounded = (nanos + scale / 2) / scale * scale;
    let (unit_nanos, unit) = match rounded {
        n if n < 1_000_000 => (1e3, "µs"),
        n if n < 1_000_000_000 => (1e6, "ms"),
        _ => (1e9, "s"),
    };
    let value = rounded as f64 / unit_nanos;
    let decimals = if value < 10.0 {
        2
    } else if value < 100.0 {
        1
    } else {
        0
    };
    format!("{value:.decimals$}{unit}")
}
