#!/usr/bin/env bash
# The command-line tool end to end: the expansion it prints, the spans it lists, its
# errors and exit statuses, and that two runs print the same bytes.
#   vexil_expand_test.sh PATH/TO/vexil-expand SOURCE_DIR
set -u
tool=$1
root=$2
example="$root/examples/expand/hello.rs"
failures=0
passed=0

check() {  # check NAME CONDITION-EXIT-STATUS
    if [ "$2" -eq 0 ]; then passed=$((passed + 1)); else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
contains() { grep -qF -- "$2" <<<"$1"; }

out=$("$tool" --plain "$example"); status=$?
check "expands the example" $status
contains "$out" 'pub fn greet' && ! contains "$out" '#[instrument'; check "the attribute is taken off, the function kept" $?
contains "$out" 'fields' ; [ $? -ne 0 ]; check "no argument text leaks into the output" $?
contains "$out" 'greeting.len = ::vexil::field::Empty'; check "custom fields are recorded" $?

again=$("$tool" --plain "$example")
[ "$out" = "$again" ]; check "two runs print the same bytes" $?

out=$(printf 'fn f() -> u8 { 1 }\n' | "$tool" --plain --args 'ret' -); status=$?
check "reads standard input" $status
contains "$out" 'return = ?x'; check "--args supplies the arguments" $?

spans=$("$tool" --spans "$example")
grep -qE '^__vexil_attr_fake_return  3:59$' <<<"$spans"; check "the fake return points at the return type" $?
grep -qE '^__vexil_attr_span  call-site$' <<<"$spans"; check "generated tokens are at the call site" $?
grep -qE '^greet  3:8$' <<<"$spans"; check "the name keeps its own position" $?

err=$(printf 'fn f( {\n' | "$tool" - 2>&1); status=$?
[ $status -eq 1 ]; check "a lexer error exits with 1" $?
contains "$err" '<stdin>:1:7: unclosed delimiter'; check "a lexer error names FILE:LINE:COL" $?

"$tool" --no-such-flag >/dev/null 2>&1; [ $? -eq 2 ]; check "a bad command line exits with 2" $?
"$tool" --help >/dev/null; check "--help" $?

echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
