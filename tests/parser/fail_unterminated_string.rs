const S: &str = "open;
