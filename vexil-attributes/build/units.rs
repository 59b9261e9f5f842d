//! Where the build script cuts the engine's list of sources into unity units.

/// The `count + 1` boundaries of `count` runs of consecutive items whose costs are
/// `costs`: 0, the cuts, and the number of items. Each cut falls on the boundary
/// nearest an equal share of the total cost, after the previous cut and leaving at
/// least one item for each later run. `count` must be between 1 and the number of
/// items.
pub fn cuts(costs: &[u64], count: usize) -> Vec<usize> {
    let len = costs.len();
    let mut prefix = Vec::with_capacity(len + 1);
    let mut total = 0u64;
    prefix.push(total);
    for cost in costs {
        total += cost;
        prefix.push(total);
    }
    let mut cuts = Vec::with_capacity(count + 1);
    cuts.push(0);
    for run in 1..count {
        let share = total * run as u64 / count as u64;
        let previous = cuts[run - 1];
        // The first boundary at or past the share, or the one before it if nearer.
        let mut cut = previous + 1;
        while cut < len && prefix[cut] < share {
            cut += 1;
        }
        if cut > previous + 1 && share - prefix[cut - 1] < prefix[cut] - share {
            cut -= 1;
        }
        cuts.push(cut.min(len - (count - run)));
    }
    cuts.push(len);
    cuts
}

#[cfg(test)]
mod tests {
    use super::cuts;

    #[test]
    fn cuts_fall_nearest_equal_shares() {
        let cases: &[(&[u64], usize, &[usize])] = &[
            (&[5, 5, 5, 5], 1, &[0, 4]),
            (&[5, 5, 5, 5], 2, &[0, 2, 4]),
            (&[5, 5, 5, 5], 4, &[0, 1, 2, 3, 4]),
            // One heavy item: the cut stays on its nearer side.
            (&[1, 1, 10, 1], 2, &[0, 2, 4]),
            (&[1, 10, 1, 1], 2, &[0, 2, 4]),
            // Ties keep the later boundary.
            (&[2, 2, 2], 2, &[0, 2, 3]),
            // A heavy head still leaves one item for each later run.
            (&[100, 1, 1], 3, &[0, 1, 2, 3]),
            (&[1, 1, 100], 3, &[0, 1, 2, 3]),
            // Shares, not counts: the cheap items go together.
            (&[1, 1, 1, 1, 1, 1, 6], 2, &[0, 6, 7]),
        ];
        for &(costs, count, expected) in cases {
            assert_eq!(cuts(costs, count), expected, "costs {costs:?}, {count} runs");
        }
    }
}
