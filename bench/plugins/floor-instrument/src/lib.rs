//! The least an attribute that looks at its input can cost: every token is read
//! through the compiler's interface (kind, text, character, spacing, spans, each
//! group's contents) and the same trees are given back. Benchmarks measure ours
//! against it.

use proc_macro::{TokenStream, TokenTree};

#[proc_macro_attribute]
pub fn instrument(_args: TokenStream, item: TokenStream) -> TokenStream {
    let mut checksum = 0usize;
    let trees: Vec<TokenTree> = item.into_iter().collect();
    for tree in &trees {
        checksum = checksum.wrapping_add(read(tree));
    }
    // Keeps the reads from being optimised away.
    std::hint::black_box(checksum);
    TokenStream::from_iter(trees)
}

/// Reads `tree` and everything inside it, without recursion.
fn read(tree: &TokenTree) -> usize {
    let mut checksum = 0usize;
    let mut pending = vec![tree.clone()];
    while let Some(tree) = pending.pop() {
        let span = tree.span();
        checksum = checksum.wrapping_add(std::hint::black_box(&span) as *const _ as usize & 1);
        match tree {
            TokenTree::Group(group) => {
                let _ = (group.delimiter(), group.span_open(), group.span_close());
                pending.extend(group.stream());
            }
            TokenTree::Ident(ident) => checksum = checksum.wrapping_add(ident.to_string().len()),
            TokenTree::Literal(literal) => checksum = checksum.wrapping_add(literal.to_string().len()),
            TokenTree::Punct(punct) => {
                checksum = checksum.wrapping_add(punct.as_char() as usize + punct.spacing() as usize)
            }
        }
    }
    checksum
}
