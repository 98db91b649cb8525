#!/bin/sh
# Runs every check in this folder and totals their figures.
#
#   run.sh [--short|--full] BIN_DIR
#
# A check is any executable file here but this one. It is run as
# "check --short" or "check --full" with HARD_BIN (the folder of the built
# programs and the save driver) and HARD_SOURCE (the source tree) in its
# environment, and prints one line per figure:
#   what: tried N, failed M                  held when M is 0
#   what: tried N, failed M (informational)  printed, never held or failed
#   SKIP: what: reason                       cannot run on this machine
# Its other lines are shown as they are. A check that ends with a non-zero
# status without having printed a failed figure counts as one failed figure.
set -u

mode=--short
case "${1:-}" in
  --short | --full) mode=$1; shift ;;
esac
if [ $# -ne 1 ]; then
  echo "usage: $0 [--short|--full] BIN_DIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
HARD_BIN=$(cd "$1" && pwd)
HARD_SOURCE=$(cd "$here/../.." && pwd)
export HARD_BIN HARD_SOURCE

passed=0
failed=0
skipped=0
for check in "$here"/*; do
  [ -f "$check" ] && [ -x "$check" ] && [ "$check" != "$here/run.sh" ] || continue
  output=$("$check" "$mode" 2>&1)
  status=$?
  printf '%s\n' "$output"
  counts=$(printf '%s\n' "$output" | awk '
    /^SKIP: / { skipped++; next }
    / \(informational\)$/ { next }
    /: tried [0-9]+, failed [0-9]+$/ { if ($NF == 0) held++; else lost++ }
    END { printf "%d %d %d\n", held, lost, skipped }')
  set -- $counts
  passed=$((passed + $1))
  failed=$((failed + $2))
  skipped=$((skipped + $3))
  if [ "$status" -ne 0 ] && [ "$2" -eq 0 ]; then
    echo "$(basename "$check"): ended with status $status: tried 1, failed 1"
    failed=$((failed + 1))
  fi
done
[ "$skipped" -gt 0 ] && echo "($skipped skipped)"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
