//! The engine's flat records back to the compiler's token stream.
//!
//! The records are checked whole before a `proc_macro` constructor sees any of
//! them, since those panic on bad input. A tree that the engine passed through
//! unchanged comes as a reference to the compiler's original, which keeps what the
//! stable interface cannot set again (the separate spans of a group's delimiters) and
//! costs the compiler nothing to take back; a run of generated tokens at the call
//! site comes as source text, which the compiler lexes in one call and gives the
//! call-site span.
//!
//! Procedural macros are built without optimisation by default, so the per-record
//! code here is plain loops and matches.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::abi::{self, Record};
use crate::idents::{self, IdentText};
use crate::message::{message, Piece::Number, Piece::Text};
use crate::to_records::{IdentsByText, Input};

/// Checks the structure of `records` and their texts in `text`: known kinds,
/// delimiters and spacings, punctuation characters, group extents within their
/// parents, non-empty texts on character boundaries of UTF-8 text. Gives the text.
pub fn check<'a>(records: &[Record], text: &'a [u8]) -> Result<&'a str, String> {
    let Ok(text) = std::str::from_utf8(text) else {
        return Err("output text is not UTF-8".to_string());
    };
    // One past the last record of the innermost open group (of all records at the
    // bottom), and the same for each group around it: plain locals, cheap unoptimised.
    let mut limit = records.len();
    let mut enclosing: Vec<usize> = Vec::with_capacity(16);
    let mut index = 0;
    while index < records.len() {
        while index == limit {
            match enclosing.pop() {
                Some(end) => limit = end,
                None => break,
            }
        }
        let record = &records[index];
        // References to the compiler's trees (a third of the records) have nothing to
        // check: no call for them, which costs unoptimised.
        if record.kind != abi::TOKEN_ORIGINAL {
            if let Err(e) = check_record(record, text, index, limit) {
                return Err(message(&[Text("malformed output record "), Number(index as u64), Text(": "), Text(&e)]));
            }
        }
        if record.kind == abi::TOKEN_GROUP {
            enclosing.push(limit);
            limit = index + 1 + record.count as usize;
        }
        index += 1;
    }
    Ok(text)
}

fn check_record(record: &Record, text: &str, index: usize, limit: usize) -> Result<(), String> {
    match record.kind {
        abi::TOKEN_GROUP => {
            if record.delimiter > abi::DELIMITER_NONE {
                return Err(message(&[Text("unknown delimiter "), Number(record.delimiter as u64)]));
            }
            let room = limit.saturating_sub(index + 1);
            if record.count as usize > room {
                let pieces = [
                    Text("group holds "),
                    Number(record.count as u64),
                    Text(" records, only "),
                    Number(room as u64),
                    Text(" fit"),
                ];
                return Err(message(&pieces));
            }
        }
        abi::TOKEN_PUNCT => {
            // Compared in place: a call and a `Result` per punctuation cost more unoptimised.
            if record.spacing != abi::SPACING_ALONE && record.spacing != abi::SPACING_JOINT {
                return Err(message(&[Text("unknown spacing "), Number(record.spacing as u64)]));
            }
            if !is_punct_char(record.ch) {
                return Err(message(&[Text("character "), Number(record.ch as u64), Text(" is not punctuation")]));
            }
        }
        abi::TOKEN_IDENT | abi::TOKEN_LITERAL | abi::TOKEN_SOURCE => {
            if text_of(record, text)?.is_empty() {
                return Err("empty token text".to_string());
            }
        }
        abi::TOKEN_ORIGINAL | abi::TOKEN_CONTENTS => {}
        other => return Err(message(&[Text("unknown token kind "), Number(other as u64)])),
    }
    Ok(())
}

/// Characters `Punct::new` accepts.
fn is_punct_char(ch: u8) -> bool {
    matches!(
        ch,
        b'=' | b'<'
            | b'>'
            | b'!'
            | b'~'
            | b'+'
            | b'-'
            | b'*'
            | b'/'
            | b'%'
            | b'^'
            | b'&'
            | b'|'
            | b'@'
            | b'.'
            | b','
            | b';'
            | b':'
            | b'#'
            | b'$'
            | b'?'
            | b'\''
    )
}

/// The delimiter of code `code`, which `check` let through.
fn delimiter(code: u8) -> Delimiter {
    match code {
        abi::DELIMITER_PARENTHESIS => Delimiter::Parenthesis,
        abi::DELIMITER_BRACE => Delimiter::Brace,
        abi::DELIMITER_BRACKET => Delimiter::Bracket,
        _ => Delimiter::None,
    }
}

