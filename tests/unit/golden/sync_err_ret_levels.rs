// args: level = "debug", err, ret(Display)
fn f() -> R { g() }
// expansion:
fn f() -> R {
    {}
    let __vexil_attr_span;
    let __vexil_attr_guard;
    if ::vexil::level_enabled!(::vexil::Level::DEBUG) || ::vexil::if_log_enabled!(::vexil::Level::DEBUG, { true } else { false }) {
        __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::DEBUG, "f",);
        __vexil_attr_guard = __vexil_attr_span.enter();
    }
    ::vexil::__private::observe_result('__vexil_body: {
        #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
        if false {
            let __vexil_attr_fake_return: R = loop {};
            break '__vexil_body __vexil_attr_fake_return;
        }
        { g() }
    }, | __vexil_result | match __vexil_result {
        ::core::result::Result::Ok(__vexil_x) => {
            ::vexil::event!(target: ::core::module_path!(), ::vexil::Level::DEBUG, return = % *__vexil_x);
        }
        ::core::result::Result::Err(__vexil_e) => {
            ::vexil::event!(target: ::core::module_path!(), ::vexil::Level::ERROR, error = % *__vexil_e);
        }
    })
}
// generated tokens at the user's spans:
// 1:11 `R`: #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] if false { let __vexil_attr_fake_return: = loop { }; break '__vexil_body __vexil_attr_fake_return; }
