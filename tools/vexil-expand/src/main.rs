//! `vexil-expand`, built by cargo.

mod run;

fn main() {
    run::run()
}
