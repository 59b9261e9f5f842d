// args: ret
fn f(x: u8) -> MyFuture { MyBox::pin(async move { x }) }
// expansion:
fn f(x: u8) -> MyFuture {
    MyBox::pin(async move {
        let __vexil_attr_span = ::vexil::span!(target: module_path!(), ::vexil::Level::INFO, "f", x = x,);
        let __vexil_instrument_future = async move {
            let x = async move { x }.await;
            ::vexil::event!(target: module_path!(), ::vexil::Level::INFO, return = ?x);
            x
        };
        if !__vexil_attr_span.is_disabled() {
            ::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await
        } else { __vexil_instrument_future.await }
    })
}
// generated tokens at the user's spans:
// 1:49 `{ x }`: async move { let x = async move.await;; x }
