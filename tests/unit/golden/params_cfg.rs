// args:
fn f(#[cfg(feature = "a")] a: u64, #[cfg_attr(test, cfg(unix))] v: Vec<u8>, #[allow(unused)] #[cfg_attr(test, allow(dead_code))] b: u8) {}
// expansion:
fn f(#[cfg(feature = "a")] a: u64, #[cfg_attr(test, cfg(unix))] v: Vec<u8>, #[allow(unused)] #[cfg_attr(test, allow(dead_code))] b: u8) {
    {}
    #[allow(clippy::suspicious_else_formatting)]
    {
        let __vexil_attr_span;
        let __vexil_attr_guard;
        if ::vexil::level_enabled!(::vexil::Level::INFO) || ::vexil::if_log_enabled!(::vexil::Level::INFO, { true } else { false }) {
            __vexil_attr_span = {
                let __vexil_param_0 = ::vexil::field::Empty;
                #[cfg(feature = "a")]
                let __vexil_param_0 = ::vexil::__private::value(&a);
                let __vexil_param_1 = ::vexil::field::Empty;
                #[cfg_attr(test, cfg(unix))]
                let __vexil_param_1 = ::vexil::__private::ParameterText(&v);
                let __vexil_param_2 = ::vexil::field::Empty;
                #[cfg_attr(test, allow(dead_code))]
                let __vexil_param_2 = ::vexil::__private::value(&b);
                ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "f", a = __vexil_param_0, v = __vexil_param_1, b = __vexil_param_2,)
            };
            __vexil_attr_guard = __vexil_attr_span.enter();
        }
        #[warn(clippy::suspicious_else_formatting)]
        {
            #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
            if false {
                let __vexil_attr_fake_return: () = loop {};
                return __vexil_attr_fake_return;
            }
            {}
        }
    }
}
// generated tokens at the user's spans:
// 1:4 `f`: #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] if false { let __vexil_attr_fake_return: = loop { }; return __vexil_attr_fake_return; }
