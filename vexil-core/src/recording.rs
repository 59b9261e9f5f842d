//! A collector that keeps every span, event, enter and exit as plain data, for tests.

use std::sync::atomic::{AtomicU8, Ordering};
use std::sync::{Arc, Mutex, MutexGuard, PoisonError};

use crate::collector::{Collector, EventAttrs, SpanAttrs};
use crate::field::{fields_text, FieldSet, FieldValue, RecordedField};
use crate::level::max_level_code;
use crate::{Id, Level};

/// A span as recorded.
#[derive(Clone, Debug, PartialEq)]
pub struct SpanRecord {
    /// The id the recorder gave the span.
    pub id: Id,
    /// The span's name.
    pub name: String,
    /// The span's target.
    pub target: String,
    /// The span's level.
    pub level: Level,
    /// The span's parent, explicit or contextual.
    pub parent: Option<Id>,
    /// In the order written; values recorded later replace the declared ones.
    pub fields: Vec<RecordedField>,
    /// The causes, in the order linked.
    pub follows_from: Vec<Id>,
    /// Whether the span's last handle is gone.
    pub closed: bool,
}

impl SpanRecord {
    /// The value of the field `name`; `None` when absent or without a value.
    pub fn field(&self, name: &str) -> Option<&FieldValue> {
        self.fields.iter().find(|field| field.name == name)?.value.as_ref()
    }
}

/// An event as recorded.
#[derive(Clone, Debug, PartialEq)]
pub struct EventRecord {
    /// The event's target.
    pub target: String,
    /// The event's level.
    pub level: Level,
    /// The span it happened in.
    pub span: Option<Id>,
    /// The event's fields, in the order written.
    pub fields: Vec<RecordedField>,
}

/// One step, in the order things happened.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum Activity {
    /// A span was made.
    NewSpan(Id),
    /// A span was entered.
    Enter(Id),
    /// A span was left.
    Exit(Id),
    /// The event at this index of [`Recording::events`].
    Event(usize),
    /// Values recorded into an existing span.
    Record(Id),
    /// The span (first) follows from the cause (second).
    FollowsFrom(Id, Id),
    /// A span's last handle was dropped.
    Close(Id),
}

/// Everything recorded so far.
#[derive(Clone, Debug, Default, PartialEq)]
pub struct Recording {
    /// In the order made; the span numbered `n` is at index `n - 1`.
    pub spans: Vec<SpanRecord>,
    /// In the order recorded.
    pub events: Vec<EventRecord>,
    /// Every step, in order.
    pub activity: Vec<Activity>,
}

impl Recording {
    /// The span with the id `id`.
    pub fn span(&self, id: Id) -> Option<&SpanRecord> {
        let index = usize::try_from(id.into_u64() - 1).ok()?;
        self.spans.get(index)
    }

    /// The first span named `name`.
    pub fn span_named(&self, name: &str) -> Option<&SpanRecord> {
        self.spans.iter().find(|span| span.name == name)
    }

    /// The activity as short lines such as `new f{a=1}`, `enter f`, `event in f: x=2`,
    /// `record f{b=3}`, `f follows from g`, `exit f` and `close f`.
    pub fn lines(&self) -> Vec<String> {
        self.activity.iter().map(|step| self.line(*step)).collect()
    }

    fn line(&self, step: Activity) -> String {
        match step {
            Activity::NewSpan(id) => {
                let span = self.span(id);
                let fields = span.map(|span| fields_text(&span.fields)).unwrap_or_default();
                if fields.is_empty() {
                    format!("new {}", self.name(id))
                } else {
                    format!("new {}{{{fields}}}", self.name(id))
                }
            }
            Activity::Enter(id) => format!("enter {}", self.name(id)),
            Activity::Exit(id) => format!("exit {}", self.name(id)),
            Activity::Close(id) => format!("close {}", self.name(id)),
            Activity::Record(id) => format!("record {}", self.name(id)),
            Activity::FollowsFrom(span, cause) => {
                format!("{} follows from {}", self.name(span), self.name(cause))
            }
            Activity::Event(index) => match self.events.get(index) {
                Some(event) => {
                    let fields = fields_text(&event.fields);
                    match event.span {
                        Some(span) => format!("event in {}: {fields}", self.name(span)),
                        None => format!("event: {fields}"),
                    }
                }
                None => format!("event #{index}"),
            },
        }
    }

    fn name(&self, id: Id) -> String {
        match self.span(id) {
            Some(span) => span.name.clone(),
            None => format!("#{}", id.into_u64()),
        }
    }
}

