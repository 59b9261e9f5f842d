fn f<'a, 'b: 'a, T, const N: usize, F>(t: &'a T, g: F) -> impl Iterator<Item = [T; N]> + use<'a, T> + 'a
where
    T: for<'c> Fn(&'c u8) -> u8 + ?Sized,
    F: FnOnce() -> Option<<T as Tr>::Out>,
    [(); N]: Sized,
{ todo!() }
