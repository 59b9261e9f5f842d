// Modules, `use` trees, extern crates and extern blocks.
mod m;
pub mod m { #![allow(x)] fn f() {} }
use a::b;
use ::a;
use a::*;
pub use self::a as _;
use a::{b, c::*, d as e, self, super::f, {g}};
use ::{a, b};
use {a, b,};
use crate::a::{};
extern crate alloc;
pub extern crate self as me;
extern "C" { fn f(x: i32, ...) -> i32; static X: u8; static mut Y: u8; type T; }
unsafe extern "C" { pub safe fn f(); unsafe fn g(); safe static A: u8; unsafe static B: u8; }
extern { }
