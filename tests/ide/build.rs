//! Records the compiler that builds this program: its sysroot's expansion server is
//! the one that can load the plug-in cargo built with it.

fn main() {
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".to_string());
    println!("cargo:rustc-env=VEXIL_IDE_RUSTC={rustc}");
    println!("cargo:rerun-if-env-changed=RUSTC");
}
