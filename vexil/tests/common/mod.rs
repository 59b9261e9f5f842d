//! Helpers shared by the framework's tests: a recording run and a small executor.
#![allow(dead_code)]

use std::future::Future;
use std::io::{self, Write};
use std::pin::{pin, Pin};
use std::sync::{Arc, Mutex};
use std::task::{Context, Poll, Wake, Waker};
use std::thread::{self, Thread};

use vexil::recording::{Recorder, Recording};

/// Runs `body` with a fresh recorder installed on this thread and gives what it recorded.
pub fn record(body: impl FnOnce()) -> Recording {
    let recorder = Recorder::new();
    vexil::collector::with_default(recorder.clone(), body);
    recorder.recording()
}

struct ThreadWaker(Thread);

impl Wake for ThreadWaker {
    fn wake(self: Arc<Self>) {
        self.0.unpark();
    }
}

/// Polls `future` on this thread until it is ready, parking between polls.
pub fn block_on<F: Future>(future: F) -> F::Output {
    let mut future = pin!(future);
    let waker = Waker::from(Arc::new(ThreadWaker(thread::current())));
    let mut cx = Context::from_waker(&waker);
    loop {
        if let Poll::Ready(output) = future.as_mut().poll(&mut cx) {
            return output;
        }
        thread::park();
    }
}

/// Polls `futures` in turn, one poll each per round, until all are ready; gives their outputs
/// in order. Shows that a future's span is left between its polls.
pub fn round_robin<T>(futures: Vec<Pin<Box<dyn Future<Output = T>>>>) -> Vec<T> {
    let waker = Waker::from(Arc::new(ThreadWaker(thread::current())));
    let mut cx = Context::from_waker(&waker);
    let mut slots: Vec<_> = futures.into_iter().map(|future| (Some(future), None)).collect();
    while slots.iter().any(|(future, _)| future.is_some()) {
        for (slot, output) in &mut slots {
            if let Some(future) = slot {
                if let Poll::Ready(value) = future.as_mut().poll(&mut cx) {
                    *output = Some(value);
                    *slot = None;
                }
            }
        }
    }
    slots.into_iter().filter_map(|(_, output)| output).collect()
}

/// Pending once (waking itself at once), then ready: one `.await` point.
pub async fn yield_now() {
    let mut yielded = false;
    std::future::poll_fn(move |cx| {
        if yielded {
            Poll::Ready(())
        } else {
            yielded = true;
            cx.waker().wake_by_ref();
            Poll::Pending
        }
    })
    .await;
}

/// An in-memory writer for collectors that print, shared by its clones.
#[derive(Clone, Default)]
pub struct Buffer(Arc<Mutex<Vec<u8>>>);

impl Write for Buffer {
    fn write(&mut self, bytes: &[u8]) -> io::Result<usize> {
        self.0.lock().map_err(|_| io::Error::other("poisoned"))?.extend_from_slice(bytes);
        Ok(bytes.len())
    }

    fn flush(&mut self) -> io::Result<()> {
        Ok(())
    }
}

impl Buffer {
    /// Everything written so far.
    pub fn bytes(&self) -> Vec<u8> {
        self.0.lock().expect("buffer").clone()
    }

    /// Everything written so far, as text.
    pub fn text(&self) -> String {
        String::from_utf8(self.bytes()).expect("utf-8 output")
    }
}
