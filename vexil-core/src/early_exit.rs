//! What `#[instrument]` needs to record the result of a synchronous function whose
//! body leaves early: the body runs as the function's own code, in a labelled block,
//! and its `return` and `?` leave that block instead of the function, so that the value
//! passes the result events on its way out.
//!
//! `?` is written out with [`Branch`] and [`FromResidual`], which do for the types
//! that stable Rust lets `?` work on what the standard library's (unstable) `Try`
//! traits do: split a value into the one to go on with or the residual to leave with,
//! and turn a residual into the function's result, converting an error with `From`.

use core::convert::Infallible;
use core::ops::ControlFlow;
use core::task::Poll;

/// A value that `?` can be applied to.
#[diagnostic::on_unimplemented(
    message = "the `?` operator can only be applied to values that implement `Try`",
    label = "the `?` operator cannot be applied to type `{Self}`"
)]
pub trait Branch {
    /// What `?` gives when the value goes on.
    type Output;
    /// What `?` leaves the function with otherwise.
    type Residual;
    /// The value to go on with, or the residual to leave with.
    fn branch(self) -> ControlFlow<Self::Residual, Self::Output>;
}

/// A result that a residual of `?` can become.
#[diagnostic::on_unimplemented(
    message = "the `?` operator can only be used in a function that returns `Result` or `Option` \
               (or another type that implements `FromResidual`)",
    label = "this function should return `Result` or `Option` to accept `?`"
)]
pub trait FromResidual<R> {
    /// The result that leaves the function.
    fn from_residual(residual: R) -> Self;
}

impl<T, E> Branch for Result<T, E> {
    type Output = T;
    type Residual = Result<Infallible, E>;
    #[inline]
    fn branch(self) -> ControlFlow<Result<Infallible, E>, T> {
        match self {
            Ok(value) => ControlFlow::Continue(value),
            Err(error) => ControlFlow::Break(Err(error)),
        }
    }
}

impl<T> Branch for Option<T> {
    type Output = T;
    type Residual = Option<Infallible>;
    #[inline]
    fn branch(self) -> ControlFlow<Option<Infallible>, T> {
        match self {
            Some(value) => ControlFlow::Continue(value),
            None => ControlFlow::Break(None),
        }
    }
}

impl<B, C> Branch for ControlFlow<B, C> {
    type Output = C;
    type Residual = ControlFlow<B, Infallible>;
    #[inline]
    fn branch(self) -> ControlFlow<ControlFlow<B, Infallible>, C> {
        match self {
            ControlFlow::Continue(value) => ControlFlow::Continue(value),
            ControlFlow::Break(value) => ControlFlow::Break(ControlFlow::Break(value)),
        }
    }
}

impl<T, E> Branch for Poll<Result<T, E>> {
    type Output = Poll<T>;
    type Residual = Result<Infallible, E>;
    #[inline]
    fn branch(self) -> ControlFlow<Result<Infallible, E>, Poll<T>> {
        match self {
            Poll::Ready(Ok(value)) => ControlFlow::Continue(Poll::Ready(value)),
            Poll::Ready(Err(error)) => ControlFlow::Break(Err(error)),
            Poll::Pending => ControlFlow::Continue(Poll::Pending),
        }
    }
}

impl<T, E> Branch for Poll<Option<Result<T, E>>> {
    type Output = Poll<Option<T>>;
    type Residual = Result<Infallible, E>;
    #[inline]
    fn branch(self) -> ControlFlow<Result<Infallible, E>, Poll<Option<T>>> {
        match self {
            Poll::Ready(Some(Ok(value))) => ControlFlow::Continue(Poll::Ready(Some(value))),
            Poll::Ready(Some(Err(error))) => ControlFlow::Break(Err(error)),
            Poll::Ready(None) => ControlFlow::Continue(Poll::Ready(None)),
            Poll::Pending => ControlFlow::Continue(Poll::Pending),
        }
    }
}

impl<T, E, F: From<E>> FromResidual<Result<Infallible, E>> for Result<T, F> {
    #[inline]
    #[track_caller]
    fn from_residual(residual: Result<Infallible, E>) -> Self {
        match residual {
            Err(error) => Err(From::from(error)),
            Ok(never) => match never {},
        }
    }
}

impl<T> FromResidual<Option<Infallible>> for Option<T> {
    #[inline]
    fn from_residual(_: Option<Infallible>) -> Self {
        None
    }
}

impl<B, C> FromResidual<ControlFlow<B, Infallible>> for ControlFlow<B, C> {
    #[inline]
    fn from_residual(residual: ControlFlow<B, Infallible>) -> Self {
        match residual {
            ControlFlow::Break(value) => ControlFlow::Break(value),
            ControlFlow::Continue(never) => match never {},
        }
    }
}

impl<T, E, F: From<E>> FromResidual<Result<Infallible, E>> for Poll<Result<T, F>> {
    #[inline]
    #[track_caller]
    fn from_residual(residual: Result<Infallible, E>) -> Self {
        match residual {
            Err(error) => Poll::Ready(Err(From::from(error))),
            Ok(never) => match never {},
        }
    }
}

impl<T, E, F: From<E>> FromResidual<Result<Infallible, E>> for Poll<Option<Result<T, F>>> {
    #[inline]
    #[track_caller]
    fn from_residual(residual: Result<Infallible, E>) -> Self {
        match residual {
            Err(error) => Poll::Ready(Some(Err(From::from(error)))),
            Ok(never) => match never {},
        }
    }
}

/// Shows `value` to `record`, then gives it back. As the function's tail, it passes the
/// function's return type on to `value`, which infers as it would there (a closure
/// returned as `impl Fn` gets its parameter types from it).
#[inline]
pub fn observe<T>(value: T, record: impl FnOnce(&T)) -> T {
    record(&value);
    value
}

/// What `err` records the error of: the function's `Result`.
#[diagnostic::on_unimplemented(
    message = "`err` records the error of a function that returns `Result`, but this one returns `{Self}`",
    label = "`err` needs a function that returns `Result`",
    note = "leave out `err`, or return a `Result` from the function"
)]
pub trait ReturnsResult {
    /// The success value.
    type Value;
    /// The error.
    type Error;
    /// The result, borrowed.
    fn as_result(&self) -> Result<&Self::Value, &Self::Error>;
}

impl<T, E> ReturnsResult for Result<T, E> {
    type Value = T;
    type Error = E;
    #[inline]
    fn as_result(&self) -> Result<&T, &E> {
        self.as_ref()
    }
}

/// [`observe`] for a function whose error is recorded: `record` sees the result borrowed,
/// and a function that does not return a `Result` is told so in one error.
#[inline]
pub fn observe_result<R: ReturnsResult>(value: R, record: impl FnOnce(Result<&R::Value, &R::Error>)) -> R {
    record(value.as_result());
    value
}
