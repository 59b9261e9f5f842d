//! Field values: what a span or an event records under each field name.

use core::fmt;
use core::num::{NonZero, Wrapping};

/// A recorded field value, as plain data.
///
/// The variant says how the value was handed over: a plain value of one of the primitive
/// types, or the text of its `Debug` or `Display` formatting.
#[derive(Clone, Debug, PartialEq)]
pub enum FieldValue {
    /// A `bool`.
    Bool(bool),
    /// Any signed integer (`i8` to `i128`, `isize`, their `NonZero` forms).
    Signed(i128),
    /// Any unsigned integer (`u8` to `u128`, `usize`, their `NonZero` forms).
    Unsigned(u128),
    /// An `f32`.
    F32(f32),
    /// An `f64`.
    F64(f64),
    /// A `str` or a `String`.
    Str(String),
    /// The text of the value's `Debug` formatting (`?value`, [`debug`]).
    Debug(String),
    /// The text of the value's `Display` formatting (`%value`, [`display`]).
    Display(String),
}

impl fmt::Display for FieldValue {
    /// Strings are quoted; formatted texts appear as they are.
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            FieldValue::Bool(value) => write!(f, "{value}"),
            FieldValue::Signed(value) => write!(f, "{value}"),
            FieldValue::Unsigned(value) => write!(f, "{value}"),
            FieldValue::F32(value) => write!(f, "{value:?}"),
            FieldValue::F64(value) => write!(f, "{value:?}"),
            FieldValue::Str(text) => write!(f, "{text:?}"),
            FieldValue::Debug(text) | FieldValue::Display(text) => f.write_str(text),
        }
    }
}

/// A value that can be recorded as a field.
///
/// Implemented for the primitive types (integers, floats, `bool`, `str`, `String`, the
/// `NonZero` integers and `Wrapping<T>`), for references to any value, for the wrappers made
/// by [`debug`] and [`display`], and for [`Empty`].
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be recorded as a plain field value",
    label = "not a plain field value",
    note = "record it through its formatting instead: `?name` or `name = ?value` for `Debug`, `%name` or `name = %value` for `Display`"
)]
pub trait Value {
    /// The recorded value; `None` declares the field without recording anything.
    fn field_value(&self) -> Option<FieldValue>;
}

impl<T: Value + ?Sized> Value for &T {
    fn field_value(&self) -> Option<FieldValue> {
        (**self).field_value()
    }
}

impl<T: Value + ?Sized> Value for &mut T {
    fn field_value(&self) -> Option<FieldValue> {
        (**self).field_value()
    }
}

impl Value for bool {
    fn field_value(&self) -> Option<FieldValue> {
        Some(FieldValue::Bool(*self))
    }
}

impl Value for str {
    fn field_value(&self) -> Option<FieldValue> {
        Some(FieldValue::Str(self.to_string()))
    }
}

impl Value for String {
    fn field_value(&self) -> Option<FieldValue> {
        Some(FieldValue::Str(self.clone()))
    }
}

impl Value for f32 {
    fn field_value(&self) -> Option<FieldValue> {
        Some(FieldValue::F32(*self))
    }
}

impl Value for f64 {
    fn field_value(&self) -> Option<FieldValue> {
        Some(FieldValue::F64(*self))
    }
}

macro_rules! integer_values {
    ($variant:ident as $wide:ty: $($int:ty),+) => {$(
        impl Value for $int {
            fn field_value(&self) -> Option<FieldValue> {
                Some(FieldValue::$variant(<$wide>::from(*self)))
            }
        }

        impl Value for NonZero<$int> {
            fn field_value(&self) -> Option<FieldValue> {
                self.get().field_value()
            }
        }
    )+};
}

integer_values!(Signed as i128: i8, i16, i32, i64, i128);
integer_values!(Unsigned as u128: u8, u16, u32, u64, u128);

// `isize` and `usize` have no lossless `From` into the 128-bit types on every target, but no
// target has them wider than 64 bits.
impl Value for isize {
    fn field_value(&self) -> Option<FieldValue> {
        Some(FieldValue::Signed(*self as i128))
    }
}

impl Value for usize {
    fn field_value(&self) -> Option<FieldValue> {
        Some(FieldValue::Unsigned(*self as u128))
    }
}

impl Value for NonZero<isize> {
    fn field_value(&self) -> Option<FieldValue> {
        self.get().field_value()
    }
}

impl Value for NonZero<usize> {
    fn field_value(&self) -> Option<FieldValue> {
        self.get().field_value()
    }
}

impl<T: Value> Value for Wrapping<T> {
    fn field_value(&self) -> Option<FieldValue> {
        self.0.field_value()
    }
}

/// A value recorded through its `Debug` formatting; made by [`debug`].
#[derive(Clone, Copy)]
pub struct DebugValue<T>(T);

/// A value recorded through its `Display` formatting; made by [`display`].
#[derive(Clone, Copy)]
pub struct DisplayValue<T>(T);

/// Records `value` through its `Debug` formatting, as `?value` does.
pub fn debug<T: fmt::Debug>(value: T) -> DebugValue<T> {
    DebugValue(value)
}

/// Records `value` through its `Display` formatting, as `%value` does.
pub fn display<T: fmt::Display>(value: T) -> DisplayValue<T> {
    DisplayValue(value)
}

impl<T: fmt::Debug> Value for DebugValue<T> {
    fn field_value(&self) -> Option<FieldValue> {
        Some(FieldValue::Debug(format!("{:?}", self.0)))
    }
}

impl<T: fmt::Display> Value for DisplayValue<T> {
    fn field_value(&self) -> Option<FieldValue> {
        Some(FieldValue::Display(self.0.to_string()))
    }
}

