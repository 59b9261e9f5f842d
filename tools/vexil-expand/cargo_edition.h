// The edition a source file is written in, as cargo would compile it.
#pragma once

#include <string>

#include "tokens/edition.h"

namespace vexil::tool {

// The edition of the package the file belongs to: the `[package] edition` of the
// nearest Cargo.toml above it that describes a package (a workspace-only manifest is
// passed over; `edition.workspace = true` reads the `[workspace.package]` edition of a
// manifest further up). A package manifest without an edition means 2015, as in cargo;
// no package at all means 2021.
Edition cargo_edition_of(const std::string& source_file);

}  // namespace vexil::tool
