//! Which identifier texts `proc_macro::Ident` accepts, decided before calling it:
//! its constructors panic on anything else.

/// An identifier text split into its form and name.
#[derive(Debug, PartialEq)]
pub enum IdentText<'a> {
    Plain(&'a str),
    /// `r#name`, given without the `r#`.
    Raw(&'a str),
}

/// The form of `text` when `Ident::new` or `Ident::new_raw` accepts it. Only ASCII
/// identifiers are recognised; others come back from the compiler's own tokens.
pub fn parse(text: &str) -> Option<IdentText<'_>> {
    match text.strip_prefix("r#") {
        Some(name) if is_ascii_ident(name) && can_be_raw(name) => Some(IdentText::Raw(name)),
        Some(_) => None,
        None if is_ascii_ident(text) => Some(IdentText::Plain(text)),
        None => None,
    }
}

/// Bytes of ASCII identifiers: 1 may start one, 2 may only continue one. A table,
/// since this runs per token in an unoptimised build, where each `is_ascii_*` is a call.
const IDENT_BYTES: [u8; 128] = {
    let mut table = [0u8; 128];
    let mut b = 0;
    while b < 128 {
        let c = b as u8;
        table[b] = if c == b'_' || c.is_ascii_alphabetic() {
            1
        } else if c.is_ascii_digit() {
            2
        } else {
            0
        };
        b += 1;
    }
    table
};

fn is_ascii_ident(text: &str) -> bool {
    let bytes = text.as_bytes();
    let mut at = 0;
    while at < bytes.len() {
        let b = bytes[at] as usize;
        let class = if b < 128 { IDENT_BYTES[b] } else { 0 };
        if class == 0 || (at == 0 && class != 1) {
            return false;
        }
        at += 1;
    }
    at > 0
}

// Path-segment keywords and `_` have no raw form.
fn can_be_raw(name: &str) -> bool {
    !matches!(name, "self" | "Self" | "super" | "crate" | "_")
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn splits_buildable_identifiers() {
        let cases = [
            ("x", Some(IdentText::Plain("x"))),
            ("_", Some(IdentText::Plain("_"))),
            ("__vexil_attr_span", Some(IdentText::Plain("__vexil_attr_span"))),
            ("self", Some(IdentText::Plain("self"))),
            ("r", Some(IdentText::Plain("r"))),
            ("r#type", Some(IdentText::Raw("type"))),
            ("r#r", Some(IdentText::Raw("r"))),
            ("r#self", None),
            ("r#Self", None),
            ("r#super", None),
            ("r#crate", None),
            ("r#_", None),
            ("r#", None),
            ("r#r#x", None),
            ("", None),
            ("1x", None),
            ("a-b", None),
            ("'a", None),
            ("$crate", None),
            ("größe", None),
            ("a b", None),
        ];
        for (text, expected) in cases {
            assert_eq!(parse(text), expected, "{text:?}");
        }
    }
}
