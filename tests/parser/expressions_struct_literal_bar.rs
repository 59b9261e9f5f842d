// In a condition, a scrutinee or a `for` iterator a path followed by `{` is not a struct
// literal; inside parentheses, brackets and blocks it is again.
fn struct_literal_bar() {
    let _ = if x == S {};
    let _ = if x == (S {}) {};
    let _ = if f(S {}) {};
    let _ = if { S {} } {};
    let _ = match S { _ => 1 };
    let _ = for x in S {};
    let _ = for i in 0.. {};
    let _ = while break {};
    let _ = while x.iter().any(|y| y == S {}) {};
    let _ = S {};
}
