// expect: 4:11: expected `,`

fn f(
    a: u8 b: u8,
) {}
