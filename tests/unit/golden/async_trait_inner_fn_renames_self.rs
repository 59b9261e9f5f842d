// args: fields(id = self.id, t = 1 as Self)
fn f(&self) -> F { let a = 1; async fn run(_self: &Foo) -> u8 { 1 } Box::pin(run(self)) }
// expansion:
fn f(&self) -> F {
    let a = 1;
    async fn run(_self: &Foo) -> u8 {
        {}
        let __vexil_attr_span = {
            #[allow(clippy::used_underscore_binding)]
            let __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, "f", self = ::vexil::field::debug(&_self), id = _self.id, t = 1 as Foo);
            __vexil_attr_span
        };
        let __vexil_instrument_future = async move {
            #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)]
            if false {
                let __vexil_attr_fake_return: u8 = loop {};
                return __vexil_attr_fake_return;
            }
            { 1 }
        };
        if !__vexil_attr_span.is_disabled() {
            ::vexil::Instrument::instrument(__vexil_instrument_future, __vexil_attr_span).await
        } else { __vexil_instrument_future.await }
    }
    Box::pin(run(self))
}
// generated tokens at the user's spans:
// 1:44 `_self`: self
// 1:60 `u8`: #[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, clippy::needless_return, clippy::unreachable)] if false { let __vexil_attr_fake_return: = loop { }; return __vexil_attr_fake_return; }
