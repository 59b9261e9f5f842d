// expect: 3:1: expected item, found keyword `let`

let x = 1;
