use std::fmt::Write as _;
use std::path::PathBuf;

use quote::ToTokens;
use syn::{BinOp, Expr, RangeLimits, UnOp};

use crate::Generator;

/// How many expressions `shapes.txt` holds, and the generator's seed.
const CASES: usize = 3000;
const SEED: u64 = 0x5eed_0f_5ba9e;
const MAX_LENGTH: usize = 100;

fn attrs(attrs: &[syn::Attribute]) -> String {
    attrs.iter().map(|a| format!("# [ {} ] ", a.path.to_token_stream())).collect()
}

fn list<'a>(items: impl IntoIterator<Item = &'a Expr>, trailing_comma: bool) -> String {
    let parts: Vec<String> = items.into_iter().map(shape).collect();
    let mut out = parts.join(" , ");
    if trailing_comma {
        out.push_str(" ,");
    }
    out
}

fn op(op: &BinOp) -> String {
    op.to_token_stream().to_string()
}

/// The fully parenthesised form (see the crate documentation), or None for a form
/// the generator does not make.
fn shape(e: &Expr) -> String {
    let compound = |a: &[syn::Attribute], body: String| format!("( {}{} )", attrs(a), body);
    // Atoms and self-delimited expressions take parentheses only to hold attributes.
    let plain = |a: &[syn::Attribute], body: String| if a.is_empty() { body } else { compound(a, body) };
    match e {
        Expr::Lit(l) => plain(&l.attrs, l.lit.to_token_stream().to_string()),
        Expr::Path(p) => plain(&p.attrs, p.path.to_token_stream().to_string()),
        Expr::Paren(p) => plain(&p.attrs, format!("( {} )", shape(&p.expr))),
        Expr::Tuple(t) if t.elems.is_empty() => plain(&t.attrs, "( )".to_string()),
        Expr::Tuple(t) => {
            plain(&t.attrs, format!("( {} )", list(&t.elems, t.elems.len() == 1 || t.elems.trailing_punct())))
        }
        Expr::Array(a) => plain(&a.attrs, format!("[ {} ]", list(&a.elems, a.elems.trailing_punct()))),
        Expr::Repeat(r) => plain(&r.attrs, format!("[ {} ; {} ]", shape(&r.expr), shape(&r.len))),
        Expr::Binary(b) => compound(&b.attrs, format!("{} {} {}", shape(&b.left), op(&b.op), shape(&b.right))),
        Expr::AssignOp(b) => compound(&b.attrs, format!("{} {} {}", shape(&b.left), op(&b.op), shape(&b.right))),
        Expr::Assign(b) => compound(&b.attrs, format!("{} = {}", shape(&b.left), shape(&b.right))),
        Expr::Unary(u) => {
            let sign = match u.op {
                UnOp::Neg(_) => "-",
                UnOp::Not(_) => "!",
                UnOp::Deref(_) => "*",
            };
            compound(&u.attrs, format!("{} {}", sign, shape(&u.expr)))
        }
        Expr::Reference(r) => {
            let prefix = if r.mutability.is_some() { "& mut" } else { "&" };
            compound(&r.attrs, format!("{} {}", prefix, shape(&r.expr)))
        }
        Expr::Cast(c) => compound(&c.attrs, format!("{} as {}", shape(&c.expr), c.ty.to_token_stream())),
        Expr::Range(r) => {
            let mut parts = Vec::new();
            if let Some(from) = &r.from {
                parts.push(shape(from));
            }
            parts.push(match r.limits {
                RangeLimits::HalfOpen(_) => "..".to_string(),
                RangeLimits::Closed(_) => "..=".to_string(),
            });
            if let Some(to) = &r.to {
                parts.push(shape(to));
            }
            compound(&r.attrs, parts.join(" "))
        }
        Expr::Try(t) => compound(&t.attrs, format!("{} ?", shape(&t.expr))),
        Expr::Await(a) => compound(&a.attrs, format!("{} . await", shape(&a.base))),
        Expr::Field(f) => {
            let member = match &f.member {
                syn::Member::Named(name) => name.to_string(),
                syn::Member::Unnamed(index) => index.index.to_string(),
            };
            compound(&f.attrs, format!("{} . {}", shape(&f.base), member))
        }
        Expr::MethodCall(m) => {
            let turbofish = match &m.turbofish {
                Some(t) => {
                    let args: Vec<String> = t.args.iter().map(|a| a.to_token_stream().to_string()).collect();
                    format!(" :: < {} >", args.join(" , "))
                }
                None => String::new(),
            };
            let args = if m.args.is_empty() {
                "( )".to_string()
            } else {
                format!("( {} )", list(&m.args, m.args.trailing_punct()))
            };
            compound(&m.attrs, format!("{} . {}{} {}", shape(&m.receiver), m.method, turbofish, args))
        }
        Expr::Call(c) => {
            let args = if c.args.is_empty() {
                "( )".to_string()
            } else {
                format!("( {} )", list(&c.args, c.args.trailing_punct()))
            };
            compound(&c.attrs, format!("{} {}", shape(&c.func), args))
        }
        Expr::Index(i) => compound(&i.attrs, format!("{} [ {} ]", shape(&i.expr), shape(&i.index))),
        Expr::Closure(c) => {
            let params: Vec<String> = c.inputs.iter().map(|p| p.to_token_stream().to_string()).collect();
            compound(&c.attrs, format!("| {} | {}", params.join(" , "), shape(&c.body)))
        }
        Expr::Return(r) => match &r.expr {
            Some(value) => compound(&r.attrs, format!("return {}", shape(value))),
            None => compound(&r.attrs, "return".to_string()),
        },
        other => format!("<unexpected {}>", other.to_token_stream()),
    }
}

