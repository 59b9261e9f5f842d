//! Verbosity levels.

use core::fmt;
use core::str::FromStr;

/// How verbose a span or an event is.
///
/// Levels compare by verbosity: `ERROR < WARN < INFO < DEBUG < TRACE`. A collector whose
/// maximum level is `INFO` records `ERROR`, `WARN` and `INFO`, and nothing more verbose.
#[derive(Clone, Copy, PartialEq, Eq, Hash, PartialOrd, Ord)]
pub struct Level(Rank);

#[derive(Clone, Copy, PartialEq, Eq, Hash, PartialOrd, Ord)]
enum Rank {
    Error = 1,
    Warn = 2,
    Info = 3,
    Debug = 4,
    Trace = 5,
}

impl Level {
    /// The most verbose level: fine-grained steps.
    pub const TRACE: Level = Level(Rank::Trace);
    /// Diagnostic detail.
    pub const DEBUG: Level = Level(Rank::Debug);
    /// Ordinary progress.
    pub const INFO: Level = Level(Rank::Info);
    /// Something unexpected that the program survives.
    pub const WARN: Level = Level(Rank::Warn);
    /// The least verbose level: a failure.
    pub const ERROR: Level = Level(Rank::Error);

    /// The five levels, least verbose first.
    pub const ALL: [Level; 5] = [Level::ERROR, Level::WARN, Level::INFO, Level::DEBUG, Level::TRACE];

    /// The level's name in capitals, as `"INFO"`.
    pub const fn as_str(self) -> &'static str {
        match self.0 {
            Rank::Trace => "TRACE",
            Rank::Debug => "DEBUG",
            Rank::Info => "INFO",
            Rank::Warn => "WARN",
            Rank::Error => "ERROR",
        }
    }

    // A compact code for atomics: 1 (ERROR) to 5 (TRACE); 0 stands for "off".
    pub(crate) const fn code(self) -> u8 {
        self.0 as u8
    }

    pub(crate) fn from_code(code: u8) -> Option<Level> {
        Level::ALL.into_iter().find(|level| level.code() == code)
    }
}

impl fmt::Display for Level {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.pad(self.as_str())
    }
}

impl fmt::Debug for Level {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "Level::{}", self.as_str())
    }
}

/// The error of parsing a [`Level`] from text.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct ParseLevelError {
    text: String,
    off_allowed: bool,
}

impl fmt::Display for ParseLevelError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        let last = if self.off_allowed { "`error` or `off`" } else { "or `error`" };
        write!(f, "unknown level `{}`, expected one of `trace`, `debug`, `info`, `warn`, {last}", self.text)
    }
}

impl std::error::Error for ParseLevelError {}

impl FromStr for Level {
    type Err = ParseLevelError;

    /// Reads a level name, ignoring ASCII case and surrounding white space.
    fn from_str(text: &str) -> Result<Level, ParseLevelError> {
        let name = text.trim();
        Level::ALL
            .into_iter()
            .find(|level| level.as_str().eq_ignore_ascii_case(name))
            .ok_or_else(|| ParseLevelError { text: text.to_string(), off_allowed: false })
    }
}

/// Reads a maximum level: a level name, or `off` (also `none`) for no level at all.
pub fn parse_max_level(text: &str) -> Result<Option<Level>, ParseLevelError> {
    let name = text.trim();
    if name.eq_ignore_ascii_case("off") || name.eq_ignore_ascii_case("none") {
        return Ok(None);
    }
    name.parse().map(Some).map_err(|_| ParseLevelError { text: text.to_string(), off_allowed: true })
}

// Maximum levels live in atomics so that a shared collector can change them at run time.
pub(crate) fn max_level_code(max: Option<Level>) -> u8 {
    max.map_or(0, Level::code)
}

/// Whether `level` is at or below the maximum `max` (`None`: nothing is enabled).
pub(crate) fn admits(max: Option<Level>, level: Level) -> bool {
    max.is_some_and(|max| level <= max)
}
