// args: err(Debug)
fn f() -> Result<(), E> { Ok(()) }
// expansion:
fn f() -> Result<(), E> {
    {}
    let __vexil_attr_span;
    let __vexil_attr_guard;
    if ::vexil::level_enabled!(::vexil::Level::INFO) || ::vexil::if_log_enabled!(::vexil::Level::INFO, { true } else { false }) {
        __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "f",);
        __vexil_attr_guard = __vexil_attr_span.enter();
    }
    ::vexil::__private::observe_result('__vexil_body: {
        #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
        if false {
            let __vexil_attr_fake_return: Result<(), E> = loop {};
            break '__vexil_body __vexil_attr_fake_return;
        }
        { Ok(()) }
    }, | __vexil_result | {
        if let ::core::result::Result::Err(__vexil_e) = __vexil_result {
            ::vexil::event!(target: ::core::module_path!(), ::vexil::Level::ERROR, error = ? *__vexil_e);
        }
    })
}
// generated tokens at the user's spans:
// 1:11 `Result<(), E>`: #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] if false { let __vexil_attr_fake_return: = loop { }; break '__vexil_body __vexil_attr_fake_return; }
