//! The macros that make spans and events and ask about levels.
//!
//! Field lists are read by `__vexil_fields!`, whose arms are ordered so that every sigil form
//! is tried before a bare expression: an `expr` fragment that fails to parse would end the
//! whole expansion with an error.

/// Makes a [`Span`](crate::Span).
///
/// ```
/// # use vexil::{span, Level, field};
/// # let (user_id, request, peer) = (7_u64, vec![1_u8], "10.0.0.1");
/// const KEY: &str = "tenant";
/// let span = span!(target: "server", Level::INFO, "handle",
///     user.id = user_id,             // a plain value
///     request = ?request,            // `Debug` text
///     %peer,                         // `Display` text of `peer`, under the name `peer`
///     { KEY } = "acme",              // a name given by a constant
///     pending = field::Empty,        // declared, recorded later
/// );
/// span.record("pending", &3_u32);
/// ```
///
/// The arguments are `target: <expr>,` (a `&str`; `module_path!()` when left out), then
/// optionally `parent: <expr>,` (`None`, a span or a span id), then a level, a name (a `&str`),
/// and the fields, with or without a trailing comma. A field is `name = value`,
/// `name = %value`, `name = ?value`, `%name`, `?name` or a bare `name` (`name = name`), where a
/// name is a dotted sequence of identifiers (keywords such as `self` or `type` included) or a
/// braced `&str` expression such as `{ KEY }`.
///
/// The field values are evaluated only when the span's level is enabled.
///
/// Bad input does not compile:
///
/// ```compile_fail
/// let span = vexil::span!(target: "t", vexil::Level::VERBOSE, "name");
/// ```
///
/// ```compile_fail
/// let span = vexil::span!(target: "t", vexil::Level::INFO, "name", a b);
/// ```
///
/// ```compile_fail
/// let span = vexil::span!(target: "t", "info", "name");
/// ```
#[macro_export]
macro_rules! span {
    // The form `#[instrument]` writes comes first. Each arm makes the span itself, without
    // handing its expressions on to another macro, which would parse them again.
    (target: $target:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {{
        let __vexil_level: $crate::Level = $level;
        if $crate::__private::level_enabled(__vexil_level) {
            $crate::__private::new_span(
                $target, __vexil_level, $crate::__private::Parent::Contextual, $name,
                &$crate::__vexil_fields!($($($fields)*)?),
            )
        } else {
            $crate::Span::none()
        }
    }};
    (target: $target:expr, parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {{
        let __vexil_level: $crate::Level = $level;
        if $crate::__private::level_enabled(__vexil_level) {
            $crate::__private::new_span(
                $target, __vexil_level, $crate::__private::Parent::explicit($parent), $name,
                &$crate::__vexil_fields!($($($fields)*)?),
            )
        } else {
            $crate::Span::none()
        }
    }};
    (parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::span!(target: ::core::module_path!(), parent: $parent, $level, $name $(, $($fields)*)?)
    };
    ($level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::span!(target: ::core::module_path!(), $level, $name $(, $($fields)*)?)
    };
    ($($other:tt)*) => {
        ::core::compile_error!(
            "expected `span!(target: <target>, parent: <parent>, <level>, <name>, <fields>)` \
             (`target` and `parent` may be left out)"
        )
    };
}

/// Records an event in the span entered on this thread (or in the explicit parent).
///
/// ```
/// # use vexil::{event, Level};
/// # let (x, e) = (5, "timeout");
/// event!(target: module_path!(), Level::DEBUG, return = ?x);
/// event!(target: module_path!(), Level::ERROR, error = %e);
/// event!(Level::INFO, retries = 3, message = "gave up");
/// ```
///
/// The arguments are `target:` and `parent:` as for [`span!`], then a level and the fields,
/// where `return` is accepted as a field name.
///
/// ```compile_fail
/// vexil::event!(target: "t", vexil::Level::INFO, = 3);
/// ```
#[macro_export]
macro_rules! event {
    // The events `#[instrument]` writes, made in place: one expansion, and an error about
    // the value's type is about this macro, not a helper.
    (target: $target:expr, $level:expr, return = ? $value:expr) => {{
        let __vexil_level: $crate::Level = $level;
        if $crate::__private::level_enabled(__vexil_level) {
            $crate::__private::record_event(
                $target, __vexil_level, $crate::__private::Parent::Contextual,
                &[("return", &$crate::__private::DebugReturnText(&$value))],
            );
        }
    }};
    (target: $target:expr, $level:expr, return = % $value:expr) => {{
        let __vexil_level: $crate::Level = $level;
        if $crate::__private::level_enabled(__vexil_level) {
            $crate::__private::record_event(
                $target, __vexil_level, $crate::__private::Parent::Contextual,
                &[("return", &$crate::__private::DisplayReturnText(&$value))],
            );
        }
    }};
    (target: $target:expr, $level:expr, error = % $value:expr) => {{
        let __vexil_level: $crate::Level = $level;
        if $crate::__private::level_enabled(__vexil_level) {
            $crate::__private::record_event(
                $target, __vexil_level, $crate::__private::Parent::Contextual,
                &[("error", &$crate::__private::DisplayErrorText(&$value))],
            );
        }
    }};
    (target: $target:expr, $level:expr, error = ? $value:expr) => {{
        let __vexil_level: $crate::Level = $level;
        if $crate::__private::level_enabled(__vexil_level) {
            $crate::__private::record_event(
                $target, __vexil_level, $crate::__private::Parent::Contextual,
                &[("error", &$crate::__private::DebugErrorText(&$value))],
            );
        }
    }};
    (target: $target:expr, $level:expr $(, $($fields:tt)*)?) => {{
        let __vexil_level: $crate::Level = $level;
        if $crate::__private::level_enabled(__vexil_level) {
            $crate::__private::record_event(
                $target, __vexil_level, $crate::__private::Parent::Contextual,
                &$crate::__vexil_fields!($($($fields)*)?),
            );
        }
    }};
    (target: $target:expr, parent: $parent:expr, $level:expr $(, $($fields:tt)*)?) => {{
        let __vexil_level: $crate::Level = $level;
        if $crate::__private::level_enabled(__vexil_level) {
            $crate::__private::record_event(
                $target, __vexil_level, $crate::__private::Parent::explicit($parent),
                &$crate::__vexil_fields!($($($fields)*)?),
            );
        }
    }};
    (parent: $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::event!(target: ::core::module_path!(), parent: $parent, $level $(, $($fields)*)?)
    };
    ($level:expr $(, $($fields:tt)*)?) => {
        $crate::event!(target: ::core::module_path!(), $level $(, $($fields)*)?)
    };
    ($($other:tt)*) => {
        ::core::compile_error!(
            "expected `event!(target: <target>, parent: <parent>, <level>, <fields>)` \
             (`target` and `parent` may be left out)"
        )
    };
}

/// `true` when the collector in force records `level`.
///
/// ```
/// if vexil::level_enabled!(vexil::Level::TRACE) {
///     // worth computing something expensive
/// }
/// ```
#[macro_export]
macro_rules! level_enabled {
    ($level:expr $(,)?) => {
        $crate::__private::level_enabled($level)
    };
    ($($other:tt)*) => {
        ::core::compile_error!("expected `level_enabled!(<level>)`")
    };
}

/// Its first block when the collector in force has log output on for the level, else the
/// second (or nothing).
///
/// ```
/// let logging = vexil::if_log_enabled!(vexil::Level::INFO, { true } else { false });
/// assert!(!logging);
/// ```
#[macro_export]
macro_rules! if_log_enabled {
    ($level:expr, { $($then:tt)* } else { $($otherwise:tt)* }) => {
        if $crate::__private::log_enabled($level) { $($then)* } else { $($otherwise)* }
    };
    ($level:expr, { $($then:tt)* } $(,)?) => {
        if $crate::__private::log_enabled($level) { $($then)* }
    };
    ($($other:tt)*) => {
        ::core::compile_error!("expected `if_log_enabled!(<level>, { ... } else { ... })`")
    };
}

// A field list becomes an array of `(name, &dyn Value)`. Each value is a reference
// coerced to an object: of `Value` for a plain value, or of a trait whose message, when
// the type lacks the formatting asked for, names the fix. No helper is instantiated per
// recorded type.
//
// The lists that `#[instrument]` writes for parameters, and lists of `name = value` fields,
// are read by one arm, whatever their length (fields that need a step of their own take it
// beside the others, not inside them, so no list nears the recursion limit). Any other list
// is munched: each step takes one field off the front, or the rest at once when it is all
// `name = value`.
#[doc(hidden)]
#[macro_export]
macro_rules! __vexil_fields {
    () => {
        []
    };

    // Parameters, as `#[instrument]` writes them: `a = a` and `v = ::vexil::field::debug(&v)`.
    // A list of one kind is made in place; a mixed list takes a step per field to tell the
    // kinds apart. The reference to a debugged parameter is the attribute's own `&v`, so
    // that an error about its type points at the attribute.
    ($($name:ident = $value:ident),+ $(,)?) => {
        [$((::core::stringify!($name), &$value)),+]
    };
    ($($name:ident = :: vexil :: field :: debug ($debug:expr)),+ $(,)?) => {
        [$((::core::stringify!($name), &$crate::__private::ParameterText($debug))),+]
    };
    ($($name:ident = $($value:ident)? $(:: vexil :: field :: debug ($debug:expr))?),+ $(,)?) => {
        [$($crate::__vexil_fields!(@parameter $name = $($value)? $(:: vexil :: field :: debug ($debug))?)),+]
    };
    (@parameter $name:ident = $value:ident) => {
        (::core::stringify!($name), &$value)
    };
    (@parameter $name:ident = :: vexil :: field :: debug ($debug:expr)) => {
        (::core::stringify!($name), &$crate::__private::ParameterText($debug))
    };

    (@munch [$($out:tt)*]) => {
        [$($out)*]
    };

    // What `#[instrument]` writes: a parameter recorded with `Debug`, the return value and the
    // error.
    (@munch [$($out:tt)*] $first:ident $(. $rest:ident)* = :: vexil :: field :: debug ($param:expr) $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            &$crate::__private::ParameterText($param),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] return = ? $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* ("return", &$crate::__private::DebugReturnText(&$value)),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] return = % $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* ("return", &$crate::__private::DisplayReturnText(&$value)),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] error = % $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* ("error", &$crate::__private::DisplayErrorText(&$value)),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] error = ? $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* ("error", &$crate::__private::DebugErrorText(&$value)),] $($($tail)*)?)
    };

    // The rest, when every field is `a.b = v`: in one step.
    (@munch [$($out:tt)*] $($first:ident $(. $rest:ident)* = $value:expr),+ $(,)?) => {
        [$($out)* $(($crate::__vexil_fields!(@name $first $(. $rest)*), &$value)),+]
    };

    // Dotted names: `a.b = %v`, `a.b = ?v`, `a.b = v`.
    (@munch [$($out:tt)*] $first:ident $(. $rest:ident)* = % $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            &$crate::__private::DisplayFieldText(&$value),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] $first:ident $(. $rest:ident)* = ? $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            &$crate::__private::DebugFieldText(&$value),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] $first:ident $(. $rest:ident)* = $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* ($crate::__vexil_fields!(@name $first $(. $rest)*), &$value),] $($($tail)*)?)
    };

    // Braced names: `{ KEY } = %v`, `{ KEY } = ?v`, `{ KEY } = v`.
    (@munch [$($out:tt)*] { $key:expr } = % $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__private::field_name($key),
            &$crate::__private::DisplayFieldText(&$value),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] { $key:expr } = ? $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__private::field_name($key),
            &$crate::__private::DebugFieldText(&$value),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] { $key:expr } = $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* ($crate::__private::field_name($key), &$value),] $($($tail)*)?)
    };

    // A name alone: `%a.b`, `?a.b`, `a.b`, the value being the place that the name spells.
    (@munch [$($out:tt)*] % $first:ident $(. $rest:ident)* $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            &$crate::__private::DisplayFieldText(&$first $(. $rest)*),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] ? $first:ident $(. $rest:ident)* $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            &$crate::__private::DebugFieldText(&$first $(. $rest)*),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] $first:ident $(. $rest:ident)* $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* ($crate::__vexil_fields!(@name $first $(. $rest)*), &$first $(. $rest)*),] $($($tail)*)?)
    };

    (@munch [$($out:tt)*] $($bad:tt)+) => {
        ::core::compile_error!(::core::concat!(
            "expected a field: `name = value`, `name = %value`, `name = ?value`, `%name` or `?name`, found `",
            ::core::stringify!($($bad)+),
            "`"
        ))
    };

    (@name $name:ident) => {
        ::core::stringify!($name)
    };
    (@name $first:ident $(. $rest:ident)+) => {
        ::core::concat!(::core::stringify!($first) $(, ".", ::core::stringify!($rest))+)
    };

    // Any other list.
    ($($fields:tt)+) => {
        $crate::__vexil_fields!(@munch [] $($fields)+)
    };
}
