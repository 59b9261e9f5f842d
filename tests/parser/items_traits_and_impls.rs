// Traits, trait aliases and impls: associated items, negative and `!` impls, `default`.
pub unsafe trait T<A>: Send + 'static where A: Copy { const C: u8; const D: u8 = 1; type X: Clone; type Y<'a> where Self: 'a; fn f(&self); fn g() {} m!(); }
trait T: {}
trait A = B + C where Self: Sized;
impl<T> S<T> { pub fn new() -> Self { S } }
unsafe impl<T: Send> Send for W<T> where T: Sync { type A = u8; const B: u8 = 0; }
impl !Sync for S {}
impl ! {}
impl <T as Tr>::A {}
impl dyn A + Send {}
impl<T> X for T { default fn f() {} default type A = u8; }
impl X for Y { #![allow(x)] }
