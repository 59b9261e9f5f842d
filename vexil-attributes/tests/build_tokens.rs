//! The build script's jobserver client, tested on real pipes (its tests are in the
//! module itself: it is private to the build script).

#[path = "../build/tokens.rs"]
#[allow(dead_code)]
mod tokens;
