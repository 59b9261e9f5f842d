//! The macros that make spans and events and ask about levels.
//!
//! Field lists are read by a token muncher (`__vexil_fields!`) whose arms are ordered so that
//! every sigil form is tried before a bare expression: an `expr` fragment that fails to parse
//! would end the whole expansion with an error.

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
    (target: $target:expr, parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__vexil_span!(
            [$target] [$crate::__private::Parent::explicit($parent)] [$level] [$name] [$($($fields)*)?]
        )
    };
    (target: $target:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__vexil_span!(
            [$target] [$crate::__private::Parent::Contextual] [$level] [$name] [$($($fields)*)?]
        )
    };
    (parent: $parent:expr, $level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__vexil_span!(
            [::core::module_path!()] [$crate::__private::Parent::explicit($parent)] [$level] [$name]
            [$($($fields)*)?]
        )
    };
    ($level:expr, $name:expr $(, $($fields:tt)*)?) => {
        $crate::__vexil_span!(
            [::core::module_path!()] [$crate::__private::Parent::Contextual] [$level] [$name]
            [$($($fields)*)?]
        )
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
    (target: $target:expr, parent: $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__vexil_event!(
            [$target] [$crate::__private::Parent::explicit($parent)] [$level] [$($($fields)*)?]
        )
    };
    (target: $target:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__vexil_event!([$target] [$crate::__private::Parent::Contextual] [$level] [$($($fields)*)?])
    };
    (parent: $parent:expr, $level:expr $(, $($fields:tt)*)?) => {
        $crate::__vexil_event!(
            [::core::module_path!()] [$crate::__private::Parent::explicit($parent)] [$level]
            [$($($fields)*)?]
        )
    };
    ($level:expr $(, $($fields:tt)*)?) => {
        $crate::__vexil_event!(
            [::core::module_path!()] [$crate::__private::Parent::Contextual] [$level] [$($($fields)*)?]
        )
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

#[doc(hidden)]
#[macro_export]
macro_rules! __vexil_span {
    ([$target:expr] [$parent:expr] [$level:expr] [$name:expr] [$($fields:tt)*]) => {{
        let __vexil_level: $crate::Level = $level;
        // The target and the parent are evaluated once some collector records the level, the
        // fields once the collector in force takes the span.
        // Handed to `finish_span` by reference, so that an unoptimised build keeps one
        // copy of it in the frame of the instrumented function, not two.
        let mut __vexil_started = if $crate::__private::any_records(__vexil_level) {
            $crate::__private::start_span($target, __vexil_level, $parent)
        } else {
            ::core::option::Option::None
        };
        if ::core::option::Option::is_some(&__vexil_started) {
            $crate::__private::finish_span(
                &mut __vexil_started,
                $name,
                &$crate::__vexil_fields!(@munch [] $($fields)*),
            )
        } else {
            $crate::Span::none()
        }
    }};
}

#[doc(hidden)]
#[macro_export]
macro_rules! __vexil_event {
    ([$target:expr] [$parent:expr] [$level:expr] [$($fields:tt)*]) => {{
        let __vexil_level: $crate::Level = $level;
        if let ::core::option::Option::Some(__vexil_dispatch) = $crate::__private::dispatch_for(__vexil_level) {
            let __vexil_target: &str = $target;
            if $crate::__private::accepts(&__vexil_dispatch, __vexil_target, __vexil_level) {
                $crate::__private::new_event(
                    __vexil_dispatch,
                    __vexil_target,
                    __vexil_level,
                    $parent,
                    &$crate::__vexil_fields!(@munch [] $($fields)*),
                );
            }
        }
    }};
}

// Each arm takes one field off the front and appends `(name, value),` to the accumulator.
#[doc(hidden)]
#[macro_export]
macro_rules! __vexil_fields {
    (@munch [$($out:tt)*]) => {
        [$($out)*]
    };

    // What `#[instrument]` writes: a parameter recorded with `Debug`, the return value and the
    // error; each asks for its formatting through a trait whose message names the fix.
    (@munch [$($out:tt)*] $first:ident $(. $rest:ident)* = :: vexil :: field :: debug ($param:expr) $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            $crate::__private::value(&$crate::__private::DebugParameter::as_debug_parameter($param)),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] return = ? $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            "return",
            $crate::__private::value(&$crate::__private::DebugReturn::as_debug_return(&$value)),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] return = % $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            "return",
            $crate::__private::value(&$crate::__private::DisplayReturn::as_display_return(&$value)),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] error = % $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            "error",
            $crate::__private::value(&$crate::__private::DisplayError::as_display_error(&$value)),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] error = ? $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            "error",
            $crate::__private::value(&$crate::__private::DebugError::as_debug_error(&$value)),
        ),] $($($tail)*)?)
    };

    // Dotted names: `a.b = %v`, `a.b = ?v`, `a.b = v`.
    (@munch [$($out:tt)*] $first:ident $(. $rest:ident)* = % $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            $crate::__private::value(&$crate::__private::DisplayField::as_display_field(&$value)),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] $first:ident $(. $rest:ident)* = ? $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            $crate::__private::value(&$crate::__private::DebugField::as_debug_field(&$value)),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] $first:ident $(. $rest:ident)* = $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            $crate::__private::value(&$value),
        ),] $($($tail)*)?)
    };

    // Braced names: `{ KEY } = %v`, `{ KEY } = ?v`, `{ KEY } = v`.
    (@munch [$($out:tt)*] { $key:expr } = % $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__private::field_name($key),
            $crate::__private::value(&$crate::__private::DisplayField::as_display_field(&$value)),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] { $key:expr } = ? $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__private::field_name($key),
            $crate::__private::value(&$crate::__private::DebugField::as_debug_field(&$value)),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] { $key:expr } = $value:expr $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__private::field_name($key),
            $crate::__private::value(&$value),
        ),] $($($tail)*)?)
    };

    // A name alone: `%a.b`, `?a.b`, `a.b`, the value being the place that the name spells.
    (@munch [$($out:tt)*] % $first:ident $(. $rest:ident)* $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            $crate::__private::value(&$crate::__private::DisplayField::as_display_field(&$first $(. $rest)*)),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] ? $first:ident $(. $rest:ident)* $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            $crate::__private::value(&$crate::__private::DebugField::as_debug_field(&$first $(. $rest)*)),
        ),] $($($tail)*)?)
    };
    (@munch [$($out:tt)*] $first:ident $(. $rest:ident)* $(, $($tail:tt)*)?) => {
        $crate::__vexil_fields!(@munch [$($out)* (
            $crate::__vexil_fields!(@name $first $(. $rest)*),
            $crate::__private::value(&$first $(. $rest)*),
        ),] $($($tail)*)?)
    };

    (@munch [$($out:tt)*] $($bad:tt)+) => {
        ::core::compile_error!(::core::concat!(
            "expected a field: `name = value`, `name = %value`, `name = ?value`, `%name` or `?name`, found `",
            ::core::stringify!($($bad)+),
            "`"
        ))
    };

    (@name $first:ident $(. $rest:ident)*) => {
        ::core::concat!(::core::stringify!($first) $(, ".", ::core::stringify!($rest))*)
    };
}
