// Functions whose expansion under rustc is compared with `vexil-expand --spans`.
use vexil_span_dump::dump_spans;

#[vexil_attributes::instrument(level = "debug", skip(out), fields(greeting.len = out.len()), ret, err)]
#[dump_spans]
pub fn greet(name: &str, times: u32, out: &mut String) -> Result<usize, String> {
    for _ in 0..times {
        out.push_str(name);
    }
    Ok(out.len())
}

#[vexil_attributes::instrument(name = "fetching", fields(id = %id), skip_all)]
#[dump_spans]
pub async fn fetch(id: u64, tries: (u8, u8)) -> Option<Vec<u64>> {
    let _ = tries;
    Some(vec![id])
}

#[vexil_attributes::instrument(unknown_thing = 1)]
#[dump_spans]
pub fn warned<'a, T: Clone + 'a>(x: &'a T) -> impl Clone + 'a {
    x.clone()
}
