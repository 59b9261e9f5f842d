// expect: 4:1: expected `;`

struct Point(i32, i32)
fn main() {}
