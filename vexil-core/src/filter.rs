//! Directives that choose a maximum level per target, as `VEXIL_LEVEL` writes them.
//!
//! ```
//! use vexil::filter::Directives;
//! use vexil::Level;
//!
//! let (directives, errors) = Directives::parse("warn,app=debug,app::db=trace");
//! assert!(errors.is_empty());
//! assert_eq!(directives.level_for("app::db::pool"), Some(Level::TRACE));
//! assert_eq!(directives.level_for("app::http"), Some(Level::DEBUG));
//! assert_eq!(directives.level_for("apple"), Some(Level::WARN));
//! assert_eq!(directives.max_level(), Some(Level::TRACE));
//! ```

use core::fmt;

use crate::level::{parse_max_level, ParseLevelError};
use crate::Level;

/// A maximum level for every target: comma-separated directives, each a level (the default
/// for all targets) or `target=level` (that target and the targets below it, `app` covering
/// `app::db` but not `apple`). The most specific target wins; a later directive for the same
/// target replaces an earlier one. Targets that no directive covers take the default, which
/// is off unless a bare level is given.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Directives {
    default: Option<Level>,
    // (target, its maximum level), longest targets first.
    targets: Vec<(String, Option<Level>)>,
}

/// A directive that could not be read; [`Directives::parse`] skips it.
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct DirectiveError {
    directive: String,
    problem: Problem,
}

#[derive(Clone, Debug, PartialEq, Eq)]
enum Problem {
    Level(ParseLevelError),
    EmptyTarget,
    BadTarget,
}

impl fmt::Display for DirectiveError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        write!(f, "ignoring `{}`: ", self.directive)?;
        match &self.problem {
            Problem::Level(error) => write!(f, "{error}"),
            Problem::EmptyTarget => f.write_str("expected a target before `=`"),
            Problem::BadTarget => f.write_str("a target is a path such as `app::db`"),
        }
    }
}

impl std::error::Error for DirectiveError {}

impl Directives {
    /// The level `max` for every target.
    pub fn everywhere(max: Option<Level>) -> Directives {
        Directives { default: max, targets: Vec::new() }
    }

    /// Reads directives such as `warn,app=debug,app::db=trace`. An empty text (or empty
    /// pieces between commas) gives no directive; a directive that cannot be read is left out
    /// and reported, and the others apply. Targets that no directive covers take the last bare
    /// level; without one, `default` when the text names no target either, else off.
    pub fn parse_with_default(text: &str, default: Option<Level>) -> (Directives, Vec<DirectiveError>) {
        let mut directives = Directives::everywhere(default);
        let mut errors = Vec::new();
        let mut saw_default = false;
        let mut saw_target = false;
        for piece in text.split(',').map(str::trim).filter(|piece| !piece.is_empty()) {
            match read_directive(piece) {
                Ok((None, level)) => {
                    directives.default = level;
                    saw_default = true;
                }
                Ok((Some(target), level)) => {
                    directives.targets.retain(|(other, _)| *other != target);
                    directives.targets.push((target, level));
                    saw_target = true;
                }
                Err(problem) => errors.push(DirectiveError { directive: piece.to_string(), problem }),
            }
        }
        if saw_target && !saw_default {
            directives.default = None;
        }
        // Longest first, so the first match is the most specific one; the sort is stable.
        directives.targets.sort_by_key(|(target, _)| std::cmp::Reverse(target.len()));
        (directives, errors)
    }

    /// [`parse_with_default`](Directives::parse_with_default) with `INFO` as the default.
    pub fn parse(text: &str) -> (Directives, Vec<DirectiveError>) {
        Directives::parse_with_default(text, Some(Level::INFO))
    }

    /// The maximum level for `target`; `None` when it is off.
    pub fn level_for(&self, target: &str) -> Option<Level> {
        self.targets.iter().find(|(prefix, _)| covers(prefix, target)).map_or(self.default, |(_, level)| *level)
    }

    /// Whether `level` is on for `target`.
    pub fn enabled(&self, target: &str, level: Level) -> bool {
        self.level_for(target).is_some_and(|max| level <= max)
    }

    /// The most verbose level of any directive.
    pub fn max_level(&self) -> Option<Level> {
        self.targets.iter().map(|(_, level)| *level).fold(self.default, Ord::max)
    }
}

// `app` covers `app` and `app::db`, not `apple`.
fn covers(prefix: &str, target: &str) -> bool {
    target.strip_prefix(prefix).is_some_and(|rest| rest.is_empty() || rest.starts_with("::"))
}

fn read_directive(piece: &str) -> Result<(Option<String>, Option<Level>), Problem> {
    let Some((target, level)) = piece.split_once('=') else {
        return parse_max_level(piece).map(|level| (None, level)).map_err(Problem::Level);
    };
    let target = target.trim();
    if target.is_empty() {
        return Err(Problem::EmptyTarget);
    }
    if !is_target(target) {
        return Err(Problem::BadTarget);
    }
    let level = parse_max_level(level).map_err(Problem::Level)?;
    Ok((Some(target.to_string()), level))
}

// Segments of identifier characters (and `-`, for crate names as written) joined by `::`.
fn is_target(text: &str) -> bool {
    text.split("::")
        .all(|segment| !segment.is_empty() && segment.chars().all(|c| c.is_alphanumeric() || c == '_' || c == '-'))
}
