// Expressions with rustc's precedence: closures, casts, ranges, compound assignments,
// labelled loops, `?`, tuple indices, method chains, struct literals with a base.
#![allow(unused, clippy::all)]

#[derive(Clone, Default, Debug)]
pub struct Config {
    pub name: String,
    pub level: u8,
    pub pair: (u8, (u16, u32)),
}

pub fn precedence(a: i64, b: i64, c: i64) -> bool {
    let x = a + b * c - (a - b) / c % 3 << 2 >> 1 & 0xff | 1 ^ 2;
    let y = -a as u8 as i64 + !b;
    let r = 0..=x;
    let s = ..y;
    let t = a..;
    let _full = ..;
    x == y || a < b && b <= c && !(c > a) || r.contains(&1) && !s.contains(&2) && t.start != 0
}

pub fn compound(mut v: i32) -> i32 {
    v += 1;
    v -= 2;
    v *= 3;
    v /= 4;
    v %= 5;
    v <<= 1;
    v >>= 1;
    v &= 7;
    v |= 8;
    v ^= 9;
    v
}

pub fn tuple_indices(c: &Config) -> u32 {
    c.pair.1.1 + u32::from(c.pair.0) + u32::from(c.pair.1.0)
}

pub fn with_base(c: &Config) -> Config {
    let d = Config { level: 3, ..c.clone() };
    let Config { name, .. } = &d;
    Config { name: name.clone(), ..Default::default() }
}

pub fn closures() -> impl Fn(u8) -> u8 {
    let add = |a: u8, b: u8| -> u8 { a.wrapping_add(b) };
    let k = 3;
    let inc = move |x| add(x, k);
    let _unit = || {};
    let _nested = |f: fn(u8) -> u8| move |y: u8| f(y);
    inc
}

pub fn loops(grid: &[Vec<u8>]) -> Option<(usize, usize)> {
    'rows: for (i, row) in grid.iter().enumerate() {
        let mut j = 0;
        'cols: loop {
            if j >= row.len() {
                continue 'rows;
            }
            if row[j] == 0 {
                break 'rows;
            }
            if row[j] == 9 {
                return Some((i, j));
            }
            j += 1;
            while j % 7 == 6 {
                j += 1;
                continue 'cols;
            }
        }
    }
    None
}

pub fn tries(s: &str) -> Result<u32, std::num::ParseIntError> {
    let n: u32 = s.trim().parse()?;
    let m = s.split(',').map(str::trim).filter(|p| !p.is_empty()).map(|p| p.parse::<u32>()).collect::<Result<Vec<_>, _>>()?;
    Ok(n + m.iter().sum::<u32>())
}

pub fn matches_and_ifs(x: Option<Result<u8, String>>) -> u8 {
    let v = match x {
        Some(Ok(n @ 1..=9)) if n % 2 == 0 => n,
        Some(Ok(n)) => n.saturating_mul(2),
        Some(Err(ref e)) if e.is_empty() => 0,
        #[allow(unused)]
        Some(Err(_)) | None => 1,
    };
    if v > 10 { 10 } else if v > 5 { 5 } else { v }
}

pub fn blocks() -> u8 {
    let a = unsafe { std::mem::zeroed::<u8>() };
    let b = { 1 };
    let c = if true { 2 } else { 3 };
    let arr = [0u8; 4];
    let arr2 = [a, b, c];
    let t = (a,);
    let unit = ();
    arr[0] + arr2[2] + t.0
}
