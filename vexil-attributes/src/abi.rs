//! Hand-written declarations of the engine's C ABI (engine/ffi/bridge_abi.h); keep
//! both in step.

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

/// `Record::spacing` of an input group whose contents are withheld.
pub const GROUP_WITHHELD: u8 = 1;

/// Bit of a result span id that stands for the call-site span located at the input
/// span of the id without it. Input span ids, and their count, stay at or below it.
pub const SPAN_AT_CALL_SITE: u32 = 0x8000_0000;

pub const STATUS_OK: i32 = 0;
pub const STATUS_MALFORMED_INPUT: i32 = 1;
pub const STATUS_OUT_OF_MEMORY: i32 = 2;
pub const STATUS_INTERNAL_ERROR: i32 = 3;
pub const STATUS_NEEDS_CONTENTS: i32 = 4;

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
}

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
