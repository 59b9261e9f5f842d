//! What the compiler spends on the code `#[instrument(skip_all)]` makes of a plain
//! function (no `async`, no inner attributes, a return type without `impl` or `!`),
//! when that code is handed over the cheapest way the stable interface allows. The
//! output is ours token for token and span for span: the head's trees as the compiler
//! gave them, the runs of call-site tokens as two pieces of source text, the
//! statement that keeps the return type inferred built token by token with the span
//! of the return type (of the name without one), and the body's own stream. It reads
//! only what that needs: the item's top-level trees and the identifiers of its head.
//! The benchmark checks that the crate expands to the same code with it as with ours.

use proc_macro::{Delimiter, Group, Ident, Punct, Spacing, Span, TokenStream, TokenTree};

// `{ {} #[allow(..)] { STATEMENTS { SHIM { body } } } }`: the two call-site runs, spaced
// as ours are (a space after every token but joint punctuation and an opening
// delimiter), which the compiler keeps and its printer shows.
const OPENING: &str = "{} # [allow (clippy :: suspicious_else_formatting ) ] ";
const STATEMENTS: &str = "let __vexil_attr_span ; let __vexil_attr_guard ; \
    if :: vexil :: level_enabled ! (:: vexil :: Level :: INFO ) || \
    :: vexil :: if_log_enabled ! (:: vexil :: Level :: INFO , {true } else {false } ) \
    {__vexil_attr_span = :: vexil :: span ! (target : :: core :: module_path ! () , :: vexil :: Level :: INFO , NAME , ) ; \
    __vexil_attr_guard = __vexil_attr_span . enter () ; } \
    # [warn (clippy :: suspicious_else_formatting ) ] ";

/// The lints the shim allows, inside `#[allow(...)]`: (path prefix, lint).
const SHIM_LINTS: [(&str, &str); 8] = [
    ("", "unknown_lints"),
    ("", "unreachable_code"),
    ("clippy", "diverging_sub_expression"),
    ("clippy", "empty_loop"),
    ("clippy", "let_unit_value"),
    ("clippy", "let_with_type_underscore"),
    ("clippy", "needless_return"),
    ("clippy", "unreachable"),
];

#[proc_macro_attribute]
pub fn instrument(_args: TokenStream, item: TokenStream) -> TokenStream {
    let mut trees: Vec<TokenTree> = item.into_iter().collect();
    let Some(TokenTree::Group(body)) = trees.pop() else { return TokenStream::from_iter(trees) };
    let (Some(name), ret) = signature(&trees) else { return TokenStream::from_iter(trees) };

    let (shim_span, ty) = match ret {
        Some(at) => (trees[at].span(), return_type(&trees[at..])),
        None => (name.span(), vec![TokenTree::Group(Group::new(Delimiter::Parenthesis, TokenStream::new()))]),
    };
    let mut inner = shim(shim_span, ty);
    let mut block = Group::new(Delimiter::Brace, body.stream());
    block.set_span(Span::call_site());
    inner.push(TokenTree::Group(block));

    let name_text = format!("{:?}", name.to_string());
    let mut statements: TokenStream = STATEMENTS.replace("NAME", &name_text).parse().unwrap_or_default();
    statements.extend([TokenTree::Group(Group::new(Delimiter::Brace, TokenStream::from_iter(inner)))]);
    let mut opening: TokenStream = OPENING.parse().unwrap_or_default();
    opening.extend([TokenTree::Group(Group::new(Delimiter::Brace, statements))]);
    let mut new_body = Group::new(Delimiter::Brace, opening);
    new_body.set_span(body.span());
    trees.push(TokenTree::Group(new_body));
    TokenStream::from_iter(trees)
}

/// The function's name, and where its return type starts among the head's trees: after
/// `->` right behind the parameters (which follow the name and its generics).
fn signature(trees: &[TokenTree]) -> (Option<Ident>, Option<usize>) {
    let is_punct = |tree: &TokenTree, ch| matches!(tree, TokenTree::Punct(p) if p.as_char() == ch);
    let mut at = 0;
    let name = loop {
        match trees.get(at) {
            Some(TokenTree::Ident(ident)) if ident.to_string() == "fn" => match trees.get(at + 1) {
                Some(TokenTree::Ident(name)) => break name.clone(),
                _ => return (None, None),
            },
            Some(_) => at += 1,
            None => return (None, None),
        }
    };
    at += 2;
    if trees.get(at).is_some_and(|tree| is_punct(tree, '<')) {
        // Generics: to the matching `>`, passing over the `>` of `->`.
        let mut depth = 0usize;
        while let Some(tree) = trees.get(at) {
            let arrow = is_punct(tree, '>') && at > 0 && is_punct(&trees[at - 1], '-');
            if is_punct(tree, '<') {
                depth += 1;
            } else if is_punct(tree, '>') && !arrow {
                depth -= 1;
            }
            at += 1;
            if depth == 0 {
                break;
            }
        }
    }
    // `at` is the parameters' group.
    let arrow =
        trees.get(at + 1).is_some_and(|t| is_punct(t, '-')) && trees.get(at + 2).is_some_and(|t| is_punct(t, '>'));
    (Some(name), if arrow { Some(at + 3) } else { None })
}

/// The return type's trees, up to a `where` clause.
fn return_type(trees: &[TokenTree]) -> Vec<TokenTree> {
    let mut ty = Vec::with_capacity(trees.len());
    for tree in trees {
        if let TokenTree::Ident(ident) = tree {
            if ident.to_string() == "where" {
                break;
            }
        }
        ty.push(tree.clone());
    }
    ty
}

/// `#[allow(LINTS)] if false { let __vexil_attr_fake_return: TY = loop {}; return __vexil_attr_fake_return; }`,
/// every token but the type's at `span`.
fn shim(span: Span, ty: Vec<TokenTree>) -> Vec<TokenTree> {
    let ident = |text: &str| TokenTree::Ident(Ident::new(text, span));
    let punct = |ch, spacing| {
        let mut p = Punct::new(ch, spacing);
        p.set_span(span);
        TokenTree::Punct(p)
    };
    let group = |delimiter, trees: Vec<TokenTree>| {
        let mut g = Group::new(delimiter, TokenStream::from_iter(trees));
        g.set_span(span);
        TokenTree::Group(g)
    };
    let mut lints = Vec::with_capacity(SHIM_LINTS.len() * 4);
    for (at, (prefix, lint)) in SHIM_LINTS.iter().enumerate() {
        if at > 0 {
            lints.push(punct(',', Spacing::Alone));
        }
        if !prefix.is_empty() {
            lints.extend([ident(prefix), punct(':', Spacing::Joint), punct(':', Spacing::Alone)]);
        }
        lints.push(ident(lint));
    }
    let mut fake = vec![ident("let"), ident("__vexil_attr_fake_return"), punct(':', Spacing::Alone)];
    fake.extend(ty);
    fake.extend([
        punct('=', Spacing::Alone),
        ident("loop"),
        group(Delimiter::Brace, Vec::new()),
        punct(';', Spacing::Alone),
        ident("return"),
        ident("__vexil_attr_fake_return"),
        punct(';', Spacing::Alone),
    ]);
    vec![
        punct('#', Spacing::Alone),
        group(Delimiter::Bracket, vec![ident("allow"), group(Delimiter::Parenthesis, lints)]),
        ident("if"),
        ident("false"),
        group(Delimiter::Brace, fake),
    ]
}
