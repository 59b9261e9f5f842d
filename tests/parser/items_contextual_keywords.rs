// `union`, `auto`, `safe`, `default` and `macro_rules` are keywords only in their place.
union!(x);
fn union(union: u8) {}
fn safe(safe: u8) {}
fn default() {}
default fn f() {}
default!();
default::m!();
macro_rules!(x);
auto!{}
