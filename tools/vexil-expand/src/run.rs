//! The program is the tool's C++ (compiled by the build script with the engine),
//! entered through its C entry point with the command line as C's `main` sees it.

use std::ffi::CString;
use std::os::raw::{c_char, c_int};
use std::os::unix::ffi::OsStringExt;

extern "C" {
    /// The tool's `main` (tools/vexil-expand/main.cpp); no exception leaves it.
    fn vexil_expand_main(argc: c_int, argv: *mut *mut c_char) -> c_int;
}

/// Runs the tool on the process's command line and exits with its status.
pub fn run() -> ! {
    // An argument holds no NUL byte (it reached the process as a C string).
    let arguments: Vec<CString> = std::env::args_os()
        .map(|argument| {
            let mut bytes = argument.into_vec();
            bytes.retain(|&byte| byte != 0);
            CString::new(bytes).unwrap_or_default()
        })
        .collect();
    let mut argv: Vec<*mut c_char> = arguments.iter().map(|argument| argument.as_ptr() as *mut c_char).collect();
    let argc = argv.len() as c_int;
    argv.push(std::ptr::null_mut());
    // SAFETY: argv holds argc pointers to NUL-terminated strings that outlive the call,
    // then a null pointer, as C's `main` receives them.
    let status = unsafe { vexil_expand_main(argc, argv.as_mut_ptr()) };
    // `exit` flushes the C streams the tool printed to.
    std::process::exit(status)
}
