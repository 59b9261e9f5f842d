//! Hand-written declarations of the engine's C ABI (engine/ffi/bridge_abi.h); keep
//! both in step. The words used here (record, span id, original, contents, source,
//! withheld, slot, budget) are those of the glossary at the top of that header.

pub const TOKEN_GROUP: u8 = 0;
pub const TOKEN_IDENT: u8 = 1;
pub const TOKEN_PUNCT: u8 = 2;
pub const TOKEN_LITERAL: u8 = 3;
/// Result only: the compiler's own tree behind input span id `span`, unchanged.
pub const TOKEN_ORIGINAL: u8 = 4;
/// Result only: source text for a run of trees that all carry the call-site span.
pub const TOKEN_SOURCE: u8 = 5;
/// Result only: the trees inside the compiler's own group behind input span id `span`.
pub const TOKEN_CONTENTS: u8 = 6;

pub const DELIMITER_PARENTHESIS: u8 = 0;
pub const DELIMITER_BRACE: u8 = 1;
pub const DELIMITER_BRACKET: u8 = 2;
pub const DELIMITER_NONE: u8 = 3;

pub const SPACING_ALONE: u8 = 0;
pub const SPACING_JOINT: u8 = 1;

/// `Record::spacing` of an input group whose contents are withheld; its text range holds
/// the compiler's print of them.
pub const GROUP_WITHHELD: u8 = 1;

/// Bit of a result span id that stands for the call-site span located at the input
/// span of the id without it. Input span ids, and their count, stay at or below it.
pub const SPAN_AT_CALL_SITE: u32 = 0x8000_0000;

pub const STATUS_OK: i32 = 0;
pub const STATUS_MALFORMED_INPUT: i32 = 1;
pub const STATUS_OUT_OF_MEMORY: i32 = 2;
pub const STATUS_INTERNAL_ERROR: i32 = 3;
pub const STATUS_NEEDS_CONTENTS: i32 = 4;
/// The request's budget was the default and the input is nested deeper than it reads:
/// ask again on a thread with `DEEP_STACK_SIZE` of stack and `DEEP_STACK_BUDGET`.
pub const STATUS_NEEDS_DEEP_STACK: i32 = 5;

/// `ExpandInput::stack_budget`: what 0 stands for, and the deep thread's stack with the
/// budget that leaves a margin on it for the calls around the engine's.
pub const CALLER_STACK_BUDGET: usize = 256 * 1024;
pub const DEEP_STACK_SIZE: usize = 64 * 1024 * 1024;
pub const DEEP_STACK_BUDGET: usize = DEEP_STACK_SIZE - 1024 * 1024;

/// One token, or the head of a group followed by `count` records of its contents.
/// No derived traits outside tests: each derive costs every build of the crate.
#[repr(C)]
#[cfg_attr(test, derive(Clone, Copy))]
pub struct Record {
    pub span: u32,
    pub span_open: u32,
    pub span_close: u32,
    pub text_offset: u32,
    pub text_len: u32,
    pub count: u32,
    pub kind: u8,
    pub delimiter: u8,
    pub spacing: u8,
    pub ch: u8,
}

impl Record {
    /// Every field zero; a constant, since a derived `default` makes a call per field
    /// in an unoptimised build.
    pub const ZERO: Record = Record {
        span: 0,
        span_open: 0,
        span_close: 0,
        text_offset: 0,
        text_len: 0,
        count: 0,
        kind: 0,
        delimiter: 0,
        spacing: 0,
        ch: 0,
    };
}

// The engine asserts the same size and offsets.
const _: () = assert!(
    std::mem::size_of::<Record>() == 28
        && std::mem::offset_of!(Record, span) == 0
        && std::mem::offset_of!(Record, span_open) == 4
        && std::mem::offset_of!(Record, span_close) == 8
        && std::mem::offset_of!(Record, text_offset) == 12
        && std::mem::offset_of!(Record, text_len) == 16
        && std::mem::offset_of!(Record, count) == 20
        && std::mem::offset_of!(Record, kind) == 24
        && std::mem::offset_of!(Record, delimiter) == 25
        && std::mem::offset_of!(Record, spacing) == 26
        && std::mem::offset_of!(Record, ch) == 27
);

#[repr(C)]
pub struct Tokens {
    pub records: *const Record,
    pub record_count: usize,
}

