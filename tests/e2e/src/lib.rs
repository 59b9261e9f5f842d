//! End-to-end tests of the `#[instrument]` plug-in under the real compiler. The
//! library holds the harness; the tests are in `tests/`, the diagnostic fixtures in
//! `fixtures/`.

pub mod fixtures;
pub mod rustc;
