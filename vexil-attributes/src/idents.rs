//! Which identifier texts `proc_macro::Ident` accepts, decided before calling it:
//! its constructors panic on anything else.

/// An identifier text split into its form and name.
#[cfg_attr(test, derive(Debug, PartialEq))]
pub enum IdentText<'a> {
    Plain(&'a str),
    /// `r#name`, given without the `r#`.
    Raw(&'a str),
}

/// The form of `text` when `Ident::new` or `Ident::new_raw` accepts it. Only ASCII
/// identifiers are recognised; others come back from the compiler's own tokens.
pub fn parse(text: &str) -> Option<IdentText<'_>> {
    // Bytes, not `strip_prefix`: that is a chain of generic calls in an unoptimised build.
    let bytes = text.as_bytes();
    if bytes.len() >= 2 && bytes[0] == b'r' && bytes[1] == b'#' {
        // Not `?`: each `?` on an Option is generic code compiled in every build.
        #[allow(clippy::question_mark)]
        let Some(name) = text.get(2..) else {
            return None;
        };
        return if is_ascii_ident(name) && can_be_raw(name) { Some(IdentText::Raw(name)) } else { None };
    }
    if is_ascii_ident(text) {
        Some(IdentText::Plain(text))
    } else {
        None
    }
}

/// Bytes of ASCII identifiers, indexed by the low seven bits: 0 may start one, 1 may
/// only continue one, 2 is no part of one. A table, since this runs per token in an
/// unoptimised build, where each `is_ascii_*` is a call.
static IDENT_BYTES: [u8; 128] = {
    let mut table = [2u8; 128];
    let mut b = 0;
    while b < 128 {
        let c = b as u8;
        if c == b'_' || c.is_ascii_alphabetic() {
            table[b] = 0;
        } else if c.is_ascii_digit() {
            table[b] = 1;
        }
        b += 1;
    }
    table
};

fn is_ascii_ident(text: &str) -> bool {
    // Slice patterns rather than indexing: no length call or bounds check per byte.
    let [first, rest @ ..] = text.as_bytes() else { return false };
    // Bit 7 gathers non-ASCII bytes, bit 1 bytes that are no part of an identifier;
    // the first byte must also not be a digit (bit 0). No branch per byte.
    let first = *first;
    let mut bad = (first & 0x80) | IDENT_BYTES[(first & 0x7f) as usize];
    let mut rest = rest;
    while let [a, b, tail @ ..] = rest {
        let (a, b) = (*a, *b);
        bad |= (a | b) & 0x80;
        bad |= (IDENT_BYTES[(a & 0x7f) as usize] | IDENT_BYTES[(b & 0x7f) as usize]) & 2;
        rest = tail;
    }
    if let [last] = rest {
        let last = *last;
        bad |= (last & 0x80) | (IDENT_BYTES[(last & 0x7f) as usize] & 2);
    }
    bad == 0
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
            ("a1", Some(IdentText::Plain("a1"))),
            ("_0", Some(IdentText::Plain("_0"))),
            ("0", None),
            ("a\u{7f}", None),
            // Non-ASCII bytes whose low seven bits are a letter or a digit.
            ("é", None),
            ("xé", None),
            ("x\u{b1}", None),
            ("a b", None),
        ];
        for (text, expected) in cases {
            assert_eq!(parse(text), expected, "{text:?}");
        }
    }
}
