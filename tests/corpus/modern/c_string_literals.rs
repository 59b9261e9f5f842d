// C-string literals, raw C strings and other literal forms.
use std::ffi::CStr;

pub const GREETING: &CStr = c"hello";
pub const RAW: &CStr = cr"C:\path";
pub const HASHED: &CStr = cr#"say "hi""#;
pub const ESCAPED: &CStr = c"tab\tnewline\n\u{1F600}\x7f";

pub fn lengths() -> [usize; 4] {
    [GREETING.to_bytes().len(), RAW.count_bytes(), HASHED.count_bytes(), ESCAPED.count_bytes()]
}

pub fn others() -> (&'static [u8], &'static [u8], char, u8, f64, u128) {
    (b"bytes\0", br##"raw "bytes""##, '\u{10FFFF}', b'\'', 1_000.5e-3, 0xFFFF_FFFF_FFFF_FFFF_FFFF_FFFF_FFFF_FFFFu128)
}