fn text_of<'a>(record: &Record, text: &'a str) -> Result<&'a str, String> {
    let start = record.text_offset as usize;
    let end = match start.checked_add(record.text_len as usize) {
        Some(end) => end,
        None => return Err("text range overflows".to_string()),
    };
    match text.get(start..end) {
        Some(t) => Ok(t),
        None => Err("text range out of bounds or inside a character".to_string()),
    }
}

fn invalid_token(index: usize, what: &str, text: &str) -> String {
    message(&[
        Text("output record "),
        Number(index as u64),
        Text(": invalid "),
        Text(what),
        Text(" `"),
        Text(text),
        Text("`"),
    ])
}

/// A group being rebuilt.
struct Frame {
    /// One past the last record of the group.
    end: usize,
    delimiter: Delimiter,
    span: u32,
    /// Trees not yet joined into `pieces`.
    trees: Vec<TokenTree>,
    /// Streams made so far, in order, when the group holds source text.
    pieces: Vec<TokenStream>,
}

impl Frame {
    /// A frame for the `records` records before `end`.
    fn new(end: usize, records: usize, delimiter: Delimiter, span: u32) -> Frame {
        // Room for the trees of most groups: growth steps are costly unoptimised.
        let room = if records < 64 { records } else { 64 };
        Frame { end, delimiter, span, trees: Vec::with_capacity(room), pieces: Vec::new() }
    }

    /// Pending trees go into the stream before them where there is one: one call to
    /// the compiler, where a stream of their own would cost another to join.
    fn flush_trees(&mut self) {
        if self.trees.is_empty() {
            return;
        }
        let trees = std::mem::take(&mut self.trees);
        match self.pieces.last_mut() {
            Some(last) => last.extend(trees),
            None => self.pieces.push(stream_of(trees)),
        }
    }

    fn add_stream(&mut self, stream: TokenStream) {
        self.flush_trees();
        self.pieces.push(stream);
    }

    fn into_stream(mut self) -> TokenStream {
        if self.pieces.is_empty() {
            return stream_of(self.trees);
        }
        self.flush_trees();
        // A single piece is the group's stream as it is; more are joined in one call.
        if self.pieces.len() == 1 {
            if let Some(only) = self.pieces.pop() {
                return only;
            }
        }
        TokenStream::from_iter(self.pieces)
    }
}

/// The stream of `trees`. An empty stream extended: the same single call to the
/// compiler as a collect, and the only way the crate joins trees, so their generic
/// code is compiled once.
fn stream_of(trees: Vec<TokenTree>) -> TokenStream {
    let mut stream = TokenStream::new();
    stream.extend(trees);
    stream
}

/// Rebuilds the stream that `records` describe, their texts in `text`, with the
/// spans and original trees of `input`.
pub fn build(records: &[Record], text: &[u8], input: &Input) -> Result<TokenStream, String> {
    let text = check(records, text)?;
    let mut decoder = Decoder { text, input, opaque_idents: None };
    let mut stack = Vec::with_capacity(16);
    stack.push(Frame::new(records.len(), records.len(), Delimiter::None, 0));
    // Where the innermost group ends (past the end with none open): groups close only
    // there, so most records pass with this one comparison instead of a call.
    let mut innermost_end = usize::MAX;
    let mut index = 0;
    while index < records.len() {
        if index == innermost_end {
            innermost_end = close_groups(&mut stack, index, &decoder);
        }
        let record = &records[index];
        let Some(frame) = stack.last_mut() else { break };
        match record.kind {
            abi::TOKEN_GROUP => {
                let count = record.count as usize;
                let frame = Frame::new(index + 1 + count, count, delimiter(record.delimiter), record.span);
                innermost_end = frame.end;
                stack.push(frame);
            }
            abi::TOKEN_SOURCE => frame.add_stream(decoder.source(record)?),
            abi::TOKEN_ORIGINAL => frame.trees.push(decoder.original(record.span)?.clone()),
            abi::TOKEN_CONTENTS => frame.add_stream(decoder.contents(record.span)?),
            // Leaves are built in place, failures told apart only when they happen: a
            // `Result` of a tree per leaf costs its copies unoptimised.
            abi::TOKEN_PUNCT => frame.trees.push(TokenTree::Punct(decoder.punct(record))),
            abi::TOKEN_IDENT => match decoder.ident(record) {
                Some(ident) => frame.trees.push(TokenTree::Ident(ident)),
                None => return Err(invalid_token(index, "identifier", decoder.text(record))),
            },
            _ => match decoder.literal(record) {
                Some(literal) => frame.trees.push(TokenTree::Literal(literal)),
                None => return Err(invalid_token(index, "literal", decoder.text(record))),
            },
        }
        index += 1;
    }
    close_groups(&mut stack, records.len(), &decoder);
    match stack.pop() {
        Some(top) => Ok(top.into_stream()),
        None => Ok(TokenStream::new()),
    }
}

