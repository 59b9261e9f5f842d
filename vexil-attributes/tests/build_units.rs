//! Where the build script cuts the engine's sources into units (its tests are in the
//! module itself: it is private to the build script).

#[path = "../build/units.rs"]
#[allow(dead_code)]
mod units;
