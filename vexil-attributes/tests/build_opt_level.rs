//! How the build script picks the engine's optimisation level (its tests are in the
//! module itself: it is private to the build script).

#[path = "../build/opt_level.rs"]
#[allow(dead_code)]
mod opt_level;
