// args:
const fn f() -> u8 { 1 }
// expansion:
compile_error!("the `#[instrument]` attribute may not be used with `const fn`s");
