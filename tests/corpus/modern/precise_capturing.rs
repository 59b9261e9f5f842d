// `use<..>` precise capturing bounds on `impl Trait`.

pub fn iter<'a, T: Clone>(items: &'a [T], _scratch: &mut Vec<T>) -> impl Iterator<Item = T> + use<'a, T> {
    items.iter().cloned()
}

pub fn nothing_captured(_x: &u8) -> impl Sized + use<> {}

pub fn only_type<'a, T>(x: &'a T) -> impl Copy + use<T> where T: Copy {
    *x
}

pub trait Source {
    fn values(&self) -> impl Iterator<Item = u8> + use<Self>;
}

impl Source for Vec<u8> {
    fn values(&self) -> impl Iterator<Item = u8> + use<> {
        self.clone().into_iter()
    }
}