/// Records everything into a shared [`Recording`]; clones share it.
///
/// Records every level unless told otherwise; log output is off.
#[derive(Clone)]
pub struct Recorder {
    shared: Arc<Shared>,
}

struct Shared {
    recording: Mutex<Recording>,
    max_level: AtomicU8,
    log_level: AtomicU8,
}

impl Default for Recorder {
    fn default() -> Recorder {
        Recorder::new()
    }
}

impl Recorder {
    /// An empty recording, every level recorded.
    pub fn new() -> Recorder {
        Recorder {
            shared: Arc::new(Shared {
                recording: Mutex::new(Recording::default()),
                max_level: AtomicU8::new(max_level_code(Some(Level::TRACE))),
                log_level: AtomicU8::new(max_level_code(None)),
            }),
        }
    }

    /// Sets the most verbose level recorded (`None`: nothing); takes effect at once for
    /// every clone.
    pub fn set_max_level(&self, max: Option<Level>) {
        self.shared.max_level.store(max_level_code(max), Ordering::Relaxed);
        crate::collector::refresh_max_levels();
    }

    /// Records up to `max` (`None`: nothing).
    pub fn with_max_level(self, max: Option<Level>) -> Recorder {
        self.set_max_level(max);
        self
    }

    /// Turns log output on up to `max` (`None`: off), as `if_log_enabled!` sees it.
    pub fn set_log_level(&self, max: Option<Level>) {
        self.shared.log_level.store(max_level_code(max), Ordering::Relaxed);
        crate::collector::refresh_max_levels();
    }

    /// A copy of everything recorded so far.
    pub fn recording(&self) -> Recording {
        self.lock().clone()
    }

    fn lock(&self) -> MutexGuard<'_, Recording> {
        // A test that panicked while recording leaves data worth reading.
        self.shared.recording.lock().unwrap_or_else(PoisonError::into_inner)
    }

    fn with_span(&self, id: Id, change: impl FnOnce(&mut SpanRecord)) {
        let mut recording = self.lock();
        let index = usize::try_from(id.into_u64() - 1).ok();
        if let Some(span) = index.and_then(|index| recording.spans.get_mut(index)) {
            change(span);
        }
    }
}

impl Collector for Recorder {
    fn max_level(&self) -> Option<Level> {
        Level::from_code(self.shared.max_level.load(Ordering::Relaxed))
    }

    fn max_log_level(&self) -> Option<Level> {
        Level::from_code(self.shared.log_level.load(Ordering::Relaxed))
    }

    fn new_span(&self, attrs: &SpanAttrs<'_>) -> Id {
        // Copy the values out before taking the lock: formatting runs user code.
        let fields = RecordedField::collect(attrs.fields);
        let mut recording = self.lock();
        let id = Id::nth(recording.spans.len());
        recording.spans.push(SpanRecord {
            id,
            name: attrs.name.to_string(),
            target: attrs.target.to_string(),
            level: attrs.level,
            parent: attrs.parent,
            fields,
            follows_from: Vec::new(),
            closed: false,
        });
        recording.activity.push(Activity::NewSpan(id));
        id
    }

    fn record(&self, id: Id, fields: &FieldSet<'_>) {
        let fields = RecordedField::collect(fields);
        self.with_span(id, |span| {
            for field in fields {
                match span.fields.iter_mut().find(|old| old.name == field.name) {
                    Some(old) => old.value = field.value,
                    None => span.fields.push(field),
                }
            }
        });
        self.lock().activity.push(Activity::Record(id));
    }

    fn follows_from(&self, id: Id, cause: Id) {
        self.with_span(id, |span| span.follows_from.push(cause));
        self.lock().activity.push(Activity::FollowsFrom(id, cause));
    }

    fn event(&self, attrs: &EventAttrs<'_>) {
        let fields = RecordedField::collect(attrs.fields);
        let mut recording = self.lock();
        let index = recording.events.len();
        recording.events.push(EventRecord {
            target: attrs.target.to_string(),
            level: attrs.level,
            span: attrs.span,
            fields,
        });
        recording.activity.push(Activity::Event(index));
    }

    fn enter(&self, id: Id) {
        self.lock().activity.push(Activity::Enter(id));
    }

    fn exit(&self, id: Id) {
        self.lock().activity.push(Activity::Exit(id));
    }

    fn close(&self, id: Id) {
        self.with_span(id, |span| span.closed = true);
        self.lock().activity.push(Activity::Close(id));
    }
}
