// args: level = "debug", err, ret(Display)
fn f() -> R { g() }
// expansion:
fn f() -> R {
    {}
    let __vexil_attr_span;
    let __vexil_attr_guard;
    if ::vexil::level_enabled!(::vexil::Level::DEBUG) || ::vexil::if_log_enabled!(::vexil::Level::DEBUG, { true } else { false }) {
        __vexil_attr_span = ::vexil::span!(target: module_path!(), ::vexil::Level::DEBUG, "f",);
        __vexil_attr_guard = __vexil_attr_span.enter();
    }
    #[allow(clippy::redundant_closure_call)]
    match (move || {
        #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
        if false {
            let __vexil_attr_fake_return: R = loop {};
            return __vexil_attr_fake_return;
        }
        { g() }
    })() {
        #[allow(clippy::unit_arg)]
        Ok(x) => {
            ::vexil::event!(target: module_path!(), ::vexil::Level::DEBUG, return = %x);
            Ok(x)
        },
        Err(e) => {
            ::vexil::event!(target: module_path!(), ::vexil::Level::ERROR, error = %e);
            Err(e)
        }
    }
}
// generated tokens at the user's spans:
// 1:11 `R`: #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] if false { let __vexil_attr_fake_return: = loop { }; return __vexil_attr_fake_return; }
