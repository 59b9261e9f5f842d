// Functions: qualifiers, ABIs, generics, receivers, patterns as parameters, variadics.
fn f() {}
pub(crate) const async unsafe extern "C" fn f() -> u8 { 1 }
extern fn f() {}
safe fn f();
#[inline] #[cfg(x)] fn f<T: Copy, 'a>(x: T, y: &'a u8,) where T: Send {}
fn f((a, b): (u8, u8), #[attr] mut c: u8, _: ()) {}
fn f(&self) {}
fn f(&'a mut self, x: u8) {}
fn f(self) {}
fn f(mut self) {}
fn f(self: Box<Self>) {}
fn f(self: &Rc<Self>) {}
fn f(mut self: Pin<&mut Self>) {}
fn f(#[a] &self) {}
unsafe extern "C" fn f(x: i32, ...) {}
unsafe extern "C" fn f(x: i32, mut args: ...,) {}
// rustc's parser leaves a misplaced `...` for the compiler to refuse.
fn f(x: u8, ..., y: u8);
fn r#match(r#type: u8) {}
