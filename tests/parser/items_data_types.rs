// Structs, enums and unions: tuple and record fields, discriminants, where clauses.
struct S;
pub struct S(pub u8, pub(crate) String, Vec<T>);
struct S<T>(T) where T: Copy;
struct S<T> where T: Copy { #[serde(skip)] pub a: T, b: u8, }
struct S {}
struct S<T> where T: X;
enum E { A, #[default] B(u8, u16), C { x: i32 } = 3, D = 1 << 2, }
enum E<T> where T: Copy {}
union U<T: Copy> { a: T, b: u32 }
