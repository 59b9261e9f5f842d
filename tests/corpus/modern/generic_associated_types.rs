// Generic associated types, their where clauses and bounds.
use std::fmt::Debug;

pub trait LendingIterator {
    type Item<'a>
    where
        Self: 'a;

    fn next<'a>(&'a mut self) -> Option<Self::Item<'a>>;
}

pub trait Container {
    type Elem<T: Debug>: Debug
    where
        T: Clone;
    type Ptr<'a, T: 'a + ?Sized>: std::ops::Deref<Target = T> + 'a;
}

pub struct Windows<T> {
    data: Vec<T>,
    pos: usize,
}

impl<T> LendingIterator for Windows<T> {
    type Item<'a> = &'a mut [T] where T: 'a;

    fn next<'a>(&'a mut self) -> Option<Self::Item<'a>> {
        let start = self.pos;
        self.pos += 1;
        self.data.get_mut(start..start + 2)
    }
}

pub fn count<I>(mut it: I) -> usize
where
    I: LendingIterator,
    for<'a> I::Item<'a>: Debug,
{
    let mut n = 0;
    while let Some(item) = it.next() {
        let _ = format!("{item:?}");
        n += 1;
    }
    n
}

pub fn bounded<I: Iterator<Item: Debug + Clone>>(it: I) -> Vec<String> {
    it.map(|x| format!("{:?}", x.clone())).collect()
}
