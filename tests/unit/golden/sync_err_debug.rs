// args: err(Debug)
fn f() -> Result<(), E> { Ok(()) }
// expansion:
fn f() -> Result < (),
E > {
    {}
    let __vexil_attr_span;
    let __vexil_attr_guard;
    if ::vexil::level_enabled!(::vexil::Level::INFO) || ::vexil::if_log_enabled!(::vexil::Level::INFO, { true } else { false }) {
        __vexil_attr_span = ::vexil::span!(target: module_path!(), ::vexil::Level::INFO, "f",);
        __vexil_attr_guard = __vexil_attr_span.enter();
    }
    #[allow(clippy::redundant_closure_call)]
    match (move || {
        #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
        if false {
            let __vexil_attr_fake_return: Result < (),
            E > = loop {};
            return __vexil_attr_fake_return;
        }
        { Ok(()) }
    })() {
        #[allow(clippy::unit_arg)]
        Ok(x) => Ok(x),
        Err(e) => {
            ::vexil::event!(target: module_path!(), ::vexil::Level::ERROR, error = ?e);
            Err(e)
        }
    }
}
// generated tokens at the user's spans:
// 1:11 `Result<(), E>`: #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] if false { let __vexil_attr_fake_return: = loop { }; return __vexil_attr_fake_return; }
