// args: ret
fn f(x: u8) -> MyFuture { MyBox::pin(async move { x }) }
// expansion:
fn f(x: u8) -> MyFuture {
    MyBox::pin(async move {
        let __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "f", x = x,);
        let __vexil_instrument_future = async move {
            let __vexil_x = async move { x }.await;
            ::vexil::event!(target: ::core::module_path!(), ::vexil::Level::INFO, return = ?__vexil_x);
            __vexil_x
        };
        if !__vexil_attr_span.is_disabled() {
            ::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await
        } else { __vexil_instrument_future.await }
    })
}
// generated tokens at the user's spans:
// 1:49 `{ x }`: async move { let __vexil_x = async move.await; ; __vexil_x }
