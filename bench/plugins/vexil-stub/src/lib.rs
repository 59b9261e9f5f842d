//! The names that `#[instrument]`'s output uses, doing nothing, so that a benchmark
//! of the expansion measures the attribute rather than the framework.

pub struct Level(pub u8);

impl Level {
    pub const TRACE: Level = Level(0);
    pub const DEBUG: Level = Level(1);
    pub const INFO: Level = Level(2);
    pub const WARN: Level = Level(3);
    pub const ERROR: Level = Level(4);
}

pub struct Span;
pub struct Entered;

impl Span {
    pub fn none() -> Span {
        Span
    }
    pub fn enter(&self) -> Entered {
        Entered
    }
    pub fn is_disabled(&self) -> bool {
        true
    }
    pub fn follows_from<T>(&self, _cause: T) -> &Span {
        self
    }
}

pub mod field {
    pub fn debug<T>(value: T) -> T {
        value
    }
    pub fn display<T>(value: T) -> T {
        value
    }
}

pub trait Instrument: Sized {
    fn instrument(self, _span: crate::Span) -> Self {
        self
    }
}

impl<T> Instrument for T {}

#[macro_export]
macro_rules! span {
    ($($any:tt)*) => {
        $crate::Span::none()
    };
}

#[macro_export]
macro_rules! event {
    ($($any:tt)*) => {};
}

#[macro_export]
macro_rules! level_enabled {
    ($($any:tt)*) => {
        false
    };
}

#[macro_export]
macro_rules! if_log_enabled {
    ($level:expr, { $($enabled:tt)* } else { $($disabled:tt)* }) => {
        $($disabled)*
    };
}
