// args:
struct S;
// expansion:
::core::compile_error! { "expected `fn`" }
// generated tokens at the user's spans:
// 1:1 `struct`: ::core::compile_error! { "expected `fn`" }
