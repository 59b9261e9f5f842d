/*
 * Works out a source file's edition by climbing from its directory to the root and reading each
 * Cargo.toml on the way. read_manifest reduces a manifest to the few facts in Manifest, and lookup
 * decides from them whether to answer or go on up. cargo_edition_of keeps the answer for each
 * directory, so the climb happens once per directory in a run.
 */
#include "cargo_edition.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>

namespace vexil::tool {

namespace {

namespace fs = std::filesystem;

// Manifests are opened in binary mode, so a CRLF file leaves a `\r` at the end of each line, and
// it has to go too.
std::string_view trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The text of a quoted TOML string value (`"2018"` or `'2018'`), or nothing.
std::optional<std::string_view> quoted_value(std::string_view value) {
    value = trim(value);
    if (value.size() < 2 || (value[0] != '"' && value[0] != '\'')) return std::nullopt;
    // The value ends at the next quote of the same kind, so a comment after it does no harm:
    // `"2018" # old` gives 2018.
    size_t close = value.find(value[0], 1);
    if (close == std::string_view::npos) return std::nullopt;
    return value.substr(1, close - 1);
}

// What a manifest says about editions: only the keys the lookup needs, read line by
// line (section headers and `key = value` pairs; nothing else of TOML is needed here).
struct Manifest {
    bool is_package = false;
    PodOptional<Edition> package_edition;
    bool edition_from_workspace = false;
    PodOptional<Edition> workspace_edition;  // `[workspace.package] edition`
};

std::optional<Manifest> read_manifest(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Manifest manifest;
    std::string section, line;
    while (std::getline(in, line)) {
        std::string_view l = trim(line);
        if (l.empty() || l[0] == '#') continue;
        if (l[0] == '[') {
            size_t close = l.find(']');
            // For `[package]` this takes the 7 characters between the brackets. `[[bin]]` becomes
            // `[bin`, which matches no section below, so its keys are not mistaken for the
            // package's.
            section = std::string(trim(l.substr(1, close == std::string_view::npos ? l.size() - 1 : close - 1)));
            if (section == "package") manifest.is_package = true;
            continue;
        }
        size_t eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trim(l.substr(0, eq)), value = trim(l.substr(eq + 1));
        if (section == "package" && key == "edition") {
            // The inline table `{ workspace = true }` is not quoted, so it falls through to the
            // search for the word `workspace`.
            if (auto text = quoted_value(value)) manifest.package_edition = edition_from_text(*text);
            else if (value.find("workspace") != std::string_view::npos) manifest.edition_from_workspace = true;
        } else if (section == "package" && key == "edition.workspace") {
            manifest.edition_from_workspace = trim(value) == "true";
        } else if (section == "workspace.package" && key == "edition") {
            if (auto text = quoted_value(value)) manifest.workspace_edition = edition_from_text(*text);
        }
    }
    return manifest;
}

Edition lookup(const fs::path& directory) {
    std::error_code error;
    // A relative path such as `.` has no parents to climb to, so it is made absolute first.
    fs::path dir = fs::absolute(directory, error);
    if (error) return Edition::E2021;
    bool from_workspace = false;
    for (;;) {
        fs::path manifest_path = dir / "Cargo.toml";
        if (std::optional<Manifest> m = read_manifest(manifest_path)) {
            // Once a package has deferred to its workspace, other packages further up no longer
            // count, only a manifest with a workspace edition.
            if (from_workspace && m->workspace_edition) return *m->workspace_edition;
            if (!from_workspace && m->is_package) {
                if (!m->edition_from_workspace) return m->package_edition.value_or(Edition::E2015);
                // One manifest can hold both the package and its workspace, so it is asked before
                // the climb goes on.
                if (m->workspace_edition) return *m->workspace_edition;
                from_workspace = true;
            }
        }
        // The root directory is its own parent; without this test the loop would not end there.
        if (!dir.has_parent_path() || dir.parent_path() == dir) break;
        dir = dir.parent_path();
    }
    // Also reached when a package names its workspace's edition but no manifest above supplies
    // one.
    return Edition::E2021;
}

}  // namespace

Edition cargo_edition_of(const std::string& source_file) {
    // The corpus run asks for thousands of files of a few hundred packages.
    static std::map<std::string, Edition> by_directory;
    fs::path directory = fs::path(source_file).parent_path();
    // A bare file name has an empty parent path and means the current directory.
    if (directory.empty()) directory = ".";
    // The edition stored here is a placeholder, replaced by the lookup when the directory is new.
    // A directory seen before skips the lookup.
    auto [at, inserted] = by_directory.try_emplace(directory.string(), Edition::E2021);
    if (inserted) at->second = lookup(directory);
    return at->second;
}

}  // namespace vexil::tool
