//! `#[instrument]` on an `impl` block or a trait instruments each method as the
//! same attribute written on that method does. Each case is one program written
//! twice from one text: with the attribute on the block (`/*block(ARGS)*/` becomes
//! `#[vexil_attributes::instrument(ARGS)]`, `/*each(...)*/` is dropped) and with it on
//! each method (the other way round). Both must record the same spans and events, and
//! their expansions (`-Zunpretty=expanded`) must be the same text.

use std::path::Path;
use std::process::Command;
use std::time::Duration;

use vexil_e2e::rustc::{run_with_timeout, Toolchain};

struct Case {
    name: &'static str,
    items: &'static str,
    /// The statements of `main` that call the methods, inside a collector.
    run: &'static str,
    /// Spans the recording must open (so that neither program records nothing).
    spans: &'static [&'static str],
}

const CASES: &[Case] = &[
    Case {
        name: "inherent",
        items: r#"
            pub struct Store { base: u32 }
            macro_rules! konst { () => { const K: u32 = 1; }; }
            /*block(skip(self), level = "debug", fields(site = "store"))*/
            impl Store {
                pub const LIMIT: u32 = 3;
                konst!();
                /*each(level = "debug", fields(site = "store"))*/
                pub fn new(base: u32) -> Store { Store { base } }
                /*each(skip(self), level = "debug", fields(site = "store"))*/
                pub fn get(&self, key: u32) -> u32 { self.base + key + Self::LIMIT + Self::K }
                /*each(skip(self), level = "debug", fields(site = "store"))*/
                fn label(&mut self, text: &str) -> String { self.base += 1; format!("{text}{}", self.base) }
            }
        "#,
        run: r#"let mut s = Store::new(1); println!("{} {}", s.get(2), s.label("x"));"#,
        spans: &["new", "get", "label"],
    },
    Case {
        name: "trait_impl_generic_where",
        items: r#"
            pub trait Describe { type Out; fn describe(&self, n: u8) -> String; fn plain(&self) -> u8 { 0 } }
            #[derive(Debug)] pub struct Wrap<T>(T);
            /*block(ret)*/
            impl<T: std::fmt::Debug> Describe for Wrap<T> where T: Clone {
                type Out = T;
                /*each(ret)*/
                fn describe(&self, n: u8) -> String { format!("{:?}{n}", self.0.clone()) }
            }
        "#,
        run: r#"println!("{} {}", Wrap("a").describe(7), Wrap(1u8).plain());"#,
        spans: &["describe"],
    },
    Case {
        name: "trait_with_default_methods",
        items: r#"
            /*block(skip(self), fields(kind = "greeter"), name = "greeting")*/
            pub unsafe trait Greet: Sized {
                const TIMES: usize = 2;
                fn name(&self) -> String;
                /*each(skip(self), fields(kind = "greeter"), name = "greeting")*/
                fn greet(&self, extra: u32) -> String { format!("{}{extra}", self.name().repeat(Self::TIMES)) }
                /*each(skip(self), fields(kind = "greeter"), name = "greeting")*/
                fn wave<T: std::fmt::Debug>(self, with: T) -> String { format!("{with:?}") }
            }
            struct P;
            unsafe impl Greet for P { fn name(&self) -> String { "p".into() } }
        "#,
        run: r#"println!("{} {}", P.greet(1), P.wave([1, 2]));"#,
        spans: &["greeting"],
    },
    Case {
        name: "unsafe_generic_impl_skip_where_present",
        items: r#"
            pub unsafe trait Checked { fn check(&self, x: u32) -> Result<u32, String>; }
            #[derive(Debug)] pub struct Bag<T>(Vec<T>);
            /*block(err)*/
            unsafe impl<T: Clone + std::fmt::Debug> Checked for Bag<T> {
                /*each(err)*/
                fn check(&self, x: u32) -> Result<u32, String> {
                    if x as usize > self.0.len() { return Err(format!("{x} too big")); }
                    Ok(x)
                }
            }
            /*block(err, skip(f))*/
            impl<T: Clone + std::fmt::Debug> Bag<T> {
                /*each(err, skip(f))*/
                fn map<U: std::fmt::Debug, F: Fn(&T) -> U>(&self, f: F) -> Result<Vec<U>, String> {
                    Ok(self.0.iter().map(f).collect())
                }
            }
        "#,
        run: r#"let b = Bag(vec![1u8, 2]); println!("{:?} {:?} {:?}", b.check(1), b.check(5), b.map(|x| x + 1));"#,
        spans: &["check", "map"],
    },
    Case {
        name: "async_methods",
        items: r#"
            #[derive(Debug)] pub struct Svc(u32);
            /*block(ret)*/
            impl Svc {
                /*each(ret)*/
                pub async fn load(&self, key: u32) -> u32 { ready().await; self.0 + key }
                /*each(ret)*/
                async fn twice(&self, key: u32) -> u32 { self.load(key).await * 2 }
            }
        "#,
        run: r#"println!("{}", block_on(Svc(1).twice(2)));"#,
        spans: &["load", "twice"],
    },
    Case {
        name: "async_trait_desugared",
        items: r#"
            #[derive(Debug)] pub struct Memory { base: u32 }
            pub trait Get { fn get<'a>(&'a self, key: u32) -> Pin<Box<dyn Future<Output = u32> + Send + 'a>>; }
            /*block(ret, fields(base = self.base))*/
            impl Get for Memory {
                /*each(ret, fields(base = self.base))*/
                fn get<'a>(&'a self, key: u32) -> Pin<Box<dyn Future<Output = u32> + Send + 'a>> {
                    async fn run(_self: &Memory, key: u32) -> u32 { ready().await; _self.base + key }
                    Box::pin(run(self, key))
                }
            }
            /*block(ret, fields(base = self.base))*/
            impl Memory {
                /*each(ret, fields(base = self.base))*/
                fn boxed<'a>(&'a self, key: u32) -> Pin<Box<dyn Future<Output = u32> + Send + 'a>> {
                    Box::pin(async move { ready().await; self.base * key })
                }
            }
        "#,
        run: r#"let m = Memory { base: 3 }; println!("{} {}", block_on(m.get(1)), block_on(m.boxed(2)));"#,
        spans: &["get", "boxed"],
    },
    Case {
        name: "opt_out_own_arguments_const",
        items: r#"
            #[derive(Debug)] pub struct Counter(u32);
            /*block(level = "warn")*/
            impl Counter {
                /*each(level = "warn")*/
                fn add(&mut self, n: u32) { self.0 += n; }
                #[vexil_attributes::no_instrument]
                fn get(&self) -> u32 { self.0 }
                #[vexil_attributes::instrument(name = "renamed", ret)]
                fn reset(&mut self) -> u32 { std::mem::replace(&mut self.0, 0) }
                const fn zero() -> u32 { 0 }
            }
        "#,
        run: r#"let mut c = Counter(Counter::zero()); c.add(2); println!("{} {}", c.get(), c.reset());"#,
        spans: &["add", "renamed"],
    },
    Case {
        name: "written_by_macro_rules",
        items: r#"
            #[derive(Debug)] pub struct Holder<T>(T);
            // The attributes arrive as fragments too, so that the macro is the same
            // in both programs.
            macro_rules! holder {
                ($(#[$block:meta])*; $(#[$each:meta])*; $t:ty, $get:ident, $vis:vis, $(#[$m:meta])*) => {
                    $(#[$block])*
                    impl Holder<$t> {
                        $(#[$m])*
                        $(#[$each])*
                        $vis fn $get(&self, extra: $t) -> $t { self.0 + extra }
                    }
                };
            }
            holder!(/*block(ret)*/; /*each(ret)*/; u8, get_u8, pub, #[inline]);
            holder!(/*block(ret)*/; /*each(ret)*/; u32, get_u32, , );
        "#,
        run: r#"println!("{} {}", Holder(1u8).get_u8(2), Holder(5u32).get_u32(1));"#,
        spans: &["get_u8", "get_u32"],
    },
];

const PRELUDE: &str = r#"
#![allow(dead_code, unused_imports)]
use std::future::Future;
use std::pin::Pin;
use std::task::{Context, Poll};

fn block_on<F: Future>(future: F) -> F::Output {
    let mut future = std::pin::pin!(future);
    let mut cx = Context::from_waker(std::task::Waker::noop());
    loop {
        if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
            return value;
        }
    }
}

/// Pending at its first poll, so that a span is entered at more than one.
fn ready() -> impl Future<Output = ()> {
    let mut polled = false;
    std::future::poll_fn(move |cx| {
        if polled {
            return Poll::Ready(());
        }
        polled = true;
        cx.waker().wake_by_ref();
        Poll::Pending
    })
}
"#;

/// The case's text with the attribute on the block (`on_block`) or on each method.
fn variant(items: &str, on_block: bool) -> String {
    let (written, dropped) = if on_block { ("/*block(", "/*each(") } else { ("/*each(", "/*block(") };
    let mut out = String::new();
    let mut rest = items;
    while let Some(at) = rest.find("/*") {
        out.push_str(&rest[..at]);
        let end = at + rest[at..].find(")*/").expect("a marker ends with `)*/`");
        let marker = &rest[at..end];
        if let Some(args) = marker.strip_prefix(written) {
            out.push_str(&format!("#[vexil_attributes::instrument({args})]"));
        } else {
            assert!(marker.starts_with(dropped), "unknown marker {marker}");
        }
        rest = &rest[end + 3..];
    }
    out.push_str(rest);
    out
}

fn program(case: &Case, on_block: bool) -> String {
    format!(
        "{PRELUDE}\n{}\nfn main() {{\n    let recorder = vexil::recording::Recorder::new();\n    \
         vexil::collector::with_default(recorder.clone(), || {{ {} }});\n    \
         for line in recorder.recording().lines() {{ println!(\"{{line}}\"); }}\n}}\n",
        variant(case.items, on_block),
        case.run
    )
}

fn expanded(toolchain: &Toolchain, source: &Path, out_dir: &Path) -> String {
    let mut command: Command = toolchain.rustc(source, out_dir);
    command.args(["--crate-type=bin", "--crate-name=prog", "-Zunpretty=expanded"]).env("RUSTC_BOOTSTRAP", "1");
    let output = run_with_timeout(command, Duration::from_secs(120)).unwrap();
    assert!(output.status.success(), "{} does not expand:\n{}", source.display(), output.stderr);
    output.stdout
}

#[test]
fn a_block_expands_and_records_as_its_methods_each_under_the_attribute() {
    let toolchain = Toolchain::locate().unwrap();
    let root = Path::new(env!("CARGO_TARGET_TMPDIR")).join("impl_blocks");
    let mut failures = Vec::new();
    for case in CASES {
        let dir = root.join(case.name);
        std::fs::create_dir_all(&dir).unwrap();
        let mut recorded = Vec::new();
        let mut expansions = Vec::new();
        for (on_block, label) in [(true, "block"), (false, "each")] {
            // One crate name for both, which `module_path!()` reads.
            let out_dir = dir.join(label);
            std::fs::create_dir_all(&out_dir).unwrap();
            let source = out_dir.join("prog.rs");
            std::fs::write(&source, program(case, on_block)).unwrap();
            recorded.push(toolchain.build_and_run(&source, &out_dir, "prog", Duration::from_secs(120)));
            expansions.push(expanded(&toolchain, &source, &out_dir));
        }
        if recorded[0] != recorded[1] {
            failures.push(format!(
                "{}: recordings differ\n-- block --\n{}-- each --\n{}",
                case.name, recorded[0], recorded[1]
            ));
        }
        for span in case.spans {
            if !recorded[0].lines().any(|line| line.starts_with(&format!("new {span}"))) {
                failures.push(format!("{}: no span `{span}` recorded:\n{}", case.name, recorded[0]));
            }
        }
        // The pretty printer's blank lines follow the source's lines: compared word by word.
        let words: Vec<Vec<&str>> = expansions.iter().map(|e| e.split_whitespace().collect()).collect();
        if words[0] != words[1] {
            let at = words[0].iter().zip(&words[1]).take_while(|(a, b)| a == b).count();
            let around = |w: &[&str]| w[at.saturating_sub(8)..(at + 8).min(w.len())].join(" ");
            failures.push(format!(
                "{}: expansions differ\nblock: {}\neach:  {}",
                case.name,
                around(&words[0]),
                around(&words[1])
            ));
        }
    }
    assert!(failures.is_empty(), "{}", failures.join("\n\n"));
}
