//! Tokens for running compilers side by side within cargo's jobs, with the standard
//! library only.
//!
//! Cargo runs the build script as one job: the script holds one token implicitly.
//! Each further compiler running at the same time needs a token from cargo's
//! jobserver, a pipe (or a named FIFO) holding one byte per free token: a byte read
//! is a token taken, and it is written back when its compiler ends. The implicit
//! token is lent to the first compiler; when that compiler ends, the token goes into
//! the pipe like the others, so that a wait for a token is a wait on the pipe alone,
//! whichever compiler ends first, ours or another job's. [`Tokens::finish`] takes it
//! back before the script ends, so the script never leaves the pipe with a token
//! more or less than it found.
//!
//! Without a usable jobserver (none named, descriptors that are not open or not
//! pipes, not on unix) there is the implicit token only: one compiler at a time.

use std::env;
use std::fs::File;
use std::io::{self, Read, Write};
use std::sync::atomic::{AtomicBool, AtomicU8, Ordering};
use std::thread;
use std::time::Duration;

/// The token a pipe gets when the implicit one is put in it (make's own byte).
const IMPLICIT_BYTE: u8 = b'+';

/// How long to wait before reading again a jobserver whose pipe another process
/// set non-blocking.
const RETRY_AFTER: Duration = Duration::from_millis(5);

// Where the implicit token is: with the script, free to lend; lent to a running
// compiler; put in the jobserver's pipe, to be read back. Atomics rather than a
// mutex and a condition variable: their generic code costs the script's compile
// more than the rare wait (the pipe failed while the implicit token is lent) costs
// in polls.
const FREE: u8 = 0;
const LENT: u8 = 1;
const IN_PIPE: u8 = 2;

/// The tokens the build script may use: the implicit one, and cargo's jobserver when
/// there is a usable one.
pub struct Tokens {
    jobserver: Option<Jobserver>,
    /// FREE, LENT or IN_PIPE.
    implicit: AtomicU8,
    /// False once a read or a write failed: the pipe is no longer used.
    jobserver_usable: AtomicBool,
}

/// One compiler's right to run; given back when dropped, also when its compile fails
/// or panics.
pub struct Token<'a> {
    tokens: &'a Tokens,
    /// The byte read from the pipe; `None` for the implicit token.
    byte: Option<u8>,
}

impl Tokens {
    /// The implicit token, and the jobserver cargo names in `CARGO_MAKEFLAGS` if it is
    /// usable.
    pub fn from_env() -> Tokens {
        let auth = match env::var("CARGO_MAKEFLAGS") {
            Ok(flags) => Auth::parse(&flags),
            Err(_) => None,
        };
        Tokens::new(match auth {
            Some(auth) => Jobserver::open(auth),
            None => None,
        })
    }

    /// The implicit token only.
    #[cfg(test)]
    pub fn implicit_only() -> Tokens {
        Tokens::new(None)
    }

    /// Whether compilers may run side by side: there is a usable jobserver.
    pub fn has_jobserver(&self) -> bool {
        self.jobserver_usable.load(Ordering::SeqCst)
    }

    fn new(jobserver: Option<Jobserver>) -> Tokens {
        let jobserver_usable = AtomicBool::new(jobserver.is_some());
        Tokens { jobserver, implicit: AtomicU8::new(FREE), jobserver_usable }
    }

    /// Waits for a token: the implicit one if it is free, else one from the jobserver,
    /// else (no usable jobserver) the implicit one once its compiler ends.
    pub fn acquire(&self) -> Token<'_> {
        loop {
            if self.take_implicit(FREE) {
                return Token { tokens: self, byte: None };
            }
            if self.has_jobserver() {
                if let Some(byte) = self.read_token() {
                    return Token { tokens: self, byte: Some(byte) };
                }
                self.jobserver_usable.store(false, Ordering::SeqCst);
                continue;
            }
            // The implicit token in a pipe that no longer works: compile one unit at
            // a time, as if it were free again. (Also when its compiler put it there
            // while the pipe failed.)
            if self.take_implicit(IN_PIPE) {
                return Token { tokens: self, byte: None };
            }
            thread::sleep(RETRY_AFTER);
        }
    }

    /// Lends the implicit token if it is where `from` says.
    fn take_implicit(&self, from: u8) -> bool {
        // A swap, put back if the token was elsewhere: nothing else moves a token
        // that is not lent, and `compare_exchange` is much more code to compile.
        let was = self.implicit.swap(LENT, Ordering::SeqCst);
        if was != from && was != LENT {
            self.implicit.store(was, Ordering::SeqCst);
        }
        was == from
    }

    /// Takes the implicit token back from the pipe if it was put there; to call once
    /// every compiler has ended, before the script exits. Waits for a free token.
    pub fn finish(&self) {
        if self.implicit.load(Ordering::SeqCst) != IN_PIPE {
            return;
        }
        // Any byte will do: tokens are all alike.
        if self.has_jobserver() && self.read_token().is_none() {
            self.jobserver_usable.store(false, Ordering::SeqCst);
        }
        self.implicit.store(FREE, Ordering::SeqCst);
    }

    fn read_token(&self) -> Option<u8> {
        self.jobserver.as_ref()?.read_token()
    }

    fn release(&self, byte: Option<u8>) {
        let Some(jobserver) = &self.jobserver else {
            self.implicit.store(FREE, Ordering::SeqCst);
            return;
        };
        match byte {
            // A byte that cannot go back is lost to cargo either way.
            Some(byte) => {
                jobserver.write_token(byte);
            }
            None => {
                let in_pipe = self.has_jobserver() && jobserver.write_token(IMPLICIT_BYTE);
                self.implicit.store(if in_pipe { IN_PIPE } else { FREE }, Ordering::SeqCst);
            }
        }
    }
}

