// args: ret
fn c() { let _ = 0; Box::pin(async { 1 }); }
// expansion:
fn c() {
    {}
    let __vexil_attr_span;
    let __vexil_attr_guard;
    if ::vexil::level_enabled!(::vexil::Level::INFO) || ::vexil::if_log_enabled!(::vexil::Level::INFO, { true } else { false }) {
        __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "c",);
        __vexil_attr_guard = __vexil_attr_span.enter();
    }
    ::vexil::__private::observe('__vexil_body: {
        #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
        if false {
            let __vexil_attr_fake_return: () = loop {};
            break '__vexil_body __vexil_attr_fake_return;
        }
        {
            let _ = 0;
            Box::pin(async { 1 });
        }
    }, | __vexil_x | {
        ::vexil::event!(target: ::core::module_path!(), ::vexil::Level::INFO, return = ? *__vexil_x);
    })
}
// generated tokens at the user's spans:
// 1:4 `c`: #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] if false { let __vexil_attr_fake_return: = loop { }; break '__vexil_body __vexil_attr_fake_return; }
