/// Greets someone by name, and says how long the greeting is.
#[instrument(level = "debug", skip(out), fields(greeting.len), ret)]
pub fn greet(name: &str, times: u32, out: &mut String) -> usize {
    for _ in 0..times {
        out.push_str("Hello, ");
        out.push_str(name);
        out.push_str("!\n");
    }
    out.len()
}