fn is_comparison(e: &Expr) -> bool {
    matches!(e, Expr::Binary(b) if matches!(b.op, BinOp::Eq(_) | BinOp::Ne(_) | BinOp::Lt(_) | BinOp::Le(_) | BinOp::Gt(_) | BinOp::Ge(_)))
}

fn is_range(e: &Expr) -> bool {
    matches!(e, Expr::Range(_))
}

fn is_assignment(e: &Expr) -> bool {
    matches!(e, Expr::Assign(_) | Expr::AssignOp(_))
}

/// Whether rustc refuses what syn 1.0 accepts, or reads it otherwise: comparisons and
/// ranges do not chain (`a < b < c`, `a .. b .. c`); `x.await()` is refused; and
/// rustc ends an operator chain at a range, so that nothing takes a range as its left
/// operand (`x %= a .. b -= c` is `(x %= a .. b) -= c`, where syn reads
/// `x %= ((a .. b) -= c)`) and a prefix range stops before an assignment
/// (`.. a = b`, where syn reads `.. (a = b)`).
fn rustc_differs(e: &Expr) -> bool {
    let mut pending = vec![e];
    while let Some(e) = pending.pop() {
        let differs = match e {
            Expr::Binary(b) => {
                (is_comparison(e) && (is_comparison(&b.left) || is_comparison(&b.right))) || is_range(&b.left)
            }
            Expr::Assign(b) => is_range(&b.left),
            Expr::AssignOp(b) => is_range(&b.left),
            Expr::Cast(c) => is_range(&c.expr),
            Expr::Range(r) => {
                [&r.from, &r.to].into_iter().flatten().any(|side| is_range(side))
                    || r.to.as_deref().map_or(false, is_assignment)
            }
            Expr::Call(c) => c.args.is_empty() && matches!(*c.func, Expr::Await(_)),
            _ => false,
        };
        if differs {
            return true;
        }
        pending.extend(children(e));
    }
    false
}

fn children(e: &Expr) -> Vec<&Expr> {
    match e {
        Expr::Paren(p) => vec![&p.expr],
        Expr::Tuple(t) => t.elems.iter().collect(),
        Expr::Array(a) => a.elems.iter().collect(),
        Expr::Repeat(r) => vec![&r.expr, &r.len],
        Expr::Binary(b) => vec![&b.left, &b.right],
        Expr::Range(r) => [&r.from, &r.to].into_iter().flatten().map(|e| &**e).collect(),
        Expr::AssignOp(b) => vec![&b.left, &b.right],
        Expr::Assign(b) => vec![&b.left, &b.right],
        Expr::Unary(u) => vec![&u.expr],
        Expr::Reference(r) => vec![&r.expr],
        Expr::Cast(c) => vec![&c.expr],
        Expr::Try(t) => vec![&t.expr],
        Expr::Await(a) => vec![&a.base],
        Expr::Field(f) => vec![&f.base],
        Expr::MethodCall(m) => std::iter::once(&*m.receiver).chain(m.args.iter()).collect(),
        Expr::Call(c) => std::iter::once(&*c.func).chain(c.args.iter()).collect(),
        Expr::Index(i) => vec![&i.expr, &i.index],
        Expr::Closure(c) => vec![&c.body],
        Expr::Return(r) => r.expr.iter().map(|e| &**e).collect(),
        _ => Vec::new(),
    }
}

/// `expression<TAB>shape` lines for the first CASES generated expressions that syn
/// parses as rustc does.
fn shapes() -> String {
    let mut generator = Generator::new(SEED);
    let mut out = String::new();
    let mut count = 0;
    while count < CASES {
        let text = generator.expr(0);
        // Long expressions add little that short ones lack, and make failures hard to read.
        if text.len() > MAX_LENGTH {
            continue;
        }
        let Ok(expr) = syn::parse_str::<Expr>(&text) else { continue };
        if rustc_differs(&expr) {
            continue;
        }
        let printed = shape(&expr);
        assert!(!printed.contains("<unexpected"), "{text}: {printed}");
        writeln!(out, "{text}\t{printed}").unwrap();
        count += 1;
    }
    out
}

#[test]
fn shapes_file_is_what_syn_gives() {
    let path = PathBuf::from(env!("CARGO_MANIFEST_DIR")).join("shapes.txt");
    let expected = shapes();
    if std::env::var("VEXIL_UPDATE_GOLDEN").as_deref() == Ok("1") {
        std::fs::write(&path, &expected).unwrap();
        return;
    }
    let written = std::fs::read_to_string(&path).unwrap_or_default();
    for (line, (want, have)) in expected.lines().zip(written.lines()).enumerate() {
        assert_eq!(want, have, "shapes.txt line {}: rerun with VEXIL_UPDATE_GOLDEN=1 and review the diff", line + 1);
    }
    assert_eq!(
        expected.lines().count(),
        written.lines().count(),
        "shapes.txt: rerun with VEXIL_UPDATE_GOLDEN=1 and review the diff"
    );
}

#[test]
fn printed_shapes_nest_as_rust_binds() {
    let cases = [
        ("a + b * c", "( a + ( b * c ) )"),
        ("a - b - c", "( ( a - b ) - c )"),
        ("a = b = c", "( a = ( b = c ) )"),
        ("- x . m ( )", "( - ( x . m ( ) ) )"),
        ("# [ p ] x + y", "( ( # [ p ] x ) + y )"),
        ("x as u8 as i64", "( ( x as u8 ) as i64 )"),
        ("a .. b + c", "( a .. ( b + c ) )"),
        ("a || b && c == d", "( a || ( b && ( c == d ) ) )"),
    ];
    for (text, want) in cases {
        let expr: Expr = syn::parse_str(text).unwrap();
        assert_eq!(shape(&expr), want, "{text}");
    }
}
