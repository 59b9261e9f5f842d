// Exclusive and half-open range patterns, in slices and or-patterns.

pub fn bucket(n: i64) -> u8 {
    match n {
        ..-100 => 0,
        -100..0 => 1,
        0 => 2,
        1..10 | 10..=19 => 3,
        20.. => 4,
    }
}

pub fn letter(c: char) -> bool {
    matches!(c, 'a'..='z' | 'A'..'[' | '_')
}

pub fn head(values: &[u8]) -> u8 {
    match values {
        [first @ 0..128, .., (200..)] => *first,
        [x @ (128..=255), rest @ ..] => x.wrapping_add(rest.len() as u8),
        [] => 0,
        [_, ..] => 1,
    }
}

pub const MIN: i32 = -5;

pub fn around(x: i32) -> bool {
    matches!(x, MIN..5 | i32::MAX)
}
