#!/bin/sh
# The option forms of both programs run without a terminal: --check reads the
# sample office and writes nothing, --report writes the printer's bytes to
# standard output and no file, --help and --version (-h, -V) print and leave,
# output that cannot be written fails, and the interactive command line keeps
# its usage line.
set -u
installer=$1
source_dir=$2
user_setup=$(dirname "$installer")/vekuser
scratch=$(mktemp -d)
users=$scratch.users
trap 'rm -rf "$scratch" "$users"' EXIT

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

# The report as the golden reports hold it: the header's date and time masked.
masked_report() {
  sed '2s/^\([A-Za-z ]* Details on \).\{24\}$/\1Www Mmm dd hh:mm:ss yyyy/' "$1"
}
# The header's date and time is the local time of the run (TZ nine hours east).
expect_run_time() {
  stamp=$(sed -n 2p "$1" | sed 's/^[A-Za-z ]* Details on //')
  seconds=$(TZ=XYZ-9 date -d "$stamp" +%s) || fail "$2: no date and time in the header: $stamp"
  [ "$seconds" -ge "$3" ] && [ "$seconds" -le "$4" ] ||
    fail "$2: the header says $stamp, not the time of the run"
}
# The printer is standard output alone: a file named as the printer stays unwritten.
export VEK_PRINTER="$scratch/printer.prn"
start=$(date +%s)
TZ=XYZ-9 "$installer" --report DM </dev/null >out 2>err
status=$?
end=$(date +%s)
[ $status -eq 0 ] || fail "vekinstl --report DM: status $status, errors: $(cat err)"
[ ! -s err ] || fail "vekinstl --report DM: unexpected errors: $(cat err)"
masked_report out | cmp -s - "$source_dir/tests/golden/installer_report.prn" ||
  fail "vekinstl --report DM differs from tests/golden/installer_report.prn"
expect_run_time out "vekinstl --report DM" "$start" "$end"

# The golden user report is of the sample user with a password of seven
# characters, in an office of its own.
mkdir "$users"
sed '43s/.*/Secret7/' col-parm.DEM >"$users/col-parm.DEM"
start=$(date +%s)
(cd "$users" && TZ=XYZ-9 "$user_setup" --report dem) </dev/null >out 2>err
status=$?
end=$(date +%s)
[ $status -eq 0 ] || fail "vekuser --report dem: status $status, errors: $(cat err)"
masked_report out | cmp -s - "$source_dir/tests/golden/user_setup_report.prn" ||
  fail "vekuser --report dem differs from tests/golden/user_setup_report.prn"
! grep -q Secret7 out || fail "vekuser --report shows the password"
expect_run_time out "vekuser --report dem" "$start" "$end"

"$installer" --report ZZZ </dev/null >out 2>err
status=$?
[ $status -eq 2 ] || fail "vekinstl --report ZZZ: status $status, expected 2"
[ ! -s out ] || fail "vekinstl --report ZZZ wrote a report"
grep -qx 'vekinstl: keys/key.ZZZ: cannot be read: no such file' err || fail "vekinstl --report ZZZ: $(cat err)"
[ ! -e "$VEK_PRINTER" ] || fail "--report printed to VEK_PRINTER"
[ "$(snapshot)" = "$before" ] || fail "--report changed the office"
unset VEK_PRINTER

"$installer" --version </dev/null >out 2>err || fail "vekinstl --version failed"
grep -qx 'vekinstl [0-9.]*' out || fail "vekinstl --version: $(cat out)"
"$user_setup" --help </dev/null >out 2>err || fail "vekuser --help failed"
grep -q '^Usage: vekuser /UUU AA$' out || fail "vekuser --help: $(cat out)"
"$user_setup" -V </dev/null >out 2>err || fail "vekuser -V failed"
grep -qx 'vekuser [0-9.]*' out || fail "vekuser -V: $(cat out)"
"$installer" -h </dev/null >out 2>err || fail "vekinstl -h failed"
grep -q '^Usage: vekinstl /UUU AA$' out || fail "vekinstl -h: $(cat out)"

# Standard output that takes nothing: every form that writes to it fails.
for command in "$installer --help" "$installer -V" "$installer --report DM" "$user_setup x"; do
  $command </dev/null >/dev/full 2>err
  status=$?
  [ $status -eq 2 ] || fail "$command >/dev/full: status $status, expected 2"
  grep -q 'cannot write to standard output: No space left on device' err ||
    fail "$command >/dev/full: no message on standard error: $(cat err)"
done

"$user_setup" /ABC </dev/null >out 2>err
[ $? -eq 2 ] || fail "vekuser /ABC: expected the usage line's status 2"
grep -qx 'Format: VEKUSER /UUU  AA' out || fail "vekuser /ABC: no usage line"
echo "ok"
