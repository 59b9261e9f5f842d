//! The usual way to write an attribute on a function: parse it with `syn` and print
//! it back with `quote`, generating nothing. Benchmarks measure ours against it.

use proc_macro::TokenStream;
use quote::ToTokens;

#[proc_macro_attribute]
pub fn instrument(_args: TokenStream, item: TokenStream) -> TokenStream {
    match syn::parse::<syn::ItemFn>(item) {
        Ok(function) => function.into_token_stream().into(),
        Err(error) => error.to_compile_error().into(),
    }
}