impl Drop for Tokens {
    fn drop(&mut self) {
        self.finish();
    }
}

impl Drop for Token<'_> {
    fn drop(&mut self) {
        self.tokens.release(self.byte);
    }
}

/// How `CARGO_MAKEFLAGS` names the jobserver.
#[derive(PartialEq, Eq, Debug)]
enum Auth {
    /// `--jobserver-auth=R,W` (or the older `--jobserver-fds=R,W`): inherited file
    /// descriptors for reading and writing.
    Descriptors(i32, i32),
    /// `--jobserver-auth=fifo:PATH`: a named FIFO.
    Fifo(String),
}

impl Auth {
    /// The jobserver the flags name; the last option wins, as in make.
    fn parse(flags: &str) -> Option<Auth> {
        let mut value = None;
        for word in flags.split_ascii_whitespace() {
            if let Some(auth) = word.strip_prefix("--jobserver-auth=") {
                value = Some(auth);
            } else if let Some(fds) = word.strip_prefix("--jobserver-fds=") {
                value = Some(fds);
            }
        }
        let value = value?;
        if let Some(path) = value.strip_prefix("fifo:") {
            if path.is_empty() {
                return None;
            }
            return Some(Auth::Fifo(path.to_string()));
        }
        let (read, write) = value.split_once(',')?;
        // make passes negative descriptors to a job it gives no jobserver: they are
        // not decimal numbers.
        // Nine digits at most: the values fit.
        Some(Auth::Descriptors(decimal(read)? as i32, decimal(write)? as i32))
    }
}

/// The value of a plain decimal number such as cargo and make write (digits only, at
/// most nine of them); written out because `str::parse` is much generic code for the
/// script's compile.
pub fn decimal(text: &str) -> Option<u32> {
    if text.is_empty() || text.len() > 9 {
        return None;
    }
    let mut value = 0;
    for byte in text.bytes() {
        if !byte.is_ascii_digit() {
            return None;
        }
        value = value * 10 + u32::from(byte - b'0');
    }
    Some(value)
}

/// The two ends of cargo's jobserver pipe, as files of the script's own.
struct Jobserver {
    read: File,
    write: File,
}

impl Jobserver {
    #[cfg(unix)]
    fn open(auth: Auth) -> Option<Jobserver> {
        let (read, write) = match auth {
            Auth::Descriptors(read, write) => (duplicate(read)?, duplicate(write)?),
            Auth::Fifo(path) => {
                // Opened to read and write at once: opening a FIFO for one of them
                // alone waits until another process opens it for the other.
                let fifo = std::fs::OpenOptions::new().read(true).write(true).open(&path);
                let Ok(fifo) = fifo else {
                    return None;
                };
                let Ok(write) = fifo.try_clone() else {
                    return None;
                };
                (fifo, write)
            }
        };
        if is_fifo(&read) && is_fifo(&write) {
            Some(Jobserver { read, write })
        } else {
            None
        }
    }

    #[cfg(not(unix))]
    fn open(_auth: Auth) -> Option<Jobserver> {
        None
    }

    /// Reads one byte, waiting for it; `None` once the pipe fails or is closed.
    fn read_token(&self) -> Option<u8> {
        let mut byte = [0u8];
        loop {
            match (&self.read).read(&mut byte) {
                Ok(1) => return Some(byte[0]),
                Ok(_) => return None,
                Err(err) if try_again(&err) => {}
                Err(_) => return None,
            }
        }
    }

