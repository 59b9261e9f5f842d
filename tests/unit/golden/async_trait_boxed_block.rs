// args:
fn f(&self, x: u8) -> F { #![allow(unused)] let y = 2; Box::pin(async { 1 }) }
// expansion:
fn f(&self, x: u8) -> F {
    #![allow(unused)]
    let y = 2;
    Box::pin(async move {
        let __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "f", self = ::vexil::field::debug(&self), x = x,);
        let __vexil_instrument_future = async move { 1 };
        if !__vexil_attr_span.is_disabled() {
            ::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await
        } else { __vexil_instrument_future.await }
    })
}
// generated tokens at the user's spans:
// 1:6 `&self`: self self
// 1:71 `{ 1 }`: async move
