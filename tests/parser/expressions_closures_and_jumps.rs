// Closures (parameters, return types, nesting) and `return`, `break`, `continue`.
fn closures_and_jumps() {
    let _ = |x| x + 1;
    let _ = move |x| x;
    let _ = async move || 1;
    let _ = async |x| x;
    let _ = async || {};
    let _ = | | ();
    let _ = |x: u8, (a, b): (u8, u8),| -> u8 { x };
    let _ = |&x, mut y| y;
    let _ = |x| -> u8 { x } + 1;
    let _ = |a| |b| a + b;
    let _ = return;
    let _ = break 'a x;
    let _ = break 'a;
    let _ = break;
    let _ = continue 'a;
    let _ = continue;
}