    /// Writes one byte; false if the pipe fails.
    fn write_token(&self, byte: u8) -> bool {
        loop {
            match (&self.write).write(&[byte]) {
                Ok(1) => return true,
                Ok(_) => return false,
                Err(err) if try_again(&err) => {}
                Err(_) => return false,
            }
        }
    }
}

/// Whether a failed read or write of the pipe is to be tried again: it was
/// interrupted, or the pipe is non-blocking (then after a pause).
fn try_again(err: &io::Error) -> bool {
    match err.kind() {
        io::ErrorKind::Interrupted => true,
        io::ErrorKind::WouldBlock => {
            thread::sleep(RETRY_AFTER);
            true
        }
        _ => false,
    }
}

/// A descriptor of the script's own for an inherited one, if that is open: the
/// environment may name descriptors that were closed, or reused for other files.
#[cfg(unix)]
fn duplicate(descriptor: i32) -> Option<File> {
    use std::os::fd::BorrowedFd;
    let listing = if cfg!(target_os = "linux") { "/proc/self/fd" } else { "/dev/fd" };
    if std::fs::symlink_metadata(format!("{listing}/{descriptor}")).is_err() {
        return None;
    }
    // SAFETY: the descriptor is open (listed above) and stays open while borrowed:
    // nothing in the script closes descriptors it did not open.
    let borrowed = unsafe { BorrowedFd::borrow_raw(descriptor) };
    match borrowed.try_clone_to_owned() {
        Ok(owned) => Some(File::from(owned)),
        Err(_) => None,
    }
}

#[cfg(unix)]
fn is_fifo(file: &File) -> bool {
    use std::os::unix::fs::FileTypeExt;
    match file.metadata() {
        Ok(metadata) => metadata.file_type().is_fifo(),
        Err(_) => false,
    }
}

#[cfg(all(test, unix))]
mod tests {
    use super::*;
    use std::io::{pipe, PipeReader, PipeWriter};
    use std::os::fd::AsRawFd;
    use std::sync::mpsc;

    #[test]
    fn the_jobserver_is_read_from_the_flags() {
        let fifo = |path: &str| Some(Auth::Fifo(path.to_string()));
        let cases = [
            ("-j --jobserver-fds=6,7 --jobserver-auth=6,7", Some(Auth::Descriptors(6, 7))),
            ("--jobserver-fds=3,4 -j", Some(Auth::Descriptors(3, 4))),
            ("-j4 --jobserver-auth=fifo:/tmp/GMfifo12", fifo("/tmp/GMfifo12")),
            ("--jobserver-auth=3,4 --jobserver-auth=fifo:/tmp/f", fifo("/tmp/f")),
            ("--jobserver-auth=fifo:/tmp/f --jobserver-fds=5,6", Some(Auth::Descriptors(5, 6))),
            ("--jobserver-auth=-2,-2", None),
            ("--jobserver-auth=3,4x", None),
            ("--jobserver-auth=3,", None),
            ("--jobserver-auth=9999999999,4", None),
            ("--jobserver-auth=3", None),
            ("--jobserver-auth=x,4", None),
            ("--jobserver-auth=fifo:", None),
            ("-j2", None),
            ("", None),
        ];
        for (flags, want) in cases {
            assert_eq!(Auth::parse(flags), want, "{flags:?}");
        }
    }

    #[test]
    fn numbers_are_plain_decimals() {
        let cases = [
            ("0", Some(0)),
            ("15", Some(15)),
            ("007", Some(7)),
            ("999999999", Some(999_999_999)),
            ("1000000000", None),
            ("", None),
            ("-1", None),
            ("+3", None),
            (" 4", None),
            ("4 ", None),
            ("1e3", None),
        ];
        for (text, want) in cases {
            assert_eq!(decimal(text), want, "{text:?}");
        }
    }

    fn pipe_with(tokens: usize) -> (PipeReader, PipeWriter) {
        let (reader, mut writer) = pipe().unwrap();
        writer.write_all(&vec![b'+'; tokens]).unwrap();
        (reader, writer)
    }

    /// The bytes left in the pipe once every other end is closed.
    fn tokens_left(mut reader: PipeReader, writer: PipeWriter) -> usize {
        drop(writer);
        let mut left = Vec::new();
        reader.read_to_end(&mut left).unwrap();
        left.len()
    }

