// args:
fn f() -> &'a impl Trait { g() }
// expansion:
fn f() -> &'a impl Trait {
    {}
    #[allow(clippy::suspicious_else_formatting)]
    {
        let __vexil_attr_span;
        let __vexil_attr_guard;
        if ::vexil::level_enabled!(::vexil::Level::INFO) || ::vexil::if_log_enabled!(::vexil::Level::INFO, { true } else { false }) {
            __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "f",);
            __vexil_attr_guard = __vexil_attr_span.enter();
        }
        #[warn(clippy::suspicious_else_formatting)]
        {
            #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
            if false {
                let __vexil_attr_fake_return: &'a _ = loop {};
                return __vexil_attr_fake_return;
            }
            { g() }
        }
    }
}
// generated tokens at the user's spans:
// 1:12 `'a`: ''
// 1:12 `'a`: a a
// 1:11 `&'a impl Trait`: #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] if false { let __vexil_attr_fake_return: = loop { }; return __vexil_attr_fake_return; }
// 1:15 `impl Trait`: _
