//! The compiler's token streams to the engine's flat records.
//!
//! Procedural macros are built without optimisation by default, so the per-token
//! code here is plain loops and matches, and reads each token once.

use std::fmt::Write;

use proc_macro::{token_stream, Delimiter, Spacing, Span, TokenStream, TokenTree};

use crate::abi::{self, Record};

/// `SpanEntry::owner` of a span id that no token carries (a delimiter's, the call site).
pub const NO_OWNER: u32 = u32::MAX;

/// What the engine's span ids stand for: the compiler's span, and the record whose
/// token or whole group it is, or `NO_OWNER`.
pub struct SpanEntry {
    pub span: Span,
    pub owner: u32,
}

/// Room reserved up front, enough for most functions: the vectors here are grown by
/// unoptimised code, where each growth step is costly.
const RECORDS_RESERVED: usize = 512;
const TEXT_RESERVED: usize = 4096;

/// Records and text of the input streams, with what is needed to map the engine's
/// result back: the span table, and the compiler's own trees.
pub struct Input {
    pub records: Vec<Record>,
    pub text: String,
    /// Span ids index this table; id 0 is the call site.
    pub spans: Vec<SpanEntry>,
    /// The compiler's tree behind each record (a group's whole tree at its head).
    pub originals: Vec<TokenTree>,
}

impl Input {
    pub fn new() -> Input {
        let mut spans = Vec::with_capacity(RECORDS_RESERVED * 2);
        spans.push(SpanEntry { span: Span::call_site(), owner: NO_OWNER });
        Input {
            records: Vec::with_capacity(RECORDS_RESERVED),
            text: String::with_capacity(TEXT_RESERVED),
            spans,
            originals: Vec::with_capacity(RECORDS_RESERVED),
        }
    }

    /// Appends the records of `stream`.
    pub fn add_stream(&mut self, stream: TokenStream) -> Result<(), String> {
        for tree in stream {
            self.add_tree(tree)?;
        }
        self.check_size()
    }

    /// Appends the records of the item `item`. With `withhold`, the item's last tree, when
    /// it is a brace group (a function's body), is one group record marked
    /// `GROUP_WITHHELD` whose text is the compiler's print of its contents, made in one
    /// call: the contents stay with the compiler unless the engine finds from the print
    /// that it must read them, and asks for the item whole.
    pub fn add_item(&mut self, item: TokenStream, withhold: bool) -> Result<(), String> {
        if !withhold {
            return self.add_stream(item);
        }
        let start = self.records.len();
        // Each tree is added once the next shows it is not the last, the body: no
        // vector of the trees, whose collect is much generic code.
        let mut last = None;
        for tree in item {
            if let Some(before) = last.replace(tree) {
                self.add_tree(before)?;
            }
        }
        if let Some(body) = last {
            match body {
                TokenTree::Group(group) if group.delimiter() == Delimiter::Brace && !self.heads_block(start) => {
                    // Its offset fits: `check_size` below refuses a text too large.
                    let printed = group.stream().to_string();
                    let head = self.records.len();
                    let text_offset = self.text.len() as u32;
                    self.text.push_str(&printed);
                    self.add_group(group);
                    if let Some(record) = self.records.get_mut(head) {
                        record.spacing = abi::GROUP_WITHHELD;
                        record.text_offset = text_offset;
                        record.text_len = printed.len() as u32;
                    }
                }
                other => self.add_tree(other)?,
            }
        }
        self.check_size()
    }

    /// Whether the item whose records start at `start` is an `impl` block or a trait:
    /// its first top-level `fn`, `impl` or `trait` is not `fn`. The engine reads the
    /// whole of a block, whose last group holds the methods, and would ask for it again
    /// if it were withheld: this only saves that second call.
    fn heads_block(&self, start: usize) -> bool {
        let mut at = start;
        while at < self.records.len() {
            let record = &self.records[at];
            if record.kind == abi::TOKEN_GROUP {
                at += 1 + record.count as usize;
                continue;
            }
            if record.kind == abi::TOKEN_IDENT {
                let from = record.text_offset as usize;
                match self.text.get(from..from + record.text_len as usize) {
                    Some("fn") => return false,
                    Some("impl" | "trait") => return true,
                    _ => {}
                }
            }
            at += 1;
        }
        false
    }

