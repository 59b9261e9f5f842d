fn main() {
    let v = vec![1, 2, 3];
    let s: u32 = v.iter().map(|&x| x * 2).filter(|x| *x > 1).sum();
    let Some(y) = v.first() else { return };
    if let [a, .., b] = v[..] && a < b { println!("{a} {b}"); }
    let c = match s { 0 => 'z', 1..=9 | 11 => 'a', n if n % 2 == 0 => 'e', _ => 'o' };
    'outer: loop { while true { break 'outer; } }
    let r = &raw const s; let t = (1, 2.5e3, b'x', b"bytes", c"c", r#"raw"#);
    let closure = async move || { x?.await };
    let z = (unsafe { *r } as u64) << 2 >> 1 & 3 | 4 ^ 5;
    for i in (0..10).rev().step_by(2) { continue; }
    S { a: 1, ..Default::default() }.f::<u8>()[0] = -!x;
    return;
}
