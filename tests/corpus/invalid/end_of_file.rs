// expect: 4:1: unexpected end of input, expected `;` or `{`

fn declared_only()
