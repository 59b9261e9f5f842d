//! What rustc sees of an expansion, token by token with the source range of each
//! span, against the listings in `spans/`. The listings are also what
//! `vexil-expand --spans --fn NAME spans/functions.rs` must print (its CLI test
//! checks that side, without the `#[dump_spans]` attribute the expansion keeps), so
//! the two together hold the tool to the spans the compiler really sees. A listing
//! writes `call-site` for the tokens the expansion made; rustc shows them at the
//! attribute's own range. `VEXIL_UPDATE_GOLDEN=1` rewrites the listings from what
//! rustc sees (review the diff).

#[path = "../spans/functions.rs"]
#[allow(dead_code)]
mod functions;

const SOURCE: &str = include_str!("../spans/functions.rs");

/// `LINE:1-LINE:END` of the `#[vexil_attributes::instrument...]` line above the
/// `#[dump_spans]` of the function `name`: the call site rustc gives the attribute.
fn call_site_of(name: &str) -> String {
    let lines: Vec<&str> = SOURCE.lines().collect();
    let at = lines
        .iter()
        .position(|l| l.contains(&format!("fn {name}")))
        .unwrap_or_else(|| panic!("no function `{name}` in spans/functions.rs"));
    assert!(
        at >= 2 && lines[at - 1] == "#[dump_spans]",
        "`{name}` must be preceded by its attribute and `#[dump_spans]`"
    );
    let attribute = lines[at - 2];
    assert!(
        attribute.starts_with("#[vexil_attributes::instrument"),
        "`{name}`: unexpected attribute line `{attribute}`"
    );
    format!("{}:1-{}:{}", at - 1, at - 1, attribute.chars().count() + 1)
}

fn check(name: &str, seen: &str) {
    let path = std::path::Path::new(env!("CARGO_MANIFEST_DIR")).join(format!("spans/{name}.spans"));
    let call_site = call_site_of(name);
    let seen: String = seen
        .lines()
        .map(|l| match l.strip_suffix(&call_site) {
            Some(token) if token.ends_with("  ") => format!("{token}call-site\n"),
            _ => format!("{l}\n"),
        })
        .collect();
    if std::env::var("VEXIL_UPDATE_GOLDEN").as_deref() == Ok("1") {
        std::fs::write(&path, &seen).unwrap_or_else(|e| panic!("cannot write {}: {e}", path.display()));
        return;
    }
    let expected = std::fs::read_to_string(&path).unwrap_or_else(|e| panic!("cannot read {}: {e}", path.display()));
    if seen == expected {
        return;
    }
    let difference = seen
        .lines()
        .zip(expected.lines())
        .enumerate()
        .find(|(_, (a, b))| a != b)
        .map(|(n, (a, b))| format!("line {}: rustc sees `{a}`, the listing has `{b}`", n + 1))
        .unwrap_or_else(|| format!("{} lines seen, {} in the listing", seen.lines().count(), expected.lines().count()));
    panic!(
        "the spans rustc sees of `{name}` differ from spans/{name}.spans: {difference}\nseen:\n{seen}\n\
         rerun with VEXIL_UPDATE_GOLDEN=1 and review the diff"
    );
}

#[test]
fn spans_seen_under_rustc_match_the_listings() {
    check("greet", functions::GREET);
    check("fetch", functions::FETCH);
    check("warned", functions::WARNED);
}
