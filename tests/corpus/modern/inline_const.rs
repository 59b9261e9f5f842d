// Inline `const` blocks, constants in patterns, const generics with expressions.

pub const LIMIT: usize = 8;

pub struct Buffer<const N: usize> {
    pub bytes: [u8; N],
}

impl<const N: usize> Buffer<N> {
    pub const EMPTY: Self = Self { bytes: [0; N] };

    pub fn zeroed() -> [Option<String>; N] {
        [const { None }; N]
    }
}

pub fn classify(n: usize) -> &'static str {
    match n {
        0 => "zero",
        LIMIT => "limit",
        usize::MAX => "max",
        _ if n == const { LIMIT * 2 } => "double",
        _ => "other",
    }
}

pub fn sized() -> Buffer<{ LIMIT + 1 }> {
    let _check = const {
        assert!(LIMIT > 0);
    };
    Buffer::<{ LIMIT + 1 }> { bytes: [0; LIMIT + 1] }
}

pub fn defaults<T: Default, const M: usize>() -> [T; M] {
    std::array::from_fn(|_| T::default())
}
