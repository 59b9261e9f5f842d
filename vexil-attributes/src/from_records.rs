//! The engine's flat records back to the compiler's token stream.
//!
//! The records are checked whole before a `proc_macro` constructor sees any of
//! them, since those panic on bad input. A tree that the engine passed through
//! unchanged (same span ids, same tokens) is replaced by the compiler's original,
//! which keeps what the stable interface cannot set again: the separate spans of a
//! group's delimiters.

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::abi::{self, Record};
use crate::idents::{self, IdentText};
use crate::to_records::Input;

/// Characters `Punct::new` accepts.
const PUNCT_CHARS: &str = "=<>!~+-*/%^&|@.,;:#$?'";

/// Checks the structure of `records` and their texts in `text`: known kinds,
/// delimiters and spacings, punctuation characters, group extents within their
/// parents, non-empty texts on character boundaries of UTF-8 text. Gives the text.
pub fn check<'a>(records: &[Record], text: &'a [u8]) -> Result<&'a str, String> {
    let text = std::str::from_utf8(text).map_err(|_| "output text is not UTF-8".to_string())?;
    let mut group_ends: Vec<usize> = Vec::new();
    for (index, record) in records.iter().enumerate() {
        while group_ends.last() == Some(&index) {
            group_ends.pop();
        }
        let limit = group_ends.last().map_or(records.len(), |&end| end);
        check_record(record, text, index, limit).map_err(|e| format!("malformed output record {index}: {e}"))?;
        if record.kind == abi::TOKEN_GROUP {
            group_ends.push(index + 1 + record.count as usize);
        }
    }
    Ok(text)
}

fn check_record(record: &Record, text: &str, index: usize, limit: usize) -> Result<(), String> {
    match record.kind {
        abi::TOKEN_GROUP => {
            delimiter(record.delimiter)?;
            let room = limit.saturating_sub(index + 1);
            if record.count as usize > room {
                return Err(format!("group holds {} records, only {room} fit", record.count));
            }
        }
        abi::TOKEN_PUNCT => {
            spacing(record.spacing)?;
            if !PUNCT_CHARS.contains(char::from(record.ch)) {
                return Err(format!("character {} is not punctuation", record.ch));
            }
        }
        abi::TOKEN_IDENT | abi::TOKEN_LITERAL => {
            if text_of(record, text)?.is_empty() {
                return Err("empty token text".to_string());
            }
        }
        other => return Err(format!("unknown token kind {other}")),
    }
    Ok(())
}

fn delimiter(code: u8) -> Result<Delimiter, String> {
    match code {
        abi::DELIMITER_PARENTHESIS => Ok(Delimiter::Parenthesis),
        abi::DELIMITER_BRACE => Ok(Delimiter::Brace),
        abi::DELIMITER_BRACKET => Ok(Delimiter::Bracket),
        abi::DELIMITER_NONE => Ok(Delimiter::None),
        other => Err(format!("unknown delimiter {other}")),
    }
}

fn spacing(code: u8) -> Result<Spacing, String> {
    match code {
        abi::SPACING_ALONE => Ok(Spacing::Alone),
        abi::SPACING_JOINT => Ok(Spacing::Joint),
        other => Err(format!("unknown spacing {other}")),
    }
}

fn text_of<'a>(record: &Record, text: &'a str) -> Result<&'a str, String> {
    let start = record.text_offset as usize;
    let end = start.checked_add(record.text_len as usize).ok_or("text range overflows")?;
    text.get(start..end).ok_or_else(|| "text range out of bounds or inside a character".to_string())
}

/// A group being rebuilt.
struct Frame {
    /// One past the last record of the group.
    end: usize,
    delimiter: Delimiter,
    span: u32,
    trees: Vec<TokenTree>,
    /// The input group this one may be an unchanged copy of, and the input record
    /// that its next tree must copy for that to stay true.
    original: Option<usize>,
    expected: usize,
}

/// Rebuilds the stream that `records` describe, their texts in `text`, with the
/// spans and original trees of `input`.
pub fn build(records: &[Record], text: &[u8], input: &Input) -> Result<TokenStream, String> {
    let text = check(records, text)?;
    let decoder = Decoder { text, input };
    let mut stack = vec![Frame {
        end: records.len(),
        delimiter: Delimiter::None,
        span: 0,
        trees: Vec::new(),
        original: None,
        expected: 0,
    }];
    for (index, record) in records.iter().enumerate() {
        close_groups(&mut stack, index, &decoder);
        if record.kind == abi::TOKEN_GROUP {
            stack.push(decoder.open_group(record, index)?);
        } else {
            let (tree, original) = decoder.leaf(record).map_err(|e| format!("output record {index}: {e}"))?;
            if let Some(frame) = stack.last_mut() {
                add_tree(frame, tree, original, input);
            }
        }
    }
    close_groups(&mut stack, records.len(), &decoder);
    match stack.pop() {
        Some(top) => Ok(TokenStream::from_iter(top.trees)),
        None => Ok(TokenStream::new()),
    }
}

