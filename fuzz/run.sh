#!/bin/sh
# Runs every fuzz target for a given number of seconds, starting from its
# seed corpus in fuzz/corpus; what it finds is worked on in a copy under the
# build folder, so the seeds in the tree stay small. Prints one line per
# target and fails when any target found a fault.
#   fuzz/run.sh BUILD_FOLDER SECONDS
set -u
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
failed=0
for seeds in "$here"/corpus/*/; do
  target=$(basename "$seeds")
  work=$build/fuzz-work/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  if "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      "$work/corpus" "$seeds" >"$work/log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    echo "fuzz $target: tried ${runs:-0}, failed 0"
  else
    failed=1
    echo "fuzz $target: failed, see $work/log and $work/artifacts" >&2
    tail -n 30 "$work/log" >&2
  fi
done
exit $failed
