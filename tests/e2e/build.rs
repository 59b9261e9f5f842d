//! Records the compiler that builds this crate: the tests run the same one on their
//! fixtures, since a plug-in only loads into the compiler that built it.

fn main() {
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".to_string());
    println!("cargo:rustc-env=VEXIL_E2E_RUSTC={rustc}");
    println!("cargo:rerun-if-env-changed=RUSTC");
}