#[repr(C)]
pub struct ExpandInput {
    pub args: Tokens,
    pub item: Tokens,
    pub text: *const u8,
    pub text_len: usize,
    pub span_count: u32,
    /// Bytes of the calling thread's stack the engine may use; 0 for the default, which
    /// may answer `STATUS_NEEDS_DEEP_STACK`.
    pub stack_budget: usize,
}

// The engine asserts the same.
const _: () = assert!(
    std::mem::offset_of!(ExpandInput, stack_budget) == 7 * std::mem::size_of::<usize>()
        && std::mem::size_of::<ExpandInput>() == 8 * std::mem::size_of::<usize>()
);

#[repr(C)]
pub struct ExpandOutput {
    pub records: *mut Record,
    pub record_count: usize,
    pub text: *mut u8,
    pub text_len: usize,
    pub message: *mut u8,
    pub message_len: usize,
}

extern "C" {
    fn vexil_expand(input: *const ExpandInput, output: *mut ExpandOutput) -> i32;
    fn vexil_expand_output_free(output: *mut ExpandOutput);
}

/// What the engine handed back; releases it when dropped.
pub struct Expansion {
    status: i32,
    output: ExpandOutput,
}

impl Expansion {
    /// Runs the engine on `input`.
    pub fn run(input: &ExpandInput) -> Expansion {
        let mut output = ExpandOutput {
            records: std::ptr::null_mut(),
            record_count: 0,
            text: std::ptr::null_mut(),
            text_len: 0,
            message: std::ptr::null_mut(),
            message_len: 0,
        };
        // SAFETY: `input` points at records and text that outlive the call, with the
        // counts they were made with; `output` is zeroed, as the engine expects.
        let status = unsafe { vexil_expand(input, &mut output) };
        Expansion { status, output }
    }

    /// Runs the engine on `input` again, for input nested deeper than the default budget
    /// reads, from a thread of its own with a deep stack while this one waits. When no
    /// such thread can be started, or it fails, runs it here once more with the default
    /// budget named, which reports what that budget cannot read as nested too deeply.
    pub fn run_deep(input: &mut ExpandInput) -> Expansion {
        Expansion::run_on_stack(input, DEEP_STACK_SIZE)
    }

    fn run_on_stack(input: &mut ExpandInput, stack_size: usize) -> Expansion {
        input.stack_budget = DEEP_STACK_BUDGET;
        let request = DeepRequest(input);
        let answer = std::thread::scope(|scope| {
            let thread = std::thread::Builder::new().stack_size(stack_size).spawn_scoped(scope, move || request.run());
            match thread {
                Ok(thread) => thread.join().ok(),
                Err(_) => None,
            }
        });
        match answer {
            Some(DeepAnswer(expansion)) => expansion,
            None => {
                input.stack_budget = CALLER_STACK_BUDGET;
                Expansion::run(input)
            }
        }
    }

    pub fn status(&self) -> i32 {
        self.status
    }

    pub fn records(&self) -> Option<&[Record]> {
        // SAFETY: the engine allocated `record_count` records at `records`.
        unsafe { raw_slice(self.output.records, self.output.record_count) }
    }

    pub fn text(&self) -> Option<&[u8]> {
        // SAFETY: the engine allocated `text_len` bytes at `text`.
        unsafe { raw_slice(self.output.text, self.output.text_len) }
    }

    pub fn message(&self) -> String {
        // SAFETY: the engine allocated `message_len` bytes at `message`.
        match unsafe { raw_slice(self.output.message, self.output.message_len) } {
            Some(bytes) => String::from_utf8_lossy(bytes).into_owned(),
            None => String::new(),
        }
    }
}

impl Drop for Expansion {
    fn drop(&mut self) {
        // SAFETY: `output` was filled by `vexil_expand` and is released once.
        unsafe { vexil_expand_output_free(&mut self.output) }
    }
}

/// A request handed to the deep thread. Its pointers are only read, by the engine, and
/// point at records and text that the calling thread owns and leaves untouched while it
/// waits for the scoped thread, which ends before the borrow does. They are plain
/// memory: no compiler value (`proc_macro` works only on the thread the compiler called)
/// crosses.
struct DeepRequest<'a>(&'a ExpandInput);

// SAFETY: see above; the engine keeps no state between calls but the thread's own.
unsafe impl Send for DeepRequest<'_> {}

