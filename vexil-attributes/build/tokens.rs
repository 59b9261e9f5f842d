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
use std::sync::{Condvar, Mutex, MutexGuard, PoisonError};
use std::thread;
use std::time::Duration;

/// The token a pipe gets when the implicit one is put in it (make's own byte).
const IMPLICIT_BYTE: u8 = b'+';

/// How long to wait before reading again a jobserver whose pipe another process
/// set non-blocking.
const RETRY_AFTER: Duration = Duration::from_millis(5);

/// Where the implicit token is.
#[derive(Clone, Copy, PartialEq, Eq, Debug)]
enum Implicit {
    /// With the script, free to lend.
    Free,
    /// Lent to a running compiler.
    Lent,
    /// Put in the jobserver's pipe, to be read back.
    InPipe,
}

struct State {
    implicit: Implicit,
    /// False once a read or a write failed: the pipe is no longer used.
    jobserver_usable: bool,
}

/// The tokens the build script may use: the implicit one, and cargo's jobserver when
/// there is a usable one.
pub struct Tokens {
    jobserver: Option<Jobserver>,
    state: Mutex<State>,
    implicit_returned: Condvar,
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
        let jobserver = env::var("CARGO_MAKEFLAGS")
            .ok()
            .and_then(|flags| Auth::parse(&flags))
            .and_then(Jobserver::open);
        Tokens::new(jobserver)
    }

    /// The implicit token only.
    #[cfg(test)]
    pub fn implicit_only() -> Tokens {
        Tokens::new(None)
    }

    /// Whether compilers may run side by side: there is a usable jobserver.
    pub fn has_jobserver(&self) -> bool {
        self.lock().jobserver_usable
    }

    fn new(jobserver: Option<Jobserver>) -> Tokens {
        let jobserver_usable = jobserver.is_some();
        Tokens {
            jobserver,
            state: Mutex::new(State {
                implicit: Implicit::Free,
                jobserver_usable,
            }),
            implicit_returned: Condvar::new(),
        }
    }

    /// Waits for a token: the implicit one if it is free, else one from the jobserver,
    /// else (no usable jobserver) the implicit one once its compiler ends.
    pub fn acquire(&self) -> Token<'_> {
        let mut state = self.lock();
        loop {
            if state.implicit == Implicit::Free {
                state.implicit = Implicit::Lent;
                return Token { tokens: self, byte: None };
            }
            if state.jobserver_usable {
                drop(state);
                if let Some(byte) = self.read_token() {
                    return Token { tokens: self, byte: Some(byte) };
                }
                state = self.lock();
                state.jobserver_usable = false;
                // The implicit token is in a pipe that no longer works: compile one
                // unit at a time, as if it were free again.
                if state.implicit == Implicit::InPipe {
                    state.implicit = Implicit::Free;
                }
                continue;
            }
            state = self
                .implicit_returned
                .wait(state)
                .unwrap_or_else(PoisonError::into_inner);
        }
    }

    /// Takes the implicit token back from the pipe if it was put there; to call once
    /// every compiler has ended, before the script exits. Waits for a free token.
    pub fn finish(&self) {
        let mut state = self.lock();
        if state.implicit != Implicit::InPipe {
            return;
        }
        // Any byte will do: tokens are all alike.
        if state.jobserver_usable && self.read_token().is_none() {
            state.jobserver_usable = false;
        }
        state.implicit = Implicit::Free;
    }

    fn read_token(&self) -> Option<u8> {
        self.jobserver.as_ref()?.read_token().ok()
    }

    fn release(&self, byte: Option<u8>) {
        let mut state = self.lock();
        match byte {
            Some(byte) => {
                if let Some(jobserver) = &self.jobserver {
                    // A byte that cannot go back is lost to cargo either way.
                    let _ = jobserver.write_token(byte);
                }
            }
            None => {
                let in_pipe = state.jobserver_usable
                    && self
                        .jobserver
                        .as_ref()
                        .is_some_and(|jobserver| jobserver.write_token(IMPLICIT_BYTE).is_ok());
                state.implicit = if in_pipe { Implicit::InPipe } else { Implicit::Free };
                self.implicit_returned.notify_all();
            }
        }
    }

    fn lock(&self) -> MutexGuard<'_, State> {
        self.state.lock().unwrap_or_else(PoisonError::into_inner)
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
        let value = flags
            .split_ascii_whitespace()
            .filter_map(|word| {
                word.strip_prefix("--jobserver-auth=")
                    .or_else(|| word.strip_prefix("--jobserver-fds="))
            })
            .last()?;
        if let Some(path) = value.strip_prefix("fifo:") {
            return (!path.is_empty()).then(|| Auth::Fifo(path.to_string()));
        }
        let (read, write) = value.split_once(',')?;
        let (read, write) = (read.parse().ok()?, write.parse().ok()?);
        // make passes negative descriptors to a job it gives no jobserver.
        (read >= 0 && write >= 0).then_some(Auth::Descriptors(read, write))
    }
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
                let fifo = std::fs::OpenOptions::new()
                    .read(true)
                    .write(true)
                    .open(&path)
                    .ok()?;
                let write = fifo.try_clone().ok()?;
                (fifo, write)
            }
        };
        (is_fifo(&read) && is_fifo(&write)).then_some(Jobserver { read, write })
    }

    #[cfg(not(unix))]
    fn open(_auth: Auth) -> Option<Jobserver> {
        None
    }

    /// Reads one byte, waiting for it.
    fn read_token(&self) -> io::Result<u8> {
        let mut byte = [0u8];
        loop {
            match (&self.read).read(&mut byte) {
                Ok(1) => return Ok(byte[0]),
                Ok(_) => return Err(io::ErrorKind::UnexpectedEof.into()),
                Err(err) if err.kind() == io::ErrorKind::Interrupted => {}
                Err(err) if err.kind() == io::ErrorKind::WouldBlock => thread::sleep(RETRY_AFTER),
                Err(err) => return Err(err),
            }
        }
    }

    fn write_token(&self, byte: u8) -> io::Result<()> {
        loop {
            match (&self.write).write(&[byte]) {
                Ok(1) => return Ok(()),
                Ok(_) => return Err(io::ErrorKind::WriteZero.into()),
                Err(err) if err.kind() == io::ErrorKind::Interrupted => {}
                Err(err) if err.kind() == io::ErrorKind::WouldBlock => thread::sleep(RETRY_AFTER),
                Err(err) => return Err(err),
            }
        }
    }
}

