#!/usr/bin/env bash
# The command-line tool end to end: whole files expanded with everything else kept,
# the errors and warnings at FILE:LINE:COLUMN with the exit status, the spans it lists
# against those rustc sees, editions, output that stays linear in deep input, and that
# two runs print the same bytes.
#   vexil_expand_test.sh PATH/TO/vexil-expand SOURCE_DIR
set -u
tool=$1
root=$2
here="$root/tests/tool"
example="$root/examples/expand/hello.rs"
nested="$here/fixtures/nested.rs"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vexil-expand-test-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
passed=0

check() {  # check NAME CONDITION-EXIT-STATUS
    if [ "$2" -eq 0 ]; then passed=$((passed + 1)); else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
contains() { grep -qF -- "$2" <<<"$1"; }

# ---- one function, as before -------------------------------------------------------
out=$("$tool" --plain "$example"); status=$?
check "expands the example" $status
contains "$out" 'pub fn greet' && ! contains "$out" '#[instrument'; check "the attribute is taken off, the function kept" $?
contains "$out" 'fields' ; [ $? -ne 0 ]; check "no argument text leaks into the output" $?
contains "$out" 'greeting.len = ::vexil::field::Empty'; check "custom fields are recorded" $?

again=$("$tool" --plain "$example")
[ "$out" = "$again" ]; check "two runs print the same bytes" $?

out=$(printf 'fn f() -> u8 { 1 }\n' | "$tool" --plain --fn f --args 'ret' -); status=$?
check "reads standard input" $status
contains "$out" 'return = ? *__vexil_x'; check "--fn expands a function without the attribute, --args gives the arguments" $?

# ---- a whole file with instrumented items at every depth --------------------------
whole=$("$tool" --plain "$nested"); status=$?
check "expands a whole file" $status
for name in in_module inner deepest method area local in_closure; do
    contains "$whole" "\"$name\"" || contains "$whole" "\"$name\","; check "the span of \`$name\` is built" $?
done
! grep -qE '^\s*#\[(vexil(_attributes)?::)?instrument' <<<"$(sed '/macro_rules!/,$d' <<<"$whole")"
check "no attribute is left outside the macro" $?
contains "$whole" '() => { #[instrument] fn in_macro() {} };'; check "an attribute inside macro_rules! is not expanded" $?

# Every token outside the instrumented items is printed as it is, where it is: the
# listing of those tokens equals that of the input (the same file with the attribute
# renamed, so that nothing expands, and the name put back in the listing).
in_items() {  # the LINE numbers inside `// expanded:` ... `// end`
    awk '/\/\/ expanded:/ {on = 1} on {print NR} /\/\/ end/ {on = 0}' "$nested"
}
outside_items() {  # stdin: a --spans listing; prints the tokens outside the items
    awk -v lines="$(in_items | tr '\n' ' ')" 'BEGIN {n = split(lines, l, " "); for (k = 1; k <= n; k++) inside[l[k]] = 1}
        { split($NF, at, ":"); if ($NF != "call-site" && !(at[1] in inside)) print }'
}
sed 's/#\[instrument/#[xnstrument/; s/::instrument/::xnstrument/' "$nested" >"$scratch/plain.rs"
expected=$("$tool" --spans "$scratch/plain.rs" 2>"$scratch/discarded-err" | sed 's/^xnstrument  /instrument  /' | outside_items)
actual=$("$tool" --spans "$nested" | outside_items)
[ -n "$expected" ] && [ "$expected" = "$actual" ]; check "everything outside the instrumented items is unchanged" $?

# Each function NAME of FILE comes out in the whole file's listing as `--fn NAME` has it.
each_is_its_fn_expansion() {  # FILE WHAT NAME...
    local file=$1 what=$2 listing part name
    shift 2
    listing=$("$tool" --spans "$file")
    for name in "$@"; do
        part=$("$tool" --spans --fn "$name" "$file")
        [[ "$listing" == *"$part"* ]]; check "$what \`$name\` is its --fn expansion" $?
    done
}

# An outermost function comes out as its own expansion (`--fn`) would.
each_is_its_fn_expansion "$nested" "in the file," in_module method area
inner=$("$tool" --plain --fn in_module "$nested")
contains "$inner" '::vexil::Level::DEBUG, "inner"'; check "the inner function is expanded in the outer one's output" $?

# A method of an instrumented block comes out as the block's expansion has it: under
# the block's arguments, left as written when marked, by its own attribute when it has one.
cat >"$scratch/block.rs" <<'RS'
struct S;
#[instrument(skip(self), level = "debug")]
impl S {
    fn get(&self, key: u32) -> u32 { key }
    #[no_instrument]
    fn len(&self) -> usize { 0 }
    #[instrument(ret)]
    fn own(&self) -> u8 { 1 }
}
RS
each_is_its_fn_expansion "$scratch/block.rs" "of an instrumented block, method" get len own
got=$("$tool" --plain --fn get "$scratch/block.rs")
contains "$got" '::vexil::Level::DEBUG, "get", key = key,'; check "--fn on a method takes the block's arguments" $?
[ "$("$tool" --plain --fn len "$scratch/block.rs")" = 'fn len(&self) -> usize { 0 }' ]; check "--fn on a method marked #[no_instrument] gives it as written" $?

"$tool" --fn no_such_function "$nested" >"$scratch/discarded" 2>"$scratch/err"; status=$?
[ $status -eq 1 ] && grep -qF 'no function named `no_such_function`' "$scratch/err"; check "--fn with an unknown name fails" $?

# ---- errors and warnings ----------------------------------------------------------
"$tool" --plain "$here/fixtures/diagnostics.rs" >"$scratch/out" 2>"$scratch/err"; status=$?
[ $status -eq 1 ]; check "an expansion error exits with 1" $?
[ -s "$scratch/out" ]; check "the expanded file is printed all the same" $?
file="$here/fixtures/diagnostics.rs"
expected_diagnostics="$file:2:5: error: unexpected end of input, unknown verbosity level, expected one of \"trace\", \"debug\", \"info\", \"warn\", or \"error\", or a number 1-5
$file:5:23: error: attempting to skip non-existent parameter
$file:9:14: warning: found unrecognized input, expected one of: \`name\`, string literal, \`target\`, \`parent\`, \`follows_from\`, \`level\`, \`skip\`, \`skip_all\`, \`fields\`, \`err\`, \`ret\`, \`,\`
$file:14:1: error: the \`#[instrument]\` attribute may not be used with \`const fn\`s
$file:18:1: error: expected \`fn\`
$file:21:29: error: unexpected end of input, expected expression"
diff <(echo "$expected_diagnostics") "$scratch/err" >&2; check "errors and warnings at FILE:LINE:COLUMN, in source order, the user's own not among them" $?

out=$(printf 'fn f(x: u8) {}\n' | "$tool" --fn f --args 'skip(y)' - 2>&1 >"$scratch/discarded"); status=$?
[ $status -eq 1 ] && [ "$out" = "<args>:1:6: error: attempting to skip non-existent parameter" ]; check "an error in --args points into the arguments" $?

out=$(printf '#[instrument(ret)]\nfn f() -> u8 { 1 }\n' | "$tool" - 2>&1 >"$scratch/discarded"); status=$?
[ $status -eq 0 ] && [ -z "$out" ]; check "a clean expansion prints nothing on standard error" $?

# Against rustc: every error and warning the tool reports for the end-to-end fixtures
# is one that those fixtures expect from the compiler, at the same place.
for fixture in "$root"/tests/e2e/fixtures/*.rs; do
    "$tool" --plain "$fixture" 2>"$scratch/err" >"$scratch/discarded"
    while IFS= read -r line; do
        expectation=$(sed -E 's/^.*:([0-9]+:[0-9]+): (error|warning): (.*)$/\/\/ expect: \2 \1 \3/' <<<"$line")
        grep -qF -- "$expectation" "$fixture"; check "$(basename "$fixture"): rustc reports \`$line\`" $?
    done <"$scratch/err"
done

err=$(printf 'fn f( {\n' | "$tool" - 2>&1); status=$?
[ $status -eq 1 ]; check "a lexer error exits with 1" $?
contains "$err" '<stdin>:1:7: error: unclosed delimiter'; check "a lexer error names FILE:LINE:COLUMN" $?

# ---- spans as rustc sees them -----------------------------------------------------
# The listings in tests/e2e/spans are what rustc hands to a macro below the attribute
# (the cargo test `spans_under_rustc` checks that side, and rewrites them from rustc
# under VEXIL_UPDATE_GOLDEN=1); the tool must list the same, apart from that macro's own
# attribute. A difference here is the tool's: the listings are never rewritten from it.
functions="$root/tests/e2e/spans/functions.rs"
for name in greet fetch warned; do
    "$tool" --spans --fn "$name" "$functions" 2>"$scratch/discarded-err" >"$scratch/spans"
    head -n 4 "$scratch/spans" | cut -d' ' -f1 | tr -d '\n' | grep -qx '#\[dump_spans\]'; check "\`$name\` keeps the dumping attribute first" $?
    tail -n +5 "$scratch/spans" | diff -u "$root/tests/e2e/spans/$name.spans" - >"$scratch/spans.diff"
    status=$?
    [ $status -eq 0 ] || { echo "the tool's spans of \`$name\` differ from those rustc sees (- rustc, + the tool):"; cat "$scratch/spans.diff"; }
    check "the spans of \`$name\` are those rustc sees" $status
done

spans=$("$tool" --spans "$example")
grep -qE '^__vexil_attr_fake_return  3:59-3:64$' <<<"$spans"; check "the fake return points at the return type's first token" $?
grep -qE '^__vexil_attr_span  call-site$' <<<"$spans"; check "generated tokens are at the call site" $?
grep -qE '^greet  3:8-3:13$' <<<"$spans"; check "the name keeps its own range" $?

# ---- editions ---------------------------------------------------------------------
# EDITION  EXPECTED  SOURCE: `parse --edition EDITION` passes or fails.
while IFS='|' read -r edition expected source; do
    printf '%s\n' "$source" >"$scratch/edition.rs"
    "$tool" parse --edition "$edition" "$scratch/edition.rs" >"$scratch/out" 2>&1; status=$?
    if [ "$expected" = pass ]; then [ $status -eq 0 ]; else [ $status -eq 1 ]; fi
    check "edition $edition $expected: $source" $?
done <<'EOF'
2018|pass|macro_rules! m { ($($t:tt)*) => {} } m! { a#b c"x" 'a#x }
2021|fail|macro_rules! m { ($($t:tt)*) => {} } m! { a#b }
2021|fail|macro_rules! m { ($($t:tt)*) => {} } m! { f"x" }
2021|fail|macro_rules! m { ($($t:tt)*) => {} } m! { f'x' }
2021|pass|fn f() { let s = c"x"; let t = cr#"y"#; }
2015|pass|fn async() {} fn f(dyn: u8, try: u8) -> u8 { let await = dyn; await + try }
2018|fail|fn async() {}
2018|fail|fn f() { let try = 1; }
2018|pass|fn f(x: Box<dyn Send>) -> impl std::future::Future<Output = ()> { async move { let _ = x; } }
2021|pass|fn gen() {}
2024|fail|fn gen() {}
2021|pass|macro_rules! m { ($($t:tt)*) => {} } m! { ## #"x" }
2024|fail|macro_rules! m { ($($t:tt)*) => {} } m! { ## }
2024|fail|macro_rules! m { ($($t:tt)*) => {} } m! { #"x" }
2021|pass|fn f<'a>(x: &'r#a u8) {}
EOF
mkdir -p "$scratch/crate2018/src"
printf '[package]\nname = "old"\nversion = "0.1.0"\nedition = "2018"\n' >"$scratch/crate2018/Cargo.toml"
printf 'macro_rules! q { ($($t:tt)*) => {} }\nq! { #a #b a#b }\n' >"$scratch/crate2018/src/lib.rs"
"$tool" parse "$scratch/crate2018/src/lib.rs" >"$scratch/discarded"; check "the edition comes from the nearest Cargo.toml" $?
"$tool" parse --edition 2021 "$scratch/crate2018/src/lib.rs" >"$scratch/out"
grep -qF 'prefix `a` is unknown' "$scratch/out"; check "--edition overrides the Cargo.toml" $?
sed -i 's/^edition = .*$//' "$scratch/crate2018/Cargo.toml"
printf 'fn async() {}\n' >"$scratch/crate2018/src/lib.rs"
"$tool" parse "$scratch/crate2018/src/lib.rs" >"$scratch/discarded"; check "a package without an edition is 2015" $?

# ---- spacing around keywords and the words that are names in some place -----------
printf 'fn f() { let a = rng.gen(); let b = a.union(c); let s = Self::new(); let d: Box<dyn Send> = x; }\n' >"$scratch/words.rs"
words=$("$tool" --plain "$scratch/words.rs")
for line in 'let a = rng.gen();' 'let b = a.union(c);' 'let s = Self::new();' 'let d: Box<dyn Send> = x;'; do
    grep -qxF "    $line" <<<"$words"; check "printed as written: $line" $?
done

# ---- parse: the report of each failing file, the count, the status; --dump ----------
printf 'fn ok() {}\n' >"$scratch/good.rs"
printf 'fn f(\n    a: u8 b: u8,\n) {}\n' >"$scratch/bad.rs"
"$tool" parse --roundtrip "$scratch/good.rs" "$scratch/bad.rs" >"$scratch/out"; status=$?
[ $status -eq 1 ] && [ "$(cat "$scratch/out")" = "$scratch/bad.rs:2:11: expected \`,\`
1 passed, 1 failed" ]; check "parse reports FILE:LINE:COL: message, then the count, and fails" $?
"$tool" parse --dump "$scratch/good.rs" "$scratch/bad.rs" >"$scratch/out"; status=$?
[ $status -eq 1 ] && head -n 2 "$scratch/out" | grep -qxF "==> $scratch/good.rs <==" &&
    grep -qxF 'error: 2:11: expected `,`' "$scratch/out" && ! grep -q 'passed' "$scratch/out"
check "parse --dump heads each of several trees with its file, a failure with its error" $?
# Deep input is parsed on a deep stack (the main thread's overflowed at a few thousand
# levels under the sanitizers), and its tree prints in a size linear in the depth.
{ printf 'fn f() { '; printf '%*s' 3000 '' | tr ' ' '('; printf 'x'; printf '%*s' 3000 '' | tr ' ' ')'; printf '; }\n'; } >"$scratch/deep_parens.rs"
size=$(timeout 60 "$tool" parse --dump "$scratch/deep_parens.rs" | tee "$scratch/deep_tree" | wc -c)
[ "$(grep -c ParenExpr "$scratch/deep_tree")" -eq 3000 ] && [ "$size" -lt 1000000 ] && grep -q "^ *\[3003\] ParenExpr" "$scratch/deep_tree"
check "parse --dump prints a tree 3000 levels deep, its size linear in the depth" $?
# Past the stack, as past the nesting limit, the file fails with an error, never a crash.
{ printf 'fn f() { '; printf '%*s' 9000 '' | tr ' ' '('; printf 'x'; printf '%*s' 9000 '' | tr ' ' ')'; printf '; }\n'; } >"$scratch/too_deep.rs"
timeout 60 "$tool" parse "$scratch/too_deep.rs" >"$scratch/out" 2>&1; status=$?
[ $status -eq 1 ] && grep -qF 'nested too deeply' "$scratch/out"; check "parse reports input nested too deeply as an error" $?

# ---- size and time linear in the depth --------------------------------------------
depth=20000
{ printf '#[instrument]\nfn f() { '; printf '%*s' $depth '' | tr ' ' '{'; printf '%*s' $depth '' | tr ' ' '}'; printf ' }\n'; } >"$scratch/deep.rs"
size=$(timeout 20 "$tool" --plain "$scratch/deep.rs" | wc -c)
[ "$size" -gt $((2 * depth)) ] && [ "$size" -lt $((100 * 2 * depth)) ]; check "a body $depth blocks deep expands to output linear in its size ($size bytes)" $?
# Parsed whole: up to the nesting limit, and past it a failure, not a crash.
{ printf 'fn f() { '; printf '%*s' 8000 '' | tr ' ' '{'; printf '%*s' 8000 '' | tr ' ' '}'; printf ' }\n'; } >"$scratch/deep-parse.rs"
timeout 20 "$tool" parse --roundtrip --check-tree "$scratch/deep-parse.rs" "$nested" "$example" >"$scratch/out" 2>&1
[ $? -eq 0 ] && grep -qx '3 passed, 0 failed' "$scratch/out"; check "parse --check-tree finds the declared shapes, 8000 blocks deep too" $?
timeout 20 "$tool" parse "$scratch/deep.rs" >"$scratch/out" 2>&1; status=$?
[ $status -eq 1 ] && grep -q 'deep.rs:2:[0-9]*: this code is nested too deeply to be parsed$' "$scratch/out"
check "parse of a file $depth blocks deep fails as nested too deeply (exit status $status)" $?

# ---- the command line -------------------------------------------------------------
"$tool" --no-such-flag >"$scratch/discarded" 2>&1; [ $? -eq 2 ]; check "a bad command line exits with 2" $?
"$tool" --edition 2019 "$example" >"$scratch/discarded" 2>&1; [ $? -eq 2 ]; check "an unknown edition is a bad command line" $?
for command in "" expand parse; do
    # shellcheck disable=SC2086
    "$tool" $command --help >"$scratch/help"; status=$?
    [ $status -eq 0 ] && grep -q '^usage: vexil-expand' "$scratch/help"; check "\`vexil-expand $command --help\`" $?
done
version=$(sed -n 's/^version = "\(.*\)"/\1/p' "$root/tools/vexil-expand/Cargo.toml" | head -n 1)
out=$("$tool" --version); [ $? -eq 0 ] && [ -n "$version" ] && [ "$out" = "vexil-expand $version" ]
check "--version prints the version of the tool's cargo package" $?
# `cargo vexil-expand ARGS...` runs the tool with the subcommand's name first.
plain=$("$tool" --plain "$example")
out=$("$tool" vexil-expand --plain "$example"); status=$?
[ $status -eq 0 ] && [ "$out" = "$plain" ]; check "a first argument \`vexil-expand\` is skipped" $?
"$tool" vexil-expand parse --help >"$scratch/help"; status=$?
[ $status -eq 0 ] && grep -q '^usage: vexil-expand parse' "$scratch/help"; check "a command follows the skipped name" $?
# At a terminal, no FILE prints the usage and exits with 2 instead of waiting for input.
if command -v script >/dev/null; then
    timeout 10 script -qec "$tool" "$scratch/tty" >"$scratch/discarded" 2>&1 </dev/null; status=$?
    [ $status -eq 2 ] && grep -q 'usage: vexil-expand' "$scratch/tty"; check "no FILE at a terminal prints the usage" $?
fi

# ---- plain output and a file without the attribute ---------------------------------
printf 'const X: u8 = 1;\nstatic S: P = P { a: 1 };\nfn a() {}\n#[instrument]\nfn b() {}\n' >"$scratch/items.rs"
out=$("$tool" --plain "$scratch/items.rs" 2>"$scratch/err")
[ "$(grep -c '^fn \|^const \|^static ' <<<"$out")" -eq 4 ]; check "--plain starts every item on a line of its own" $?
printf 'fn a() {} // kept?\nfn b() {}\n' | "$tool" --plain - >"$scratch/out" 2>"$scratch/err"
grep -q 'printed as its tokens, comments left out' "$scratch/err" && [ "$(grep -c '^fn ' "$scratch/out")" -eq 2 ]
check "a file without the attribute is printed as its tokens, and the note says so" $?

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
