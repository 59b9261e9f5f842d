// args:
fn f() -> F { #[allow(unused)] async { 1 } }
// expansion:
fn f() -> F {
    #[allow(unused)]
    async move {
        let __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "f",);
        let __vexil_instrument_future = async move { 1 };
        if !__vexil_attr_span.is_disabled() {
            ::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await
        } else { __vexil_instrument_future.await }
    }
}
// generated tokens at the user's spans:
// 1:38 `{ 1 }`: async move
