// Items in their newer forms: async fn in traits, impl Trait in traits, unions,
// trait objects with several bounds, visibilities, attributes on parameters.
#![allow(dead_code, unused_imports, async_fn_in_trait)]

pub mod outer {
    pub(crate) mod inner {
        pub(in crate::outer) fn hidden() {}
        pub(super) struct Pair(pub u8, pub(crate) u16);
        pub(self) const ZERO: u8 = 0;
    }
    pub use self::inner::*;
}

pub use std::{
    collections::{self, HashMap as Map},
    fmt::{Debug, Display as _},
};

#[repr(C)]
pub union Bits {
    pub int: u32,
    pub float: f32,
}

pub fn union_is_an_identifier() -> u32 {
    let union = 3;
    union + 1
}

pub trait Store: Send + Sync + 'static {
    const VERSION: u32 = 1;
    type Key: Eq + std::hash::Hash;

    async fn get(&self, key: &Self::Key) -> Option<Vec<u8>>;
    fn keys(&self) -> impl Iterator<Item = &Self::Key>;
    fn boxed(self: Box<Self>) -> Box<Self>;
    fn pinned(self: std::pin::Pin<&mut Self>) {}
}

pub struct Memory {
    map: std::collections::HashMap<String, Vec<u8>>,
}

impl Store for Memory {
    type Key = String;

    async fn get(&self, key: &String) -> Option<Vec<u8>> {
        self.map.get(key).cloned()
    }

    fn keys(&self) -> impl Iterator<Item = &String> {
        self.map.keys()
    }

    fn boxed(self: Box<Self>) -> Box<Self> {
        self
    }
}

pub fn with_attributes(#[allow(unused_variables)] first: u8, #[cfg(any())] _gone: u8, mut rest: Vec<u8>) -> usize {
    rest.push(1);
    rest.len()
}

pub fn labeled(n: u32) -> u32 {
    let found = 'search: {
        for i in 0..n {
            if i * i == n {
                break 'search Some(i);
            }
        }
        None
    };
    found.unwrap_or_default()
}

#[diagnostic::on_unimplemented(message = "not printable")]
pub trait Printable {}

#[expect(clippy::needless_return)]
pub fn expect_lint() -> u8 {
    return 1;
}

pub type Boxed = Box<dyn Printable + Send + Sync>;

pub type Callback<'a> = dyn for<'b> Fn(&'b str) -> &'b str + Send + 'a;

pub const fn const_fn<T>(x: T) -> T {
    x
}

macro_rules! square {
    ($x:expr) => {
        $x * $x
    };
}

pub fn squared() -> u32 {
    square!(3)
}

pub fn r#raw_function(r#type: u8) -> u8 {
    r#type
}

pub fn raw_lifetime<'r#a>(x: &'r#a u8) -> &'r#a u8 {
    x
}
