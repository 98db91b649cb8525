#!/bin/sh
# Without a terminal: the usage line still works, and a real run refuses to
# start with a clear message and status 1.
set -u
binary=$1
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$binary" /ABC </dev/null >"$out" 2>"$err"
status=$?
[ $status -eq 2 ] || fail "usage: status $status, expected 2"
printf '\nFormat: VEKINSTL UUU  AA\n                  Returning   To   System    From  VEKINSTL\n' |
  cmp -s - "$out" || fail "usage: unexpected output: $(cat "$out")"

"$binary" /ABC XY </dev/null >"$out" 2>"$err"
status=$?
[ $status -eq 1 ] || fail "no terminal: status $status, expected 1"
grep -q "must be a terminal" "$err" || fail "no terminal: no message on stderr"
[ ! -s "$out" ] || fail "no terminal: unexpected output on stdout"
echo "ok"