impl DeepRequest<'_> {
    /// By value, so that the thread's closure takes the whole wrapper, not its field.
    fn run(self) -> DeepAnswer {
        DeepAnswer(Expansion::run(self.0))
    }
}

/// The deep thread's result: memory the engine allocated, which any thread may read
/// and release with `vexil_expand_output_free`.
struct DeepAnswer(Expansion);

// SAFETY: see above; the output's pointers are owned by the `Expansion` alone.
unsafe impl Send for DeepAnswer {}

/// The slice at `ptr`, empty for a zero length, `None` for a null pointer with a
/// non-zero length.
///
/// # Safety
/// A non-null `ptr` must point at `len` initialised values that live as long as `'a`.
unsafe fn raw_slice<'a, T>(ptr: *const T, len: usize) -> Option<&'a [T]> {
    if len == 0 {
        Some(&[])
    } else if ptr.is_null() {
        None
    } else {
        Some(std::slice::from_raw_parts(ptr, len))
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    /// `fn f(x: T) {}` as records, `T` a `u8` in `depth` parentheses, with text `fnfxu8`;
    /// every record has span ids of its own.
    fn deep_parameter(depth: usize) -> Vec<Record> {
        let mut records = Vec::new();
        let mut push = |kind, count: usize, delimiter, text: (u32, u32), ch| {
            let id = records.len() as u32 * 3 + 1;
            let (text_offset, text_len) = text;
            let (span_open, span_close) = if kind == TOKEN_GROUP { (id + 1, id + 2) } else { (0, 0) };
            let count = count as u32;
            records.push(Record {
                span: id,
                span_open,
                span_close,
                text_offset,
                text_len,
                count,
                kind,
                delimiter,
                spacing: 0,
                ch,
            });
        };
        push(TOKEN_IDENT, 0, 0, (0, 2), 0);
        push(TOKEN_IDENT, 0, 0, (2, 1), 0);
        push(TOKEN_GROUP, depth + 3, DELIMITER_PARENTHESIS, (0, 0), 0);
        push(TOKEN_IDENT, 0, 0, (3, 1), 0);
        push(TOKEN_PUNCT, 0, 0, (0, 0), b':');
        for level in 0..depth {
            push(TOKEN_GROUP, depth - level, DELIMITER_PARENTHESIS, (0, 0), 0);
        }
        push(TOKEN_IDENT, 0, 0, (4, 2), 0);
        push(TOKEN_GROUP, 0, DELIMITER_BRACE, (0, 0), 0);
        records
    }

    fn request(records: &[Record]) -> ExpandInput {
        let text = b"fnfxu8";
        ExpandInput {
            args: Tokens { records: records.as_ptr(), record_count: 0 },
            item: Tokens { records: records.as_ptr(), record_count: records.len() },
            text: text.as_ptr(),
            text_len: text.len(),
            span_count: records.len() as u32 * 3 + 1,
            stack_budget: 0,
        }
    }

    fn output_text(expansion: &Expansion) -> String {
        assert_eq!(expansion.status(), STATUS_OK, "{}", expansion.message());
        String::from_utf8_lossy(expansion.text().unwrap()).into_owned()
    }

    /// A head nested deeper than the caller's budget reads is asked for again on a deep
    /// stack, where it reads as any head does; where no thread can be had, the final run
    /// on the caller's stack keeps the function with the nesting error.
    #[test]
    fn deep_input_reads_on_a_deep_stack() {
        const TOO_DEEP: &str = "nested too deeply";
        let shallow = deep_parameter(20);
        let input = request(&shallow);
        assert!(!output_text(&Expansion::run(&input)).contains(TOO_DEEP));

        let deep = deep_parameter(1500);
        let mut input = request(&deep);
        assert_eq!(Expansion::run(&input).status(), STATUS_NEEDS_DEEP_STACK);
        let text = output_text(&Expansion::run_deep(&mut input));
        assert!(!text.contains(TOO_DEEP) && text.contains("__vexil_attr_span"), "{text}");

        // More stack than there is address space: the thread cannot be started.
        input.stack_budget = 0;
        let text = output_text(&Expansion::run_on_stack(&mut input, 1 << (usize::BITS - 1)));
        assert!(text.contains(TOO_DEEP), "{text}");
        assert_eq!(input.stack_budget, CALLER_STACK_BUDGET);
    }
}
