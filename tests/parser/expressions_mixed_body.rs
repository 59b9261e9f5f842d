// Every kind of expression in one body: operators, ranges, postfix chains, let chains,
// match, labels, closures, struct literals, raw references, qualified paths, assignments.
fn all() {
    let x = a + b * c - d / e % f << g >> h & i ^ j | k;
    let r = (a..b, ..c, d.., .., a..=b, ..=c);
    let v = x.0.1 + x.a.b().c::<T>()?.await[i](j);
    if let Some(x) = y && x > 0 && let Ok(z) = w { } else if a { } else { }
    match x { Some(a) if a > 0 => {}, | B | C => 1, #[cfg(x)] _ => return, }
    'a: loop { break 'a 1; continue 'a; }
    let c = |x: u8, (a, b): (u8, u8)| -> u8 { x };
    let s = S { a, b: 1, ..Default::default() };
    let raw = (&raw const x, &raw mut y, &&mut z, *p as usize);
    let q = <T as Tr>::f::<U>(1) as <T as Tr>::Out;
    x = y = z; a += 1; a <<= 2; (a, _) = (b, c);
    async move { f().await }.await;
    let t = [0u8; 4][..].len();
}