/// Finishes every group that ends at `index`, innermost first; the bottom frame
/// (the whole stream) stays.
fn close_groups(stack: &mut Vec<Frame>, index: usize, decoder: &Decoder) {
    while stack.len() > 1 && stack.last().is_some_and(|frame| frame.end == index) {
        let Some(frame) = stack.pop() else { break };
        let (tree, original) = decoder.finish_group(frame);
        if let Some(parent) = stack.last_mut() {
            add_tree(parent, tree, original, decoder.input);
        }
    }
}

fn add_tree(frame: &mut Frame, tree: TokenTree, original: Option<usize>, input: &Input) {
    frame.trees.push(tree);
    if frame.original.is_some() {
        match original {
            Some(at) if at == frame.expected => frame.expected = next_sibling(input, at),
            _ => frame.original = None,
        }
    }
}

/// The input record after the tree that starts at `at`.
fn next_sibling(input: &Input, at: usize) -> usize {
    match input.records.get(at) {
        Some(r) if r.kind == abi::TOKEN_GROUP => at + 1 + r.count as usize,
        _ => at + 1,
    }
}

struct Decoder<'a> {
    text: &'a str,
    input: &'a Input,
}

impl Decoder<'_> {
    fn span(&self, id: u32) -> Span {
        // An id the engine made up falls back to the call site.
        match self.input.spans.get(id as usize) {
            Some(span) => *span,
            None => Span::call_site(),
        }
    }

    /// The input record that owns span `id` as its token or whole group.
    fn owner(&self, id: u32) -> Option<usize> {
        self.input.owner.get(id as usize).copied().flatten()
    }

    fn open_group(&self, record: &Record, index: usize) -> Result<Frame, String> {
        let original = self.owner(record.span).filter(|&at| {
            self.input.records.get(at).is_some_and(|r| {
                r.kind == abi::TOKEN_GROUP
                    && r.delimiter == record.delimiter
                    && r.span_open == record.span_open
                    && r.span_close == record.span_close
            })
        });
        Ok(Frame {
            end: index + 1 + record.count as usize,
            delimiter: delimiter(record.delimiter)?,
            span: record.span,
            trees: Vec::new(),
            original,
            expected: original.map_or(0, |at| at + 1),
        })
    }

    fn finish_group(&self, frame: Frame) -> (TokenTree, Option<usize>) {
        if let Some(at) = frame.original {
            if frame.expected == next_sibling(self.input, at) {
                if let Some(tree) = self.input.originals.get(at) {
                    return (tree.clone(), Some(at));
                }
            }
        }
        let mut group = Group::new(frame.delimiter, TokenStream::from_iter(frame.trees));
        group.set_span(self.span(frame.span));
        (TokenTree::Group(group), None)
    }

    /// A token, and the input record it is an unchanged copy of.
    fn leaf(&self, record: &Record) -> Result<(TokenTree, Option<usize>), String> {
        if let Some(at) = self.unchanged_leaf(record)? {
            if let Some(tree) = self.input.originals.get(at) {
                return Ok((tree.clone(), Some(at)));
            }
        }
        let span = self.span(record.span);
        let tree = match record.kind {
            abi::TOKEN_IDENT => TokenTree::Ident(self.ident(text_of(record, self.text)?, span)?),
            abi::TOKEN_LITERAL => {
                let text = text_of(record, self.text)?;
                let mut literal: Literal = text.parse().map_err(|_| format!("invalid literal `{text}`"))?;
                literal.set_span(span);
                TokenTree::Literal(literal)
            }
            _ => {
                let mut punct = Punct::new(char::from(record.ch), spacing(record.spacing)?);
                punct.set_span(span);
                TokenTree::Punct(punct)
            }
        };
        Ok((tree, None))
    }

    fn unchanged_leaf(&self, record: &Record) -> Result<Option<usize>, String> {
        let Some(at) = self.owner(record.span) else { return Ok(None) };
        let Some(original) = self.input.records.get(at) else { return Ok(None) };
        if original.kind != record.kind {
            return Ok(None);
        }
        let same = match record.kind {
            abi::TOKEN_PUNCT => original.ch == record.ch && original.spacing == record.spacing,
            _ => text_of(original, &self.input.text).ok() == Some(text_of(record, self.text)?),
        };
        Ok(same.then_some(at))
    }

    fn ident(&self, text: &str, span: Span) -> Result<Ident, String> {
        match idents::parse(text) {
            Some(IdentText::Plain(name)) => Ok(Ident::new(name, span)),
            Some(IdentText::Raw(name)) => Ok(Ident::new_raw(name, span)),
            // Not rebuildable from text: the compiler's own token with that text.
            None => match self.input.opaque_idents.get(text).and_then(|&at| self.input.originals.get(at)) {
                Some(TokenTree::Ident(original)) => {
                    let mut ident = original.clone();
                    ident.set_span(span);
                    Ok(ident)
                }
                _ => Err(format!("invalid identifier `{text}`")),
            },
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    fn group(delimiter: u8, count: u32) -> Record {
        Record { kind: abi::TOKEN_GROUP, delimiter, count, ..Record::default() }
    }
    fn text(kind: u8, text_offset: u32, text_len: u32) -> Record {
        Record { kind, text_offset, text_len, ..Record::default() }
    }
    fn punct(ch: u8, spacing: u8) -> Record {
        Record { kind: abi::TOKEN_PUNCT, ch, spacing, ..Record::default() }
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
