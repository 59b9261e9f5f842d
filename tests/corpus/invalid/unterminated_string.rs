// expect: 3:17: unterminated double quote string

const S: &str = "open;
