//! Token trees as the expansion server exchanges them: a flat table per kind of
//! token (subtrees, literals, puncts, idents), a list of tagged references that
//! orders each subtree's children, and a table of texts. Spans are plain ids.

use serde_json::{json, Value};

/// One token tree of a test input or of a reply.
#[derive(Debug, Clone, PartialEq)]
pub enum Tree {
    Group(Delimiter, Vec<Tree>),
    Ident(String),
    Punct(char, Spacing),
    Literal(LiteralKind, String),
}

#[derive(Debug, Clone, Copy, PartialEq)]
pub enum Delimiter {
    Invisible,
    Parenthesis,
    Brace,
    Bracket,
}

#[derive(Debug, Clone, Copy, PartialEq)]
pub enum Spacing {
    Alone,
    Joint,
}

/// The literals the tests write: their text is the value between the quotes for a
/// string, the digits for an integer.
#[derive(Debug, Clone, Copy, PartialEq)]
pub enum LiteralKind {
    Integer,
    Str,
    /// Any kind the tests do not write, with the server's number for it.
    Other(u32),
}

const TAG_SUBTREE: u32 = 0;
const TAG_LITERAL: u32 = 1;
const TAG_PUNCT: u32 = 2;
const TAG_IDENT: u32 = 3;
const NO_SUFFIX: u32 = u32::MAX;
const LITERAL_INTEGER: u32 = 3;
const LITERAL_STR: u32 = 5;

fn delimiter_code(delimiter: Delimiter) -> u32 {
    match delimiter {
        Delimiter::Invisible => 0,
        Delimiter::Parenthesis => 1,
        Delimiter::Brace => 2,
        Delimiter::Bracket => 3,
    }
}

fn delimiter_of(code: u32) -> Result<Delimiter, String> {
    Ok(match code {
        0 => Delimiter::Invisible,
        1 => Delimiter::Parenthesis,
        2 => Delimiter::Brace,
        3 => Delimiter::Bracket,
        _ => return Err(format!("unknown delimiter kind {code}")),
    })
}

/// Splits test source into token trees, as the compiler would hand them to a macro:
/// identifiers, string and integer literals, punctuation (joint when another
/// punctuation character follows at once, as in `::`, and a lifetime's quote), groups.
pub fn lex(source: &str) -> Result<Vec<Tree>, String> {
    let chars: Vec<char> = source.chars().collect();
    let mut stack: Vec<(Delimiter, Vec<Tree>)> = vec![(Delimiter::Invisible, Vec::new())];
    let mut i = 0;
    while i < chars.len() {
        let c = chars[i];
        let start = i;
        i += 1;
        let tree = if c.is_whitespace() {
            continue;
        } else if c.is_alphabetic() || c == '_' {
            while i < chars.len() && (chars[i].is_alphanumeric() || chars[i] == '_') {
                i += 1;
            }
            Tree::Ident(chars[start..i].iter().collect())
        } else if c.is_ascii_digit() {
            while i < chars.len() && (chars[i].is_ascii_alphanumeric() || chars[i] == '_') {
                i += 1;
            }
            Tree::Literal(LiteralKind::Integer, chars[start..i].iter().collect())
        } else if c == '"' {
            while i < chars.len() && chars[i] != '"' {
                i += if chars[i] == '\\' { 2 } else { 1 };
            }
            if i >= chars.len() {
                return Err(format!("unterminated string at character {start}"));
            }
            i += 1;
            Tree::Literal(LiteralKind::Str, chars[start + 1..i - 1].iter().collect())
        } else if let Some(delimiter) = opening(c) {
            stack.push((delimiter, Vec::new()));
            continue;
        } else if let Some(delimiter) = closing(c) {
            let (open, children) = stack.pop().filter(|_| !stack.is_empty()).ok_or(format!("unopened `{c}`"))?;
            if open != delimiter {
                return Err(format!("`{c}` closes a group of another kind"));
            }
            Tree::Group(delimiter, children)
        } else if c.is_ascii_punctuation() {
            let lifetime = c == '\'' && chars.get(i).is_some_and(|n| n.is_alphabetic() || *n == '_');
            let joint = chars.get(i).is_some_and(|n| is_punct(*n));
            Tree::Punct(c, if joint || lifetime { Spacing::Joint } else { Spacing::Alone })
        } else {
            return Err(format!("unexpected character `{c}`"));
        };
        stack.last_mut().expect("the outermost level stays").1.push(tree);
    }
    match stack.pop() {
        Some((Delimiter::Invisible, trees)) if stack.is_empty() => Ok(trees),
        _ => Err("unclosed group".to_string()),
    }
}

