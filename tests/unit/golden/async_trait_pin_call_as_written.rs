// args:
fn f(x: u8) -> F { #[allow(unused_mut)] Box::<_>::pin(#[allow(unused)] async { x }, Alloc,) }
// expansion:
fn f(x: u8) -> F {
    #[allow(unused_mut)]
    Box::<_>::pin(#[allow(unused)] async move {
        let __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "f", x = x,);
        let __vexil_instrument_future = async move { x };
        if !__vexil_attr_span.is_disabled() {
            ::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await
        } else { __vexil_instrument_future.await }
    }, Alloc,)
}
// generated tokens at the user's spans:
// 1:78 `{ x }`: async move