/// Finishes every group that ends at `index`, innermost first; the bottom frame
/// (the whole stream) stays. Gives where the innermost group still open ends
/// (`usize::MAX` when none is).
fn close_groups(stack: &mut Vec<Frame>, index: usize, decoder: &Decoder) -> usize {
    while stack.len() > 1 {
        match stack.last() {
            Some(frame) if frame.end == index => {}
            Some(frame) => return frame.end,
            None => break,
        }
        let Some(frame) = stack.pop() else { break };
        let span = decoder.span(frame.span);
        let mut group = Group::new(frame.delimiter, frame.into_stream());
        group.set_span(span);
        if let Some(parent) = stack.last_mut() {
            parent.trees.push(TokenTree::Group(group));
        }
    }
    usize::MAX
}

struct Decoder<'a> {
    text: &'a str,
    input: &'a Input,
    /// Input identifiers by text, for texts `Ident::new` cannot take; made on first use.
    opaque_idents: Option<IdentsByText<'a>>,
}

impl<'a> Decoder<'a> {
    fn span(&self, id: u32) -> Span {
        // Resolved at the call site, located at an input span: where the engine's
        // compile errors are, so that their paths mean the same in every edition.
        if id & abi::SPAN_AT_CALL_SITE != 0 {
            return match self.input.spans.get((id & !abi::SPAN_AT_CALL_SITE) as usize) {
                Some(entry) => Span::call_site().located_at(entry.span),
                None => Span::call_site(),
            };
        }
        // An id the engine made up falls back to the call site.
        match self.input.spans.get(id as usize) {
            Some(entry) => entry.span,
            None => Span::call_site(),
        }
    }