    /// Appends the records of `tree` and everything inside it.
    fn add_tree(&mut self, tree: TokenTree) -> Result<(), String> {
        let group = match tree {
            TokenTree::Group(group) => group,
            leaf => return self.add_leaf(leaf),
        };
        // Each entry: the trees still to read, and the head record of their group.
        let mut stack: Vec<(token_stream::IntoIter, usize)> = Vec::with_capacity(16);
        let head = self.records.len();
        let contents = group.stream().into_iter();
        self.add_group(group);
        stack.push((contents, head));
        while let Some((trees, _)) = stack.last_mut() {
            match trees.next() {
                Some(TokenTree::Group(group)) => {
                    let head = self.records.len();
                    let contents = group.stream().into_iter();
                    self.add_group(group);
                    stack.push((contents, head));
                }
                Some(tree) => self.add_leaf(tree)?,
                None => {
                    if let Some((_, head)) = stack.pop() {
                        self.close_group(head);
                    }
                }
            }
        }
        Ok(())
    }

    fn check_size(&self) -> Result<(), String> {
        if self.records.len() >= u32::MAX as usize || self.text.len() >= u32::MAX as usize {
            return Err("token stream too large".to_string());
        }
        Ok(())
    }

    /// The number of span ids, within what the engine's result can mark as resolved
    /// at the call site.
    pub fn span_count(&self) -> Result<u32, String> {
        match to_u32(self.spans.len()) {
            Ok(count) if count <= abi::SPAN_AT_CALL_SITE => Ok(count),
            _ => Err("token stream too large".to_string()),
        }
    }

    /// The input identifier records, to be found by text.
    pub fn idents_by_text(&self) -> IdentsByText<'_> {
        let mut entries = Vec::new();
        let mut at = 0;
        while at < self.records.len() {
            let record = &self.records[at];
            if record.kind == abi::TOKEN_IDENT {
                let start = record.text_offset as usize;
                if let Some(text) = self.text.get(start..start + record.text_len as usize) {
                    entries.push((text, at));
                }
            }
            at += 1;
        }
        IdentsByText::new(entries)
    }

    fn add_group(&mut self, group: proc_macro::Group) {
        let head = self.records.len() as u32;
        let span = self.add_span(group.span(), head);
        let span_open = self.add_span(group.span_open(), NO_OWNER);
        let span_close = self.add_span(group.span_close(), NO_OWNER);
        let delimiter = match group.delimiter() {
            Delimiter::Parenthesis => abi::DELIMITER_PARENTHESIS,
            Delimiter::Brace => abi::DELIMITER_BRACE,
            Delimiter::Bracket => abi::DELIMITER_BRACKET,
            Delimiter::None => abi::DELIMITER_NONE,
        };
        let record = Record { kind: abi::TOKEN_GROUP, delimiter, span, span_open, span_close, ..Record::ZERO };
        self.records.push(record);
        self.originals.push(TokenTree::Group(group));
    }

    /// Sets the count of the group whose head is at `head`, now that its contents are in.
    /// The count is below the number of records, which `check_size` bounds before the
    /// engine sees any.
    fn close_group(&mut self, head: usize) {
        let count = self.records.len().saturating_sub(head + 1) as u32;
        if let Some(record) = self.records.get_mut(head) {
            record.count = count;
        }
    }

    fn add_leaf(&mut self, tree: TokenTree) -> Result<(), String> {
        let at = self.records.len() as u32;
        let span = self.add_span(tree.span(), at);
        let text_start = self.text.len();
        let text_offset = text_start as u32;
        let record = match &tree {
            TokenTree::Ident(ident) => {
                // Written straight into the text: no string per token.
                let _ = write!(self.text, "{ident}");
                let text_len = (self.text.len() - text_start) as u32;
                Record { kind: abi::TOKEN_IDENT, span, text_offset, text_len, ..Record::ZERO }
            }
            TokenTree::Literal(literal) => {
                let _ = write!(self.text, "{literal}");
                let text_len = (self.text.len() - text_start) as u32;
                Record { kind: abi::TOKEN_LITERAL, span, text_offset, text_len, ..Record::ZERO }
            }
            TokenTree::Punct(punct) => {
                let ch = punct.as_char();
                if !ch.is_ascii() {
                    return Err("non-ASCII punctuation".to_string());
                }
                let spacing = match punct.spacing() {
                    Spacing::Joint => abi::SPACING_JOINT,
                    Spacing::Alone => abi::SPACING_ALONE,
                };
                Record { kind: abi::TOKEN_PUNCT, span, ch: ch as u8, spacing, ..Record::ZERO }
            }
            TokenTree::Group(_) => return Err("group read as a single token".to_string()),
        };
        self.records.push(record);
        self.originals.push(tree);
        Ok(())
    }

    /// The id of `span`, now in the table. No check per span (a `Result` per token
    /// costs unoptimised): `span_count` refuses a table too large for its ids to fit,
    /// before the engine sees any of them.
    fn add_span(&mut self, span: Span, owner: u32) -> u32 {
        let id = self.spans.len() as u32;
        self.spans.push(SpanEntry { span, owner });
        id
    }
}