/// A descriptor of the script's own for an inherited one, if that is open: the
/// environment may name descriptors that were closed, or reused for other files.
#[cfg(unix)]
fn duplicate(descriptor: i32) -> Option<File> {
    use std::os::fd::BorrowedFd;
    let listing = if cfg!(target_os = "linux") { "/proc/self/fd" } else { "/dev/fd" };
    std::fs::symlink_metadata(std::path::Path::new(listing).join(descriptor.to_string())).ok()?;
    // SAFETY: the descriptor is open (listed above) and stays open while borrowed:
    // nothing in the script closes descriptors it did not open.
    let borrowed = unsafe { BorrowedFd::borrow_raw(descriptor) };
    borrowed.try_clone_to_owned().ok().map(File::from)
}

#[cfg(unix)]
fn is_fifo(file: &File) -> bool {
    use std::os::unix::fs::FileTypeExt;
    file.metadata().is_ok_and(|metadata| metadata.file_type().is_fifo())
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
            ("--jobserver-auth=-2,-2", None),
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
        jobserver.write_token(b'+').unwrap();
        assert_eq!(jobserver.read_token().unwrap(), b'+');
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
            scope.spawn(move || {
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
    fn without_a_jobserver_one_compiler_runs_at_a_time() {
        let tokens = Tokens::implicit_only();
        let mut first = Some(tokens.acquire());
        let early = acquired_within(&tokens, Duration::from_millis(100), || drop(first.take()));
        assert!(!early, "a second compiler started without a token");
    }
}
