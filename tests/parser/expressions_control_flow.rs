// `if`/`else if` chains, `match` arms and guards, loops with labels, `for` patterns, `while let`.
fn control_flow() {
    let _ = if a { b } else if c { d } else { e };
    let _ = match x { A | B => 1, C if c => {} D => d, #[a] _ => e };
    let _ = match x { #![a] };
    let _ = match x { | A => {} };
    // A block-like arm body ends the arm; `.f()` after it continues the body.
    let _ = match x { _ => {}.f(), _ => 1 };
    let _ = loop { };
    let _ = 'l: while x {};
    let _ = 'l: for x in y {};
    let _ = for (i, x) in v {};
    let _ = for A | B in v {};
    let _ = while let Some(x) = it.next() {};
}