impl<T: fmt::Debug> fmt::Debug for DebugValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.fmt(f)
    }
}

impl<T: fmt::Display> fmt::Debug for DisplayValue<T> {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        self.0.fmt(f)
    }
}

// One trait per way a value is recorded through its formatting, each with the message for
// that mistake. The macros coerce a reference to the value into the trait's object, so
// that a missing `Debug` or `Display` is one error in the user's terms instead of two
// about the framework's helpers, and no helper is instantiated per recorded type.
macro_rules! formatted_as {
    ($(#[$attr:meta])* $name:ident: $format:ident, $text:ident, $variant:ident) => {
        $(#[$attr])*
        ///
        /// Implemented for every type that implements the formatting; the macros ask for it
        /// so that a value without that formatting is refused with a message that names the
        /// fix.
        pub trait $name: fmt::$format {}

        #[diagnostic::do_not_recommend]
        impl<T: fmt::$format + ?Sized> $name for T {}

        #[doc(hidden)]
        #[derive(Clone, Copy)]
        pub struct $text<'a>(pub &'a dyn $name);

        impl Value for $text<'_> {
            fn field_value(&self) -> Option<FieldValue> {
                Some(FieldValue::$variant(formatted!($format, self.0)))
            }
        }
    };
}

macro_rules! formatted {
    (Debug, $value:expr) => {
        format!("{:?}", $value)
    };
    (Display, $value:expr) => {
        $value.to_string()
    };
}

formatted_as! {
    /// A parameter that `#[instrument]` records with `Debug`.
    #[diagnostic::on_unimplemented(
        message = "`{Self}` cannot be recorded as a span field: it does not implement `Debug`",
        label = "a parameter of type `{Self}` is recorded with `Debug`",
        note = "leave the parameter out with `skip(<parameter>)`, record it another way with `fields(<parameter> = %<parameter>)`, or implement `Debug` for its type (for a reference, the type it refers to)"
    )]
    DebugParameter: Debug, ParameterText, Debug
}

formatted_as! {
    /// A field value written `?value`.
    #[diagnostic::on_unimplemented(
        message = "`{Self}` cannot be recorded with `?`: it does not implement `Debug`",
        label = "`?` records the value with `Debug`",
        note = "record it with `%` (`Display`) or as a plain value instead, or implement `Debug` for the value's type"
    )]
    DebugField: Debug, DebugFieldText, Debug
}

formatted_as! {
    /// A field value written `%value`.
    #[diagnostic::on_unimplemented(
        message = "`{Self}` cannot be recorded with `%`: it does not implement `Display`",
        label = "`%` records the value with `Display`",
        note = "record it with `?` (`Debug`) or as a plain value instead, or implement `Display` for the value's type"
    )]
    DisplayField: Display, DisplayFieldText, Display
}

formatted_as! {
    /// A return value that `ret` records with `Debug`.
    #[diagnostic::on_unimplemented(
        message = "the return value cannot be recorded: `{Self}` does not implement `Debug`",
        label = "`ret` records the return value with `Debug`",
        note = "write `ret(Display)` for a type that implements `Display`, leave out `ret`, or implement `Debug` for the returned type"
    )]
    DebugReturn: Debug, DebugReturnText, Debug
}

formatted_as! {
    /// A return value that `ret(Display)` records.
    #[diagnostic::on_unimplemented(
        message = "the return value cannot be recorded: `{Self}` does not implement `Display`",
        label = "`ret(Display)` records the return value with `Display`",
        note = "write `ret` to record it with `Debug`, or implement `Display` for the returned type"
    )]
    DisplayReturn: Display, DisplayReturnText, Display
}

formatted_as! {
    /// An error that `err` records with `Display`.
    #[diagnostic::on_unimplemented(
        message = "the error cannot be recorded: `{Self}` does not implement `Display`",
        label = "`err` records the error with `Display`",
        note = "write `err(Debug)` for an error type that implements `Debug`, or implement `Display` for the error type"
    )]
    DisplayError: Display, DisplayErrorText, Display
}

formatted_as! {
    /// An error that `err(Debug)` records.
    #[diagnostic::on_unimplemented(
        message = "the error cannot be recorded: `{Self}` does not implement `Debug`",
        label = "`err(Debug)` records the error with `Debug`",
        note = "write `err` to record it with `Display`, or implement `Debug` for the error type"
    )]
    DebugError: Debug, DebugErrorText, Debug
}

/// Declares a field without a value; [`Span::record`](crate::Span::record) can fill it later.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub struct Empty;

impl Value for Empty {
    fn field_value(&self) -> Option<FieldValue> {
        None
    }
}

/// The fields handed to a collector: each name with its value, in the order written.
pub type FieldSet<'a> = [(&'a str, &'a dyn Value)];

/// One field as plain data.
#[derive(Clone, Debug, PartialEq)]
pub struct RecordedField {
    /// The field's name, dotted parts joined by `.`.
    pub name: String,
    /// `None` for a field declared with [`Empty`] and not recorded since.
    pub value: Option<FieldValue>,
}

impl RecordedField {
    /// Copies every field of `fields` out of the borrowed values.
    pub fn collect(fields: &FieldSet<'_>) -> Vec<RecordedField> {
        fields
            .iter()
            .map(|(name, value)| RecordedField { name: name.to_string(), value: value.field_value() })
            .collect()
    }
}

/// The fields that have a value, as `name=value` separated by single spaces.
pub fn fields_text(fields: &[RecordedField]) -> String {
    let mut text = String::new();
    for field in fields {
        if let Some(value) = &field.value {
            if !text.is_empty() {
                text.push(' ');
            }
            text.push_str(&format!("{}={value}", field.name));
        }
    }
    text
}
