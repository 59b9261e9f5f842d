//! The toolchain's proc-macro expansion server, run as an IDE runs it: one JSON
//! request a line on its standard input, one reply a line on its standard output.

use std::io::{BufRead, BufReader, Read, Write};
use std::path::{Path, PathBuf};
use std::process::{Child, ChildStdin, Command, Stdio};
use std::sync::mpsc::{self, Receiver, RecvTimeoutError};
use std::thread;
use std::time::{Duration, Instant};

use serde_json::Value;

/// The server refuses to run without this variable, which says the caller accepts
/// that its protocol changes between toolchains.
const UNSTABLE_VARIABLE: (&str, &str) = ("RUST_ANALYZER_INTERNALS_DO_NOT_USE", "this is unstable");

/// How long one reply may take; a deep expansion takes well under a second.
const REPLY_TIMEOUT: Duration = Duration::from_secs(20);

pub struct Server {
    child: Child,
    stdin: Option<ChildStdin>,
    replies: Receiver<String>,
    stderr: Option<thread::JoinHandle<String>>,
}

/// The server shipped with `rustc`'s sysroot.
pub fn locate(rustc: &str) -> Result<PathBuf, String> {
    let output =
        Command::new(rustc).args(["--print", "sysroot"]).output().map_err(|e| format!("cannot run {rustc}: {e}"))?;
    if !output.status.success() {
        return Err(format!("{rustc} --print sysroot failed: {}", String::from_utf8_lossy(&output.stderr)));
    }
    let sysroot = String::from_utf8_lossy(&output.stdout).trim().to_string();
    let server = Path::new(&sysroot).join("libexec").join("rust-analyzer-proc-macro-srv");
    if server.is_file() {
        Ok(server)
    } else {
        Err(format!("{} is missing (rustup component add rust-analyzer)", server.display()))
    }
}

impl Server {
    pub fn start(program: &Path) -> Result<Server, String> {
        let mut child = Command::new(program)
            .env(UNSTABLE_VARIABLE.0, UNSTABLE_VARIABLE.1)
            .stdin(Stdio::piped())
            .stdout(Stdio::piped())
            .stderr(Stdio::piped())
            .spawn()
            .map_err(|e| format!("cannot start {}: {e}", program.display()))?;
        let stdin = child.stdin.take();
        let stdout = child.stdout.take().expect("stdout is piped");
        let mut stderr_pipe = child.stderr.take().expect("stderr is piped");
        let (sender, replies) = mpsc::channel();
        thread::spawn(move || {
            for line in BufReader::new(stdout).lines() {
                let Ok(line) = line else { break };
                if sender.send(line).is_err() {
                    break;
                }
            }
        });
        // Drained all along, so that a chatty server never blocks on a full pipe.
        let stderr = thread::spawn(move || {
            let mut bytes = Vec::new();
            let _ = stderr_pipe.read_to_end(&mut bytes);
            String::from_utf8_lossy(&bytes).into_owned()
        });
        Ok(Server { child, stdin, replies, stderr: Some(stderr) })
    }

    /// Sends one request and waits for its reply. A server that exits or stays
    /// silent is an error that says how it ended.
    pub fn request(&mut self, request: &Value) -> Result<Value, String> {
        let line = serde_json::to_string(request).map_err(|e| e.to_string())? + "\n";
        let stdin = self.stdin.as_mut().ok_or("the server's input is closed")?;
        if let Err(e) = stdin.write_all(line.as_bytes()).and_then(|()| stdin.flush()) {
            return Err(format!("cannot write to the server ({e}); {}", self.exit_report()));
        }
        match self.replies.recv_timeout(REPLY_TIMEOUT) {
            Ok(reply) => serde_json::from_str(&reply).map_err(|e| format!("reply is not JSON ({e}): {reply}")),
            Err(RecvTimeoutError::Timeout) => Err(format!("no reply within {REPLY_TIMEOUT:?}")),
            Err(RecvTimeoutError::Disconnected) => Err(format!("the server closed its output; {}", self.exit_report())),
        }
    }

    /// Whether the process is still running.
    pub fn alive(&mut self) -> bool {
        matches!(self.child.try_wait(), Ok(None))
    }

    fn exit_report(&mut self) -> String {
        let deadline = Instant::now() + Duration::from_secs(5);
        let status = loop {
            match self.child.try_wait() {
                Ok(Some(status)) => break format!("it exited with {status}"),
                Ok(None) if Instant::now() < deadline => thread::sleep(Duration::from_millis(20)),
                _ => break "it is still running".to_string(),
            }
        };
        let stderr = match self.child.try_wait() {
            Ok(Some(_)) => self.stderr.take().and_then(|h| h.join().ok()).unwrap_or_default(),
            _ => String::new(),
        };
        format!("{status}; its standard error:\n{stderr}")
    }
}

impl Drop for Server {
    /// Closing its input ends the server; one that does not end soon is killed.
    fn drop(&mut self) {
        drop(self.stdin.take());
        let deadline = Instant::now() + Duration::from_secs(5);
        while matches!(self.child.try_wait(), Ok(None)) && Instant::now() < deadline {
            thread::sleep(Duration::from_millis(20));
        }
        if matches!(self.child.try_wait(), Ok(None)) {
            let _ = self.child.kill();
        }
        let _ = self.child.wait();
    }
}