    /// The compiler's tree that owns span `id` as its token or whole group.
    fn original(&self, id: u32) -> Result<&'a TokenTree, String> {
        let owner = match self.input.spans.get(id as usize) {
            Some(entry) => entry.owner,
            None => return Err(message(&[Text("span id "), Number(id as u64), Text(" out of range")])),
        };
        match self.input.originals.get(owner as usize) {
            Some(tree) => Ok(tree),
            None => Err(message(&[Text("span id "), Number(id as u64), Text(" belongs to no input tree")])),
        }
    }

    /// The contents of the compiler's group that owns span `id` as its whole span.
    fn contents(&self, id: u32) -> Result<TokenStream, String> {
        match self.original(id)? {
            TokenTree::Group(group) => Ok(group.stream()),
            _ => Err(message(&[Text("span id "), Number(id as u64), Text(" belongs to no input group")])),
        }
    }

    fn source(&self, record: &Record) -> Result<TokenStream, String> {
        let text = text_of(record, self.text)?;
        match text.parse::<TokenStream>() {
            Ok(stream) => Ok(stream),
            Err(_) => Err(message(&[Text("generated source text does not lex: `"), Text(text), Text("`")])),
        }
    }

    /// The text of `record`, empty when out of range (`check` made sure it is not).
    fn text(&self, record: &Record) -> &'a str {
        let start = record.text_offset as usize;
        match self.text.get(start..start.saturating_add(record.text_len as usize)) {
            Some(text) => text,
            None => "",
        }
    }

    fn punct(&self, record: &Record) -> Punct {
        // `check` let only the two spacings and `Punct::new`'s characters through.
        let spacing = if record.spacing == abi::SPACING_JOINT { Spacing::Joint } else { Spacing::Alone };
        let mut punct = Punct::new(char::from(record.ch), spacing);
        punct.set_span(self.span(record.span));
        punct
    }

    fn literal(&self, record: &Record) -> Option<Literal> {
        let Ok(mut literal) = self.text(record).parse::<Literal>() else { return None };
        literal.set_span(self.span(record.span));
        Some(literal)
    }

    fn ident(&mut self, record: &Record) -> Option<Ident> {
        let text = self.text(record);
        let span = self.span(record.span);
        match idents::parse(text) {
            Some(IdentText::Plain(name)) => Some(Ident::new(name, span)),
            Some(IdentText::Raw(name)) => Some(Ident::new_raw(name, span)),
            // Not rebuildable from text: the compiler's own token with that text.
            None => {
                if self.opaque_idents.is_none() {
                    self.opaque_idents = Some(self.input.idents_by_text());
                }
                let Some(index) = &self.opaque_idents else { return None };
                // Not `?`: each `?` on an Option is generic code compiled in every build.
                #[allow(clippy::question_mark)]
                let Some(at) = index.find(text) else {
                    return None;
                };
                match self.input.originals.get(at) {
                    Some(TokenTree::Ident(original)) => {
                        let mut ident = original.clone();
                        ident.set_span(span);
                        Some(ident)
                    }
                    _ => None,
                }
            }
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    fn group(delimiter: u8, count: u32) -> Record {
        Record { kind: abi::TOKEN_GROUP, delimiter, count, ..Record::ZERO }
    }
    fn text(kind: u8, text_offset: u32, text_len: u32) -> Record {
        Record { kind, text_offset, text_len, ..Record::ZERO }
    }
    fn punct(ch: u8, spacing: u8) -> Record {
        Record { kind: abi::TOKEN_PUNCT, ch, spacing, ..Record::ZERO }
    }

    #[test]
    fn accepts_well_formed_records() {
        let cases: Vec<(Vec<Record>, &[u8])> = vec![
            (vec![], b""),
            // `( [ x ] ) {} 'a`
            (
                vec![
                    group(abi::DELIMITER_PARENTHESIS, 2),
                    group(abi::DELIMITER_BRACKET, 1),
                    text(abi::TOKEN_IDENT, 0, 1),
                    group(abi::DELIMITER_BRACE, 0),
                    punct(b'\'', abi::SPACING_JOINT),
                    text(abi::TOKEN_IDENT, 1, 1),
                ],
                b"xa",
            ),
            (vec![group(abi::DELIMITER_NONE, 1), text(abi::TOKEN_LITERAL, 0, 8)], "\"größe\"".as_bytes()),
            // `{ <the compiler's tree> :: x }`
            (
                vec![
                    group(abi::DELIMITER_BRACE, 2),
                    Record { kind: abi::TOKEN_ORIGINAL, span: 7, ..Record::ZERO },
                    text(abi::TOKEN_SOURCE, 0, 5),
                ],
                b":: x ",
            ),
        ];
        for (records, bytes) in cases {
            assert!(check(&records, bytes).is_ok(), "{:?}", check(&records, bytes));
        }
    }

    #[test]
    fn rejects_malformed_records() {
        let x = text(abi::TOKEN_IDENT, 0, 1);
        let cases: Vec<(Vec<Record>, &[u8], &str)> = vec![
            (vec![group(0, 2), x], b"x", "record 0: group holds 2 records, only 1 fit"),
            (vec![group(0, 1), group(0, 1), x], b"x", "record 1: group holds 1 records, only 0 fit"),
            (vec![group(0, u32::MAX)], b"", "record 0: group holds"),
            (vec![group(4, 0)], b"", "record 0: unknown delimiter 4"),
            (vec![x, punct(b'a', 0)], b"x", "record 1: character 97 is not punctuation"),
            (vec![punct(0, 0)], b"", "record 0: character 0 is not punctuation"),
            (vec![punct(0xE9, 0)], b"", "record 0: character 233 is not punctuation"),
            (vec![punct(b'#', 2)], b"", "record 0: unknown spacing 2"),
            (vec![text(abi::TOKEN_IDENT, 0, 2)], b"x", "record 0: text range out of bounds"),
            (vec![text(abi::TOKEN_IDENT, u32::MAX, u32::MAX)], b"x", "record 0: text range"),
            (vec![text(abi::TOKEN_LITERAL, 0, 1)], "é".as_bytes(), "inside a character"),
            (vec![text(abi::TOKEN_IDENT, 1, 0)], b"x", "record 0: empty token text"),
            (vec![text(abi::TOKEN_SOURCE, 0, 0)], b"x", "record 0: empty token text"),
            (vec![text(abi::TOKEN_SOURCE, 0, 2)], b"x", "record 0: text range out of bounds"),
            (vec![text(7, 0, 1)], b"x", "record 0: unknown token kind 7"),
            (vec![x], b"\xff", "output text is not UTF-8"),
        ];
        for (records, bytes, message) in cases {
            match check(&records, bytes) {
                Ok(_) => panic!("accepted, expected {message:?}"),
                Err(error) => assert!(error.contains(message), "{error:?} lacks {message:?}"),
            }
        }
    }
}
