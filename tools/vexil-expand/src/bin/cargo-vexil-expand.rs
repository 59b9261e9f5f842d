//! The same tool under the name cargo looks for, so that `cargo vexil-expand ARGS...`
//! runs it (as `cargo-vexil-expand vexil-expand ARGS...`; the tool skips that first
//! argument).

#[path = "../run.rs"]
mod run;

fn main() {
    run::run()
}
