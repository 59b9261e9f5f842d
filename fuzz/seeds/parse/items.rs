#![allow(dead_code)]
use std::{fmt, io::{self, Read as _}};
pub mod m { pub(super) struct S<T: ?Sized = u8>(T); }
enum E { A, B(u8), C { x: i32 } = 3 }
union U { a: u32, b: f32 }
trait T<'a>: Send where Self: 'a { type X: Clone; const N: usize = 1; fn f(&self) -> Self::X; }
impl<'a, T> fmt::Debug for S<&'a T> { fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result { Ok(()) } }
extern "C" { fn c(x: *const u8, ...) -> i32; static mut G: u8; }
macro_rules! m { ($x:expr) => { $x + 1 }; }
type A<T> = Box<dyn Fn(&T) -> u8 + Send + 'static>;
static S: &str = "s";
const _: () = ();