/// Records by their texts: a sorted vector searched by halves, which an unoptimised
/// build compiles and runs far cheaper than a hash map, and stays fast on large items.
pub struct IdentsByText<'a> {
    entries: Vec<(&'a str, usize)>,
}

impl<'a> IdentsByText<'a> {
    pub fn new(mut entries: Vec<(&'a str, usize)>) -> IdentsByText<'a> {
        sort_by_text(&mut entries);
        IdentsByText { entries }
    }

    /// A record with the text `text` (any one: records of the same text are equal but
    /// for their spans).
    pub fn find(&self, text: &str) -> Option<usize> {
        let (mut low, mut high) = (0, self.entries.len());
        while low < high {
            let middle = low + (high - low) / 2;
            let (key, at) = self.entries[middle];
            if key < text {
                low = middle + 1;
            } else if key > text {
                high = middle;
            } else {
                return Some(at);
            }
        }
        None
    }
}

/// A heap sort: no allocation, n log n, and a few lines instead of the standard sorts'
/// machinery in every build of the crate.
fn sort_by_text(entries: &mut [(&str, usize)]) {
    let len = entries.len();
    let mut start = len / 2;
    while start > 0 {
        start -= 1;
        sift_down(entries, start, len);
    }
    let mut end = len;
    while end > 1 {
        end -= 1;
        entries.swap(0, end);
        sift_down(entries, 0, end);
    }
}

/// Moves `entries[root]` down the heap held by `entries[..end]` to where it belongs.
fn sift_down(entries: &mut [(&str, usize)], mut root: usize, end: usize) {
    loop {
        let mut child = 2 * root + 1;
        if child >= end {
            return;
        }
        if child + 1 < end && entries[child].0 < entries[child + 1].0 {
            child += 1;
        }
        if entries[root].0 >= entries[child].0 {
            return;
        }
        entries.swap(root, child);
        root = child;
    }
}

fn to_u32(n: usize) -> Result<u32, String> {
    match u32::try_from(n) {
        Ok(n) => Ok(n),
        Err(_) => Err("token stream too large".to_string()),
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    #[test]
    fn finds_records_by_text() {
        let cases: [&[&str]; 5] = [
            &[],
            &["x"],
            &["b", "a"],
            &["größe", "self", "x", "a", "x", "__vexil", "r#type", "a", "ab", "A", "zz", "y"],
            &["e", "d", "c", "b", "a", "a", "b", "c", "d", "e", "f"],
        ];
        for texts in cases {
            let index = IdentsByText::new(texts.iter().copied().zip(0..).collect());
            for text in texts {
                assert_eq!(index.find(text).map(|at| texts[at]), Some(*text), "{text:?} in {texts:?}");
            }
            for absent in ["", "aa", "b0", "zzz", "Größe"] {
                assert_eq!(index.find(absent), None, "{absent:?} in {texts:?}");
            }
        }
    }
}