    #[test]
    fn only_open_pipes_are_used() {
        let (reader, writer) = pipe_with(0);
        let fds = Auth::Descriptors(reader.as_raw_fd(), writer.as_raw_fd());
        assert!(Jobserver::open(fds).is_some());
        let file = File::open("/proc/self/exe").or_else(|_| File::open("/")).unwrap();
        assert!(Jobserver::open(Auth::Descriptors(file.as_raw_fd(), writer.as_raw_fd())).is_none());
        assert!(Jobserver::open(Auth::Descriptors(reader.as_raw_fd(), 1 << 20)).is_none());
        let missing = env::temp_dir().join(format!("vexil-no-fifo-{}", std::process::id()));
        assert!(Jobserver::open(Auth::Fifo(missing.display().to_string())).is_none());
    }

    #[test]
    fn a_named_fifo_is_a_jobserver() {
        let path = env::temp_dir().join(format!("vexil-fifo-{}", std::process::id()));
        let _ = std::fs::remove_file(&path); // left by an earlier run with this pid
        let made = std::process::Command::new("mkfifo").arg(&path).status();
        assert!(made.is_ok_and(|status| status.success()), "mkfifo {}", path.display());
        let jobserver = Jobserver::open(Auth::Fifo(path.display().to_string()));
        let _ = std::fs::remove_file(&path);
        let jobserver = jobserver.expect("the fifo opens");
        assert!(jobserver.write_token(b'+'));
        assert_eq!(jobserver.read_token(), Some(b'+'));
    }

    /// Starts a thread that takes a token and reports it, then waits for the report.
    fn acquired_within(tokens: &Tokens, wait: Duration, then: impl FnOnce()) -> bool {
        thread::scope(|scope| {
            let (sent, received) = mpsc::channel();
            scope.spawn(move || {
                let token = tokens.acquire();
                let _ = sent.send(());
                drop(token);
            });
            let got = received.recv_timeout(wait).is_ok();
            then();
            if !got {
                received.recv().unwrap();
            }
            got
        })
    }

    #[test]
    fn compilers_never_outnumber_the_tokens_and_the_pipe_ends_as_it_began() {
        let (reader, writer) = pipe_with(2);
        let fds = Auth::Descriptors(reader.as_raw_fd(), writer.as_raw_fd());
        let tokens = Tokens::new(Jobserver::open(fds));
        {
            let mut first = Some(tokens.acquire()); // the implicit token
            let second = tokens.acquire();
            let third = tokens.acquire();
            // A fourth waits until one of the three ends, the implicit one included.
            let early = acquired_within(&tokens, Duration::from_millis(100), || drop(first.take()));
            assert!(!early, "a fourth compiler got a token while three held the only ones");
            drop((second, third));
            // Every token is back; the implicit one in the pipe until taken back.
            let all = [tokens.acquire(), tokens.acquire(), tokens.acquire()];
            drop(all);
        }
        tokens.finish();
        drop(tokens);
        assert_eq!(tokens_left(reader, writer), 2);
    }

    #[test]
    fn a_failed_compile_gives_its_token_back_too() {
        let (reader, writer) = pipe_with(1);
        let fds = Auth::Descriptors(reader.as_raw_fd(), writer.as_raw_fd());
        let tokens = Tokens::new(Jobserver::open(fds));
        let result = thread::scope(|scope| {
            let _implicit = tokens.acquire();
            let token = tokens.acquire();
            scope
                .spawn(move || {
                    let _token = token;
                    panic!("the compile failed");
                })
                .join()
        });
        assert!(result.is_err());
        drop(tokens);
        assert_eq!(tokens_left(reader, writer), 1);
    }

    #[test]
    fn once_the_pipe_fails_one_compiler_runs_at_a_time() {
        // Reads see the end of a pipe that no one can write; writes go to another.
        let (reader, writer) = pipe_with(0);
        drop(writer);
        let (other_reader, other_writer) = pipe_with(0);
        let fds = Auth::Descriptors(reader.as_raw_fd(), other_writer.as_raw_fd());
        let tokens = Tokens::new(Jobserver::open(fds));
        assert!(tokens.has_jobserver());
        {
            let mut first = Some(tokens.acquire());
            let early = acquired_within(&tokens, Duration::from_millis(100), || drop(first.take()));
            assert!(!early, "a second compiler started on a token from a failed pipe");
        }
        assert!(!tokens.has_jobserver());
        tokens.finish();
        drop(tokens);
        assert_eq!(tokens_left(other_reader, other_writer), 0, "the implicit token went into a failed pipe");
    }

    #[test]
    fn without_a_jobserver_one_compiler_runs_at_a_time() {
        let tokens = Tokens::implicit_only();
        let mut first = Some(tokens.acquire());
        let early = acquired_within(&tokens, Duration::from_millis(100), || drop(first.take()));
        assert!(!early, "a second compiler started without a token");
    }
}
