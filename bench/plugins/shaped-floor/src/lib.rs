//! The floor attribute (every token read, the same trees given back), but with the
//! statements that `#[instrument(skip_all)]` puts around a plain function's body,
//! made the cheapest way: one piece of source text. What the compiler spends on
//! this beyond the floor is its cost of digesting that code, which no attribute
//! producing it can avoid.

use proc_macro::{Delimiter, Group, TokenStream, TokenTree};

// `{} #[allow(..)] { STATEMENTS { SHIM body } }`, in three balanced pieces.
const OPENING: &str = "{} #[allow(clippy::suspicious_else_formatting)]";
const STATEMENTS: &str = "let __vexil_attr_span; let __vexil_attr_guard; \
    if ::vexil::level_enabled!(::vexil::Level::INFO) || \
    ::vexil::if_log_enabled!(::vexil::Level::INFO, { true } else { false }) { \
    __vexil_attr_span = ::vexil::span!(target: ::core::module_path!(), ::vexil::Level::INFO, \"NAME\",); \
    __vexil_attr_guard = __vexil_attr_span.enter(); } \
    #[warn(clippy::suspicious_else_formatting)]";
const SHIM: &str = "#[allow(unknown_lints, unreachable_code, clippy::diverging_sub_expression, \
    clippy::empty_loop, clippy::let_unit_value, clippy::let_with_type_underscore, \
    clippy::needless_return, clippy::unreachable)] \
    if false { let __vexil_attr_fake_return: _ = loop {}; return __vexil_attr_fake_return; }";

#[proc_macro_attribute]
pub fn instrument(_args: TokenStream, item: TokenStream) -> TokenStream {
    let mut trees: Vec<TokenTree> = item.into_iter().collect();
    let mut name = String::new();
    let mut after_fn = false;
    for tree in &trees {
        read(tree);
        if let TokenTree::Ident(ident) = tree {
            let text = ident.to_string();
            if after_fn && name.is_empty() {
                name = text.clone();
            }
            after_fn = after_fn || text == "fn";
        }
    }
    let Some(TokenTree::Group(body)) = trees.pop() else { return TokenStream::from_iter(trees) };
    let mut shim: TokenStream = SHIM.parse().unwrap_or_default();
    shim.extend([TokenTree::Group(body)]);
    let mut statements: TokenStream = STATEMENTS.replace("NAME", &name).parse().unwrap_or_default();
    statements.extend([TokenTree::Group(Group::new(Delimiter::Brace, shim))]);
    let mut opening: TokenStream = OPENING.parse().unwrap_or_default();
    opening.extend([TokenTree::Group(Group::new(Delimiter::Brace, statements))]);
    let mut stream = TokenStream::from_iter(trees);
    stream.extend([TokenTree::Group(Group::new(Delimiter::Brace, opening))]);
    stream
}

/// Reads `tree` and everything inside it, as the floor does.
fn read(tree: &TokenTree) {
    let mut pending = vec![tree.clone()];
    while let Some(tree) = pending.pop() {
        std::hint::black_box(tree.span());
        match tree {
            TokenTree::Group(group) => {
                std::hint::black_box((group.delimiter(), group.span_open(), group.span_close()));
                pending.extend(group.stream());
            }
            TokenTree::Ident(ident) => {
                std::hint::black_box(ident.to_string());
            }
            TokenTree::Literal(literal) => {
                std::hint::black_box(literal.to_string());
            }
            TokenTree::Punct(punct) => {
                std::hint::black_box((punct.as_char(), punct.spacing()));
            }
        }
    }
}
