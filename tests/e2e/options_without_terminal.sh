#!/bin/sh
# The option forms of both programs run without a terminal: --check reads the
# sample office and writes nothing, --help and --version print and leave, and
# the interactive command line keeps its usage line.
set -u
installer=$1
source_dir=$2
user_setup=$(dirname "$installer")/vekuser
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cp -r "$source_dir/demo/." "$scratch"
cd "$scratch" || fail "no scratch folder"
printf '16\r\n' >keys/key.ZZ
: >out
: >err
# Every name with its size and time; out and err are rewritten by each run.
snapshot() {
  find . ! -name out ! -name err -exec ls -ld --time-style=full-iso {} + | sort
}
before=$(snapshot)

"$installer" --check DM </dev/null >out 2>err
status=$?
[ $status -eq 0 ] || fail "vekinstl --check DM: status $status, output: $(cat out err)"
[ ! -s out ] && [ ! -s err ] || fail "vekinstl --check DM: unexpected output: $(cat out err)"

"$user_setup" --check dem </dev/null >out 2>err
status=$?
[ $status -eq 0 ] || fail "vekuser --check dem: status $status, output: $(cat out err)"

"$installer" --check ZZ </dev/null >out 2>err
status=$?
[ $status -eq 1 ] || fail "vekinstl --check ZZ: status $status, expected 1"
grep -qx 'keys/key.ZZ:1: 1 lines; the program writes 283, or 79 for a new key file' out ||
  fail "vekinstl --check ZZ: unexpected output: $(cat out)"
[ "$(snapshot)" = "$before" ] || fail "--check changed the office"

"$user_setup" --check NOBODY </dev/null >out 2>err
status=$?
[ $status -eq 2 ] || fail "vekuser --check NOBODY: status $status, expected 2"
grep -q 'cannot be read' err || fail "vekuser --check NOBODY: no message on stderr"

# A code holding control bytes is told with them escaped, never sent raw.
"$user_setup" --check "$(printf 'x\033[2J')" </dev/null >out 2>err
[ $? -eq 2 ] || fail "vekuser --check with ESC: expected status 2"
grep -qF 'col-parm.x\x1B[2J: cannot be read' err || fail "vekuser --check with ESC: $(cat -v err)"
! grep -q "$(printf '\033')" out err || fail "vekuser --check with ESC wrote an ESC byte"

"$installer" --version </dev/null >out 2>err || fail "vekinstl --version failed"
grep -qx 'vekinstl [0-9.]*' out || fail "vekinstl --version: $(cat out)"
"$user_setup" --help </dev/null >out 2>err || fail "vekuser --help failed"
grep -q '^Usage: vekuser /UUU AA$' out || fail "vekuser --help: $(cat out)"

"$user_setup" /ABC </dev/null >out 2>err
[ $? -eq 2 ] || fail "vekuser /ABC: expected the usage line's status 2"
grep -qx 'Format: VEKUSER /UUU  AA' out || fail "vekuser /ABC: no usage line"
echo "ok"
