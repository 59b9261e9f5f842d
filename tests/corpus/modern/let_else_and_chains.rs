// let-else and let chains (edition 2024).

pub enum Shape {
    Circle { radius: f64 },
    Square(f64),
    Empty,
}

pub fn radius(shape: &Shape) -> f64 {
    let Shape::Circle { radius } = shape else {
        return 0.0;
    };
    *radius
}

pub fn first_even(values: &[i32]) -> Option<i32> {
    let [first, ..] = values else { return None };
    let Some(half) = first.checked_div(2) else { panic!("unreachable") };
    if half * 2 == *first { Some(*first) } else { None }
}

pub fn describe(shape: Option<&Shape>, limit: f64) -> &'static str {
    if let Some(Shape::Circle { radius }) = shape
        && *radius > limit
        && let r = radius.floor()
        && r > 1.0
    {
        "large circle"
    } else if let Some(Shape::Square(side)) = shape && *side > limit {
        "large square"
    } else if let Some(Shape::Empty) | None = shape {
        "nothing"
    } else {
        "small"
    }
}

pub fn drain(mut items: Vec<u8>) -> usize {
    let mut n = 0;
    while let Some(x) = items.pop()
        && x != 0
    {
        n += usize::from(x);
    }
    n
}
