// args: err, ret, follows_from = causes
async fn f() -> R { g() }
// expansion:
async fn f() -> R {
    {}
    let __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "f",);
    let __vexil_instrument_future = async move {
        let __vexil_result = async move {
            #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
            if false {
                let __vexil_attr_fake_return: R = loop {};
                return __vexil_attr_fake_return;
            }
            { g() }
        }.await;
        match __vexil_result {
            #[allow(clippy::unit_arg)]
            ::core::result::Result::Ok(__vexil_x) => {
                ::vexil::event!(target: ::core::module_path!(), ::vexil::Level::INFO, return = ?__vexil_x);
                ::core::result::Result::Ok(__vexil_x)
            },
            ::core::result::Result::Err(__vexil_e) => {
                ::vexil::event!(target: ::core::module_path!(), ::vexil::Level::ERROR, error = %__vexil_e);
                ::core::result::Result::Err(__vexil_e)
            }
        }
    };
    if !__vexil_attr_span.is_disabled() {
        for __vexil_cause in causes {
            __vexil_attr_span.follows_from(__vexil_cause);
        }
        ::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await
    } else { __vexil_instrument_future.await }
}
// generated tokens at the user's spans:
// 1:17 `R`: #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] if false { let __vexil_attr_fake_return: = loop { }; return __vexil_attr_fake_return; }
