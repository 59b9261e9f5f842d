// `unsafe extern` blocks with `safe` and `unsafe` items, `#[unsafe(...)]` attributes.
#![allow(dead_code)]
use std::ffi::{c_char, c_int};

unsafe extern "C" {
    pub safe fn abs(x: c_int) -> c_int;
    pub unsafe fn strlen(s: *const c_char) -> usize;
    pub fn printf(format: *const c_char, ...) -> c_int;
    safe static timezone: std::ffi::c_long;
    pub unsafe static mut errno_placeholder: c_int;
    #[link_name = "labs"]
    safe fn long_abs(x: std::ffi::c_long) -> std::ffi::c_long;
}

unsafe extern "C-unwind" {}

#[unsafe(no_mangle)]
pub extern "C" fn exported(x: i32) -> i32 {
    abs(x)
}

#[unsafe(export_name = "renamed_export")]
pub extern "C" fn exported_as() {}

#[unsafe(link_section = ".data.vexil")]
pub static SECTION: [u8; 4] = *b"data";

pub unsafe extern "C" fn variadic_user(n: usize) -> usize {
    let s = c"x".as_ptr();
    unsafe { strlen(s) + n }
}
