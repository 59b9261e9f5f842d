//! Parses each file named on the command line as a Rust source file with `syn` and
//! prints it back to text, as `vexil-expand parse --roundtrip` does with ours; says
//! how many files parsed. The parser-throughput benchmark times the two.

use quote::ToTokens;

fn main() {
    let (mut parsed, mut failed, mut printed_bytes) = (0usize, 0usize, 0usize);
    for path in std::env::args().skip(1) {
        let Ok(source) = std::fs::read_to_string(&path) else {
            failed += 1;
            continue;
        };
        match syn::parse_file(&source) {
            Ok(file) => {
                printed_bytes += file.into_token_stream().to_string().len();
                parsed += 1;
            }
            Err(_) => failed += 1,
        }
    }
    println!("{parsed} parsed, {failed} failed, {printed_bytes} bytes printed");
}
