// `&raw const` and `&raw mut`, and `raw` as an ordinary identifier.
#[repr(C, packed)]
pub struct Packed {
    pub tag: u8,
    pub value: u32,
}

pub fn field_address(p: &mut Packed) -> (*const u32, *mut u8) {
    let value = &raw const p.value;
    let tag = &raw mut p.tag;
    (value, tag)
}

pub static mut COUNTER: u64 = 0;

pub fn bump() -> u64 {
    let ptr = &raw mut COUNTER;
    unsafe {
        *ptr += 1;
        *ptr
    }
}

pub fn raw_is_an_identifier(raw: u8) -> u8 {
    let r = &raw;
    let s = &raw as &u8;
    *r + *s
}
