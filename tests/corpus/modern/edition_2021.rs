// edition: 2021
// Forms that edition 2024 refuses: plain `extern` blocks, `gen` as an identifier,
// `expr` fragments that do not take `const {}` or `_`.
#![allow(dead_code, missing_abi)]

extern "C" {
    fn abs(x: i32) -> i32;
    static environ: *const *const u8;
}

extern {
    fn labs(x: i64) -> i64;
}

pub fn gen(gen: u32) -> u32 {
    gen + 1
}

macro_rules! twice {
    ($e:expr) => {
        ($e, $e)
    };
}

pub fn call() -> (i32, i32) {
    twice!(unsafe { abs(-3) })
}

pub trait Legacy {
    fn by_value(self) where Self: Sized;
    fn by_ref(&self) -> &dyn Legacy;
}

pub fn dyn_arg(x: &dyn Legacy) -> &dyn Legacy {
    x.by_ref()
}
