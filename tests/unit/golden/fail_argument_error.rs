// args: level = 6
fn f() {}
// expansion:
::core::compile_error! {
    "unexpected end of input, unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or \"error\", or a number 1-5"
}