fn opening(c: char) -> Option<Delimiter> {
    Some(match c {
        '(' => Delimiter::Parenthesis,
        '{' => Delimiter::Brace,
        '[' => Delimiter::Bracket,
        _ => return None,
    })
}

fn closing(c: char) -> Option<Delimiter> {
    Some(match c {
        ')' => Delimiter::Parenthesis,
        '}' => Delimiter::Brace,
        ']' => Delimiter::Bracket,
        _ => return None,
    })
}

fn is_punct(c: char) -> bool {
    c.is_ascii_punctuation() && opening(c).is_none() && closing(c).is_none() && c != '"' && c != '_'
}

/// The flat form of `trees` under an invisible root. Subtrees are numbered breadth
/// first, so that each one's children are one contiguous run of references.
pub fn encode(trees: &[Tree]) -> Value {
    let mut subtree = Vec::new();
    let mut literal = Vec::new();
    let mut punct = Vec::new();
    let mut ident = Vec::new();
    let mut token_tree = Vec::new();
    let mut text: Vec<String> = Vec::new();
    let span = 0u32;
    let mut pending: std::collections::VecDeque<(Delimiter, &[Tree])> = std::collections::VecDeque::new();
    pending.push_back((Delimiter::Invisible, trees));
    let mut subtrees = 1u32;
    while let Some((delimiter, children)) = pending.pop_front() {
        let first = token_tree.len() as u32;
        subtree.extend([span, span, delimiter_code(delimiter), first, first + children.len() as u32]);
        for child in children {
            let reference = match child {
                Tree::Group(inner, grandchildren) => {
                    pending.push_back((*inner, grandchildren));
                    subtrees += 1;
                    ((subtrees - 1) << 2) | TAG_SUBTREE
                }
                Tree::Literal(kind, value) => {
                    let kind = match kind {
                        LiteralKind::Integer => LITERAL_INTEGER,
                        LiteralKind::Str => LITERAL_STR,
                        LiteralKind::Other(code) => *code,
                    };
                    literal.extend([span, text.len() as u32, kind, NO_SUFFIX]);
                    text.push(value.clone());
                    ((literal.len() as u32 / 4 - 1) << 2) | TAG_LITERAL
                }
                Tree::Punct(c, spacing) => {
                    punct.extend([span, *c as u32, (*spacing == Spacing::Joint) as u32]);
                    ((punct.len() as u32 / 3 - 1) << 2) | TAG_PUNCT
                }
                Tree::Ident(name) => {
                    ident.extend([span, text.len() as u32, 0]);
                    text.push(name.clone());
                    ((ident.len() as u32 / 3 - 1) << 2) | TAG_IDENT
                }
            };
            token_tree.push(reference);
        }
    }
    json!({
        "subtree": subtree,
        "literal": literal,
        "punct": punct,
        "ident": ident,
        "token_tree": token_tree,
        "text": text,
    })
}

/// The trees of a flat reply, its invisible root left out. Every index is checked,
/// so a malformed reply is an error rather than a panic.
pub fn decode(flat: &Value) -> Result<Vec<Tree>, String> {
    let numbers = |key: &str| -> Result<Vec<u32>, String> {
        flat[key]
            .as_array()
            .ok_or(format!("no array `{key}`"))?
            .iter()
            .map(|n| n.as_u64().and_then(|n| u32::try_from(n).ok()).ok_or(format!("`{key}` holds a non-u32")))
            .collect()
    };
    let text: Vec<&str> = flat["text"]
        .as_array()
        .ok_or("no array `text`")?
        .iter()
        .map(|t| t.as_str().ok_or("`text` holds a non-string"))
        .collect::<Result<_, _>>()?;
    let tables = Tables {
        subtree: numbers("subtree")?,
        literal: numbers("literal")?,
        punct: numbers("punct")?,
        ident: numbers("ident")?,
        token_tree: numbers("token_tree")?,
        text,
    };
    match tables.subtree(0, 0)? {
        Tree::Group(Delimiter::Invisible, trees) => Ok(trees),
        other => Err(format!("the root is not invisible: {other:?}")),
    }
}

