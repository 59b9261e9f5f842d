//! Every program in `fixtures/` compiled with the plug-in gives exactly the
//! diagnostics it lists (see `vexil_e2e::fixtures` for the format).

use std::path::{Path, PathBuf};

use vexil_e2e::fixtures;
use vexil_e2e::rustc::Toolchain;

#[test]
fn fixtures_give_their_diagnostics() {
    let toolchain = Toolchain::locate().unwrap();
    let dir = Path::new(env!("CARGO_MANIFEST_DIR")).join("fixtures");
    let mut paths: Vec<PathBuf> = std::fs::read_dir(&dir)
        .unwrap()
        .map(|entry| entry.unwrap().path())
        .filter(|path| path.extension().is_some_and(|e| e == "rs"))
        .collect();
    paths.sort();
    assert!(paths.iter().any(|p| p.ends_with("fail_type_error.rs")), "fixtures missing from {}", dir.display());

    let out_dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("fixtures");
    std::fs::create_dir_all(&out_dir).unwrap();
    let failures: Vec<String> =
        paths.iter().filter_map(|path| fixtures::check(&toolchain, path, &out_dir).err()).collect();
    assert!(failures.is_empty(), "{} of {} fixtures failed:\n{}", failures.len(), paths.len(), failures.join("\n"));
}
