//! `#[dump_spans]` replaces a function by `pub const NAME: &str`, a listing of every
//! token of the function as the compiler handed it over and where its span points,
//! one `TOKEN  LINE:COLUMN-LINE:COLUMN` per line (a group as its opening and closing
//! delimiter, each with its own span). Written below `#[vexil_attributes::instrument]`,
//! it receives the plug-in's output: the listing is what rustc sees of the expansion,
//! in the format of `vexil-expand --spans`.

use proc_macro::{Delimiter, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

#[proc_macro_attribute]
pub fn dump_spans(_args: TokenStream, item: TokenStream) -> TokenStream {
    let mut listing = String::new();
    let mut name = None;
    let mut after_fn = false;
    // Depth first without recursion: a stack of the streams being walked, each with
    // the closing delimiter to list when it is done.
    let mut stack = vec![(item.into_iter(), None::<(char, Span)>)];
    while let Some((tokens, _)) = stack.last_mut() {
        let Some(tree) = tokens.next() else {
            if let Some((_, Some((close, span)))) = stack.pop() {
                line(&mut listing, &close.to_string(), span);
            }
            continue;
        };
        match tree {
            TokenTree::Group(group) => {
                let (open, close) = match group.delimiter() {
                    Delimiter::Parenthesis => ('(', ')'),
                    Delimiter::Brace => ('{', '}'),
                    Delimiter::Bracket => ('[', ']'),
                    Delimiter::None => {
                        stack.push((group.stream().into_iter(), None));
                        continue;
                    }
                };
                line(&mut listing, &open.to_string(), group.span_open());
                stack.push((group.stream().into_iter(), Some((close, group.span_close()))));
            }
            TokenTree::Ident(ident) => {
                let text = ident.to_string();
                if after_fn && name.is_none() {
                    name = Some(text.to_uppercase());
                }
                after_fn = stack.len() == 1 && text == "fn";
                line(&mut listing, &text, ident.span());
            }
            TokenTree::Punct(punct) => line(&mut listing, &punct.as_char().to_string(), punct.span()),
            TokenTree::Literal(literal) => {
                line(&mut listing, &literal.to_string().replace('\n', "\\n"), literal.span())
            }
        }
    }
    let name = name.unwrap_or_else(|| "UNNAMED".to_string());
    [
        TokenTree::Ident(Ident::new("pub", Span::call_site())),
        TokenTree::Ident(Ident::new("const", Span::call_site())),
        TokenTree::Ident(Ident::new(&name, Span::call_site())),
        TokenTree::Punct(Punct::new(':', Spacing::Alone)),
        TokenTree::Punct(Punct::new('&', Spacing::Alone)),
        TokenTree::Ident(Ident::new("str", Span::call_site())),
        TokenTree::Punct(Punct::new('=', Spacing::Alone)),
        TokenTree::Literal(Literal::string(&listing)),
        TokenTree::Punct(Punct::new(';', Spacing::Alone)),
    ]
    .into_iter()
    .collect()
}

fn line(listing: &mut String, text: &str, span: Span) {
    let (start, end) = (span.start(), span.end());
    listing.push_str(&format!("{text}  {}:{}-{}:{}\n", start.line(), start.column(), end.line(), end.column()));
}
