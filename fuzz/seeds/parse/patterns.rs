fn f((a, b): (u8, u8), S { x, y: ref mut py, .. }: S, P(inner, _): P, &[first, ref rest @ ..]: &[u8]) {
    match x { Foo::Bar(y) | Foo::Baz(y) if y => {}, -1 ..= 1 => {}, ..=5 => {}, 'a'..'z' => {}, _ => {} }
}
