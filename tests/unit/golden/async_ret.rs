// args: ret
async fn f() -> u8 { 1 }
// expansion:
async fn f() -> u8 {
    {}
    let __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "f",);
    let __vexil_instrument_future = async move {
        let __vexil_x = async move {
            #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
            if false {
                let __vexil_attr_fake_return: u8 = loop {};
                return __vexil_attr_fake_return;
            }
            { 1 }
        }.await;
        ::vexil::event!(target: ::core::module_path!(), ::vexil::Level::INFO, return = ?__vexil_x);
        __vexil_x
    };
    if !__vexil_attr_span.is_disabled() {
        ::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await
    } else { __vexil_instrument_future.await }
}
// generated tokens at the user's spans:
// 1:17 `u8`: #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] if false { let __vexil_attr_fake_return: = loop { }; return __vexil_attr_fake_return; }
