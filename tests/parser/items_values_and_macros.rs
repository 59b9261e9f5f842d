// Constants, statics, type aliases, macro calls and `macro_rules!`, doc comments.
const _: () = ();
pub const N: usize = 3;
static mut X: [u8; 2] = [0; 2];
type A<T: Copy = u8> where T: Send = Vec<T>;
m!{}
m!();
a::m![x y];
#[macro_export] macro_rules! m { ($x:expr) => { $x }; }
macro_rules! m ( () => {} );
/// Docs.
fn f() {}
