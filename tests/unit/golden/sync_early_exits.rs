// args: ret, err
fn f(v: &[u8]) -> Result<u8, String> { #[allow(unreachable_code)] return Ok(0); let n = #[allow(unused_parens)] g(v)?; println!("{}", h(n)?); let c = |q: u8| q?; let d = async { z? }; fn inner() -> Option<u8> { Some(1)?; None } vec![x?; 2]; assert!(k()?); Ok(n) }
// expansion:
fn f(v: &[u8]) -> Result<u8, String> {
    {}
    let __vexil_attr_span;
    let __vexil_attr_guard;
    if ::vexil::level_enabled!(::vexil::Level::INFO) || ::vexil::if_log_enabled!(::vexil::Level::INFO, { true } else { false }) {
        __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "f", v = ::vexil::field::debug(&v),);
        __vexil_attr_guard = __vexil_attr_span.enter();
    }
    ::vexil::__private::observe_result('__vexil_body: {
        #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
        if false {
            let __vexil_attr_fake_return: Result<u8, String> = loop {};
            break '__vexil_body __vexil_attr_fake_return;
        }
        {
            #[allow(unreachable_code)]
            break '__vexil_body Ok(0);
            let n = (#[allow(unused_parens)] match ::vexil::__private::Branch::branch(g(v)) {
                ::vexil::__private::ControlFlow::Continue(__vexil_value) => __vexil_value,
                ::vexil::__private::ControlFlow::Break(__vexil_residual) => {
                    break '__vexil_body::vexil::__private::FromResidual::from_residual(__vexil_residual)
                }
            });
            println!("{}", (match ::vexil::__private::Branch::branch(h(n)) {
                ::vexil::__private::ControlFlow::Continue(__vexil_value) => __vexil_value,
                ::vexil::__private::ControlFlow::Break(__vexil_residual) => {
                    break '__vexil_body::vexil::__private::FromResidual::from_residual(__vexil_residual)
                }
            }));
            let c = | q: u8 | q?;
            let d = async { z? };
            fn inner() -> Option<u8> {
                Some(1)?;
                None
            }
            vec![x?; 2];
            assert!(k()?);
            Ok(n)
        }
    }, | __vexil_result | match __vexil_result {
        ::core::result::Result::Ok(__vexil_x) => {
            ::vexil::event!(target: ::core::module_path!(), ::vexil::Level::INFO, return = ? *__vexil_x);
        }
        ::core::result::Result::Err(__vexil_e) => {
            ::vexil::event!(target: ::core::module_path!(), ::vexil::Level::ERROR, error = % *__vexil_e);
        }
    })
}
// generated tokens at the user's spans:
// 1:19 `Result<u8, String>`: #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] if false { let __vexil_attr_fake_return: = loop { }; break '__vexil_body __vexil_attr_fake_return; }
// 1:67 `return`: break '__vexil_body
// 1:117 `?`: (match ::vexil::__private::Branch::branch() { ::vexil::__private::ControlFlow::Continue(__vexil_value) => __vexil_value, ::vexil::__private::ControlFlow::Break(__vexil_residual) => { break '__vexil_body::vexil::__private::FromResidual::from_residual(__vexil_residual) } })
// 1:139 `?`: (match ::vexil::__private::Branch::branch() { ::vexil::__private::ControlFlow::Continue(__vexil_value) => __vexil_value, ::vexil::__private::ControlFlow::Break(__vexil_residual) => { break '__vexil_body::vexil::__private::FromResidual::from_residual(__vexil_residual) } })
