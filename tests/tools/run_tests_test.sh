#!/bin/sh
# make test's summary of one build (tools/run_tests.pl) on a folder of three
# tests run by the real ctest: a passing one whose name is too long for an
# 80-column line, a failing one with output, a skipped one. Every line fits
# 80 columns, the failure's output is shown, the closing line counts each
# kind under the build's word, and the exit status is ctest's.
#   run_tests_test.sh SOURCE-FOLDER CTEST
set -eu
source_dir=$1
ctest_program=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  [ ! -f "$scratch/out" ] || sed 's/^/| /' "$scratch/out" >&2
  exit 1
}

long_name=a_passing_test_whose_name_is_longer_than_an_eighty_column_terminal_shows_on_one_line
write_tests() {  # folder, whether the failing test is there
  mkdir -p "$1"
  {
    echo "add_test($long_name /bin/true)"
    echo "add_test(skipped /bin/sh -c \"exit 77\")"
    echo "set_tests_properties(skipped PROPERTIES SKIP_RETURN_CODE 77)"
    [ "$2" = no ] || echo "add_test(failing /bin/sh -c \"echo what the failing test said; exit 3\")"
  } >"$1/CTestTestfile.cmake"
}

summary() {  # folder
  PATH=$(dirname "$ctest_program"):$PATH perl "$source_dir/tools/run_tests.pl" "$1" plain \
    "The plain build" 2 >"$scratch/out" 2>&1
}

write_tests "$scratch/failing" yes
status=0
summary "$scratch/failing" || status=$?
[ "$status" -ne 0 ] || fail "a failing test's run exits 0"
long=$(awk 'length > 80' "$scratch/out")
[ -z "$long" ] || fail "lines over 80 columns: $long"
grep -qx "== The plain build: $scratch/failing/, 2 at a time ==" "$scratch/out" ||
  fail "no heading naming the build"
grep -qx "what the failing test said" "$scratch/out" || fail "the failing test's output is not shown"
grep -q "^ *[0-9]*/3 Passed .*  a_passing_test_whose_name_is_longer_than_an_.*\.\.\.$" \
  "$scratch/out" || fail "the long name is not cut to the line"
[ "$(tail -n 1 "$scratch/out")" = "plain: 1 passed, 1 failed, 1 skipped" ] ||
  fail "the closing line does not count the run"

write_tests "$scratch/passing" no
summary "$scratch/passing" || fail "a run without failures exits $?"
[ "$(tail -n 1 "$scratch/out")" = "plain: 1 passed, 0 failed, 1 skipped" ] ||
  fail "the closing line does not count the run"
echo "ok"
