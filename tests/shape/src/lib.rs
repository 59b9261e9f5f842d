//! The oracle for the shape of the engine's expression trees: a deterministic
//! generator of Rust expressions (precedence, associativity, prefix and postfix
//! operators, casts, ranges, method calls, closures, attributes), and each
//! expression as syn parses it, printed fully parenthesised. The pairs are kept in
//! `shapes.txt`; this crate's test checks that syn still gives every line, and the
//! engine's unit tests check that its parser gives the same shapes.
//!
//! The printed form: tokens separated by single spaces (an operator's characters
//! together), and every expression that is not a plain path or literal wrapped in
//! parentheses, its outer attributes first inside them. Parenthesised, tuple and
//! array expressions show their own delimiters.

/// A small deterministic generator (xorshift64*).
pub struct Rng(u64);

impl Rng {
    pub fn new(seed: u64) -> Rng {
        Rng(seed.max(1))
    }
    pub fn below(&mut self, n: u64) -> u64 {
        self.0 ^= self.0 >> 12;
        self.0 ^= self.0 << 25;
        self.0 ^= self.0 >> 27;
        (self.0.wrapping_mul(0x2545_f491_4f6c_dd1d) >> 33) % n
    }
    fn pick<'a>(&mut self, items: &[&'a str]) -> &'a str {
        items[self.below(items.len() as u64) as usize]
    }
    fn chance(&mut self, percent: u64) -> bool {
        self.below(100) < percent
    }
}

const BINARY: &[&str] = &[
    "+", "-", "*", "/", "%", "^", "&", "|", "<<", ">>", "==", "!=", "<", ">", "<=", ">=", "&&", "||", "=", "+=", "-=",
    "*=", "/=", "%=", "^=", "&=", "|=", "<<=", ">>=", "..", "..=",
];
const PREFIX: &[&str] = &["-", "!", "*", "&", "& mut"];
const NAMES: &[&str] = &["a", "b", "c", "x", "y"];
const LITERALS: &[&str] = &["1", "2", "0", "true"];
const TYPES: &[&str] = &["u8", "i64", "usize", "f32"];
const ATTRS: &[&str] = &["# [ p ]", "# [ q ]"];

/// Generates expression text, tokens separated by spaces. The text is a flat run
/// of operands and operators, so that precedence and associativity decide its shape.
pub struct Generator {
    rng: Rng,
}

impl Generator {
    pub fn new(seed: u64) -> Generator {
        Generator { rng: Rng::new(seed) }
    }

    /// An expression as it may start a parenthesis, an argument or the whole input:
    /// these places also take a prefix range, a closure or `return`.
    pub fn expr(&mut self, depth: u32) -> String {
        let mut out = String::new();
        match self.rng.below(12) {
            0 if depth > 0 => out.push_str(self.rng.pick(&[".. ", "..= "])),
            1 if depth > 0 => out.push_str("| x | "),
            2 if depth > 0 => out.push_str("return "),
            _ => {}
        }
        out.push_str(&self.chain(depth));
        out
    }

    /// operand (op operand | `as` type)*, possibly ending in an open range.
    fn chain(&mut self, depth: u32) -> String {
        let mut out = self.operand(depth);
        let mut after_cast = false;
        for _ in 0..self.rng.below(4) {
            if self.rng.chance(15) {
                out.push_str(" as ");
                out.push_str(self.rng.pick(TYPES));
                after_cast = true;
                continue;
            }
            let op = self.rng.pick(BINARY);
            // `x as T < y` reads `T<` as the start of generic arguments.
            if after_cast && op.starts_with('<') {
                continue;
            }
            after_cast = false;
            out.push(' ');
            out.push_str(op);
            out.push(' ');
            out.push_str(&self.operand(depth));
        }
        if depth > 0 && self.rng.chance(5) {
            out.push_str(" ..");
        }
        out
    }

    /// attributes? prefix* primary postfix*
    fn operand(&mut self, depth: u32) -> String {
        let mut out = String::new();
        if self.rng.chance(8) {
            out.push_str(self.rng.pick(ATTRS));
            out.push(' ');
        }
        while self.rng.chance(20) {
            out.push_str(self.rng.pick(PREFIX));
            out.push(' ');
        }
        out.push_str(&self.primary(depth));
        while self.rng.chance(25) {
            out.push_str(&self.postfix(depth));
        }
        out
    }

    fn primary(&mut self, depth: u32) -> String {
        let nested = depth < 2;
        match self.rng.below(if nested { 10 } else { 6 }) {
            0..=3 => self.rng.pick(NAMES).to_string(),
            4 | 5 => self.rng.pick(LITERALS).to_string(),
            6 | 7 => format!("( {} )", self.expr(depth + 1)),
            8 => match self.rng.below(3) {
                0 => format!("( {} , {} )", self.expr(depth + 1), self.expr(depth + 1)),
                1 => format!("( {} , )", self.expr(depth + 1)),
                _ => "( )".to_string(),
            },
            _ => match self.rng.below(2) {
                0 => format!("[ {} , {} ]", self.expr(depth + 1), self.expr(depth + 1)),
                _ => format!("[ {} ; 2 ]", self.expr(depth + 1)),
            },
        }
    }

    fn postfix(&mut self, depth: u32) -> String {
        let nested = depth < 2;
        match self.rng.below(if nested { 8 } else { 5 }) {
            0 => " ?".to_string(),
            1 => format!(" . {}", self.rng.pick(&["f", "g", "0", "1"])),
            2 => " . await".to_string(),
            3 => " . m ( )".to_string(),
            4 => " . n :: < u8 > ( )".to_string(),
            5 => format!(" . m ( {} , {} )", self.expr(depth + 1), self.expr(depth + 1)),
            6 => format!(" ( {} )", self.expr(depth + 1)),
            _ => format!(" [ {} ]", self.expr(depth + 1)),
        }
    }
}

#[cfg(test)]
mod tests;
