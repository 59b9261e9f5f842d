//! The compiler's token streams to the engine's flat records.

use std::collections::HashMap;

use proc_macro::{token_stream, Delimiter, Spacing, Span, TokenStream, TokenTree};

use crate::abi::{self, Record};
use crate::idents;

/// Records and text of the input streams, with what is needed to map the engine's
/// result back: the span table, and the compiler's own trees.
pub struct Input {
    pub records: Vec<Record>,
    pub text: String,
    /// Span ids index this table; id 0 is the call site.
    pub spans: Vec<Span>,
    /// The compiler's tree behind each record (a group's whole tree at its head).
    pub originals: Vec<TokenTree>,
    /// For each span id, the record whose token or whole group it is.
    pub owner: Vec<Option<usize>>,
    /// Identifier texts the compiler gave that cannot be rebuilt from text, such as
    /// non-ASCII ones, with a record holding each.
    pub opaque_idents: HashMap<String, usize>,
}

impl Input {
    pub fn new() -> Input {
        Input {
            records: Vec::new(),
            text: String::new(),
            spans: vec![Span::call_site()],
            originals: Vec::new(),
            owner: vec![None],
            opaque_idents: HashMap::new(),
        }
    }

    /// Appends the records of `stream`; gives the range of records it took.
    pub fn add_stream(&mut self, stream: TokenStream) -> Result<std::ops::Range<usize>, String> {
        let start = self.records.len();
        // Each entry: the trees still to read, and the head record of their group.
        let mut stack: Vec<(token_stream::IntoIter, Option<usize>)> = vec![(stream.into_iter(), None)];
        while let Some((trees, _)) = stack.last_mut() {
            match trees.next() {
                Some(TokenTree::Group(group)) => {
                    let head = self.add_group(&group)?;
                    stack.push((group.stream().into_iter(), Some(head)));
                }
                Some(tree) => self.add_leaf(tree)?,
                None => {
                    if let Some((_, Some(head))) = stack.pop() {
                        self.close_group(head)?;
                    }
                }
            }
        }
        Ok(start..self.records.len())
    }

    pub fn span_count(&self) -> Result<u32, String> {
        to_u32(self.spans.len())
    }

    fn add_group(&mut self, group: &proc_macro::Group) -> Result<usize, String> {
        let head = self.records.len();
        let record = Record {
            kind: abi::TOKEN_GROUP,
            delimiter: delimiter_code(group.delimiter()),
            span: self.add_span(group.span(), Some(head))?,
            span_open: self.add_span(group.span_open(), None)?,
            span_close: self.add_span(group.span_close(), None)?,
            ..Record::default()
        };
        self.push(record, TokenTree::Group(group.clone()));
        Ok(head)
    }

    fn close_group(&mut self, head: usize) -> Result<(), String> {
        let count = to_u32(self.records.len().saturating_sub(head + 1))?;
        if let Some(record) = self.records.get_mut(head) {
            record.count = count;
        }
        Ok(())
    }

    fn add_leaf(&mut self, tree: TokenTree) -> Result<(), String> {
        let at = self.records.len();
        let span = self.add_span(tree.span(), Some(at))?;
        let record = match &tree {
            TokenTree::Ident(ident) => {
                let text = ident.to_string();
                if !idents::is_buildable(&text) {
                    self.opaque_idents.entry(text.clone()).or_insert(at);
                }
                let (text_offset, text_len) = self.add_text(&text)?;
                Record { kind: abi::TOKEN_IDENT, span, text_offset, text_len, ..Record::default() }
            }
            TokenTree::Literal(literal) => {
                let (text_offset, text_len) = self.add_text(&literal.to_string())?;
                Record { kind: abi::TOKEN_LITERAL, span, text_offset, text_len, ..Record::default() }
            }
            TokenTree::Punct(punct) => Record {
                kind: abi::TOKEN_PUNCT,
                span,
                ch: u8::try_from(punct.as_char()).map_err(|_| "non-ASCII punctuation".to_string())?,
                spacing: match punct.spacing() {
                    Spacing::Joint => abi::SPACING_JOINT,
                    Spacing::Alone => abi::SPACING_ALONE,
                },
                ..Record::default()
            },
            TokenTree::Group(_) => return Err("group read as a single token".to_string()),
        };
        self.push(record, tree);
        Ok(())
    }

    fn push(&mut self, record: Record, original: TokenTree) {
        self.records.push(record);
        self.originals.push(original);
    }

    fn add_span(&mut self, span: Span, owner: Option<usize>) -> Result<u32, String> {
        let id = to_u32(self.spans.len())?;
        self.spans.push(span);
        self.owner.push(owner);
        Ok(id)
    }

    fn add_text(&mut self, text: &str) -> Result<(u32, u32), String> {
        let offset = to_u32(self.text.len())?;
        self.text.push_str(text);
        Ok((offset, to_u32(text.len())?))
    }
}

fn delimiter_code(delimiter: Delimiter) -> u8 {
    match delimiter {
        Delimiter::Parenthesis => abi::DELIMITER_PARENTHESIS,
        Delimiter::Brace => abi::DELIMITER_BRACE,
        Delimiter::Bracket => abi::DELIMITER_BRACKET,
        Delimiter::None => abi::DELIMITER_NONE,
    }
}

fn to_u32(n: usize) -> Result<u32, String> {
    u32::try_from(n).map_err(|_| "token stream too large".to_string())
}
