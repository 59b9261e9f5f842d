//! The spans entered on each thread, innermost last, each with the key of its collector.
//!
//! The first entries live in a thread-local without a destructor, which is reached with one
//! load and never needs registering or checking; deeper nesting spills into a vector.

use std::cell::{Cell, RefCell};

use crate::span::Id;

// Entries kept inline; deeper ones go to `SPILLED`.
const INLINE: usize = 32;

struct Inline {
    len: Cell<usize>,
    // `(id, key)`; an id is never zero, so `(0, 0)` is an unused slot.
    entries: [Cell<(u64, u64)>; INLINE],
}

thread_local! {
    static INLINE_STACK: Inline = const {
        Inline { len: Cell::new(0), entries: [const { Cell::new((0, 0)) }; INLINE] }
    };
    static SPILLED: RefCell<Vec<(u64, u64)>> = const { RefCell::new(Vec::new()) };
}

fn get(stack: &Inline, at: usize) -> (u64, u64) {
    match stack.entries.get(at) {
        Some(entry) => entry.get(),
        None => SPILLED.try_with(|spilled| spilled.borrow().get(at - INLINE).copied()).ok().flatten().unwrap_or((0, 0)),
    }
}

fn set(stack: &Inline, at: usize, entry: (u64, u64)) {
    match stack.entries.get(at) {
        Some(slot) => slot.set(entry),
        None => {
            let _ = SPILLED.try_with(|spilled| {
                if let Some(slot) = spilled.borrow_mut().get_mut(at - INLINE) {
                    *slot = entry;
                }
            });
        }
    }
}

// Shortens the stack to `len` entries.
fn truncate(stack: &Inline, len: usize) {
    if stack.len.get() > INLINE {
        let _ = SPILLED.try_with(|spilled| spilled.borrow_mut().truncate(len.saturating_sub(INLINE)));
    }
    stack.len.set(len);
}

/// Notes that the span `id` of the collector `key` is entered.
#[inline]
pub(crate) fn push(id: Id, key: u64) {
    let entry = (id.into_u64(), key);
    let pushed = INLINE_STACK.with(|stack| {
        let len = stack.len.get();
        let slot = stack.entries.get(len);
        if let Some(slot) = slot {
            slot.set(entry);
            stack.len.set(len + 1);
        }
        slot.is_some()
    });
    if !pushed {
        push_slow(entry);
    }
}

#[cold]
#[inline(never)]
fn push_slow(entry: (u64, u64)) {
    // Once the thread is being torn down the entry is not kept.
    if SPILLED.try_with(|spilled| spilled.borrow_mut().push(entry)).is_ok() {
        INLINE_STACK.with(|stack| stack.len.set(stack.len.get() + 1));
    }
}

/// Notes that the span is left: its innermost entry goes, wherever it is (guards usually drop
/// in order, but need not).
#[inline]
pub(crate) fn pop(id: Id, key: u64) {
    let entry = (id.into_u64(), key);
    let popped = INLINE_STACK.with(|stack| {
        let len = stack.len.get();
        let top = len.checked_sub(1).and_then(|top| stack.entries.get(top));
        let on_top = top.is_some_and(|top| top.get() == entry);
        if on_top {
            stack.len.set(len - 1);
        }
        on_top
    });
    if !popped {
        pop_slow(entry);
    }
}

#[cold]
#[inline(never)]
fn pop_slow(entry: (u64, u64)) {
    INLINE_STACK.with(|stack| {
        let len = stack.len.get();
        let Some(at) = (0..len).rev().find(|&at| get(stack, at) == entry) else { return };
        for from in at + 1..len {
            set(stack, from - 1, get(stack, from));
        }
        truncate(stack, len - 1);
    });
}

/// The innermost span entered for the collector `key`.
#[inline]
pub(crate) fn innermost(key: u64) -> Option<Id> {
    let found = INLINE_STACK.with(|stack| {
        let len = stack.len.get();
        if len > INLINE {
            return innermost_slow(stack, len, key);
        }
        stack.entries[..len].iter().rev().map(Cell::get).find(|(_, other)| *other == key)
    });
    found.and_then(|(id, _)| Id::from_u64(id))
}

#[cold]
#[inline(never)]
fn innermost_slow(stack: &Inline, len: usize, key: u64) -> Option<(u64, u64)> {
    (0..len).rev().map(|at| get(stack, at)).find(|(_, other)| *other == key)
}

/// Takes every entry of the span off the stack and tells how many there were.
#[inline]
pub(crate) fn remove_all(id: Id, key: u64) -> usize {
    let entry = (id.into_u64(), key);
    let absent = INLINE_STACK.with(|stack| {
        let len = stack.len.get();
        len <= INLINE && !stack.entries[..len].iter().any(|other| other.get() == entry)
    });
    if absent {
        0
    } else {
        remove_all_slow(entry)
    }
}

#[cold]
#[inline(never)]
fn remove_all_slow(entry: (u64, u64)) -> usize {
    INLINE_STACK.with(|stack| {
        let len = stack.len.get();
        let mut kept = 0;
        for at in 0..len {
            let other = get(stack, at);
            if other != entry {
                set(stack, kept, other);
                kept += 1;
            }
        }
        truncate(stack, kept);
        len - kept
    })
}
