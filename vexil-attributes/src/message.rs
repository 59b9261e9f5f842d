//! Error messages from pieces, made by one plain function: a `format!` at each of the
//! many error sites is much code in every build of the crate, for paths that seldom
//! run.

/// A piece of a message.
pub enum Piece<'a> {
    Text(&'a str),
    Number(u64),
}

/// The pieces one after the other, numbers in decimal.
pub fn message(pieces: &[Piece]) -> String {
    let mut text = String::new();
    let mut at = 0;
    while at < pieces.len() {
        match pieces[at] {
            Piece::Text(piece) => text.push_str(piece),
            Piece::Number(number) => push_decimal(&mut text, number),
        }
        at += 1;
    }
    text
}

fn push_decimal(text: &mut String, number: u64) {
    let mut divisor = 1;
    while number / divisor >= 10 {
        divisor *= 10;
    }
    loop {
        text.push(char::from(b'0' + (number / divisor % 10) as u8));
        if divisor == 1 {
            return;
        }
        divisor /= 10;
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn joins_texts_and_numbers() {
        let cases: [(&[Piece], &str); 5] = [
            (&[], ""),
            (&[Piece::Text("record "), Piece::Number(0), Piece::Text(": x")], "record 0: x"),
            (&[Piece::Number(9), Piece::Number(10), Piece::Text(" "), Piece::Number(1200)], "910 1200"),
            (&[Piece::Number(u32::MAX as u64)], "4294967295"),
            (&[Piece::Number(u64::MAX)], "18446744073709551615"),
        ];
        for (pieces, expected) in cases {
            assert_eq!(message(pieces), expected);
        }
    }
}