struct Tables<'a> {
    subtree: Vec<u32>,
    literal: Vec<u32>,
    punct: Vec<u32>,
    ident: Vec<u32>,
    token_tree: Vec<u32>,
    text: Vec<&'a str>,
}

impl Tables<'_> {
    fn record<'t>(table: &'t [u32], width: usize, index: usize, what: &str) -> Result<&'t [u32], String> {
        table.get(index * width..index * width + width).ok_or(format!("{what} {index} is out of range"))
    }

    fn text(&self, index: u32) -> Result<String, String> {
        self.text.get(index as usize).map(|t| t.to_string()).ok_or(format!("text {index} is out of range"))
    }

    /// Subtree `index`; `depth` bounds the recursion, as a reply cannot nest deeper
    /// than its number of subtrees.
    fn subtree(&self, index: usize, depth: usize) -> Result<Tree, String> {
        if depth > self.subtree.len() / 5 {
            return Err("subtrees refer to each other in a cycle".to_string());
        }
        let record = Self::record(&self.subtree, 5, index, "subtree")?;
        let delimiter = delimiter_of(record[2])?;
        let references =
            self.token_tree.get(record[3] as usize..record[4] as usize).ok_or(format!("subtree {index}: bad range"))?;
        let mut children = Vec::with_capacity(references.len());
        for &reference in references {
            let target = (reference >> 2) as usize;
            children.push(match reference & 3 {
                TAG_SUBTREE => self.subtree(target, depth + 1)?,
                TAG_LITERAL => {
                    let record = Self::record(&self.literal, 4, target, "literal")?;
                    let kind = match record[2] {
                        LITERAL_INTEGER => LiteralKind::Integer,
                        LITERAL_STR => LiteralKind::Str,
                        code => LiteralKind::Other(code),
                    };
                    let mut value = self.text(record[1])?;
                    if record[3] != NO_SUFFIX {
                        value += &self.text(record[3])?;
                    }
                    Tree::Literal(kind, value)
                }
                TAG_PUNCT => {
                    let record = Self::record(&self.punct, 3, target, "punct")?;
                    let c = char::from_u32(record[1]).ok_or(format!("punct {target}: not a character"))?;
                    Tree::Punct(c, if record[2] == 1 { Spacing::Joint } else { Spacing::Alone })
                }
                _ => Tree::Ident(self.text(Self::record(&self.ident, 3, target, "ident")?[1])?),
            });
        }
        Ok(Tree::Group(delimiter, children))
    }
}

/// Trees as text, tokens separated by single spaces except after joint punctuation
/// (`::vexil :: span !` reads `:: vexil :: span !`), groups with their delimiters.
pub fn print(trees: &[Tree]) -> String {
    let mut out = String::new();
    print_into(trees, &mut out);
    out.trim_end().to_string()
}

fn print_into(trees: &[Tree], out: &mut String) {
    for tree in trees {
        match tree {
            Tree::Group(delimiter, children) => {
                let (open, close) = match delimiter {
                    Delimiter::Invisible => ("", ""),
                    Delimiter::Parenthesis => ("( ", ") "),
                    Delimiter::Brace => ("{ ", "} "),
                    Delimiter::Bracket => ("[ ", "] "),
                };
                out.push_str(open);
                print_into(children, out);
                out.push_str(close);
            }
            Tree::Ident(name) => {
                out.push_str(name);
                out.push(' ');
            }
            Tree::Punct(c, spacing) => {
                out.push(*c);
                if *spacing == Spacing::Alone {
                    out.push(' ');
                }
            }
            Tree::Literal(LiteralKind::Str, value) => {
                out.push('"');
                out.push_str(value);
                out.push_str("\" ");
            }
            Tree::Literal(_, value) => {
                out.push_str(value);
                out.push(' ');
            }
        }
    }
}
