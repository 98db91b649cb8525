#!/bin/sh
# Crash points: a save killed with SIGKILL at each system call it makes leaves
# the old file or the new one, never anything else, with its mode, owner and
# group, and the next save leaves no temporary file behind. A hard-linked file
# is written in place, where a crash can leave it torn: that figure is shown
# for what it is.
. "$(dirname "$0")/lib.sh" "$@"

if ! command -v strace >/dev/null 2>&1; then
  skip "crash points" "strace is not installed"
  exit 0
fi

# Every call in a full run, every third in a short one.
step=$(full_or_short 1 3)

# crash_run LABEL PROGRAM FILE [link] [MARK...]: FILE is the data file's path
# in the office; with link it gets a second name, so the save is in place.
crash_run() {
  label=$1 program=$2 file=$3 link=$4
  shift 4
  tried=0 torn=0 attributes=0 stale=0
  for mark in "$@"; do
    # cp -a keeps the second name a hard link of the file.
    base=$scratch/base
    rm -rf "$base"
    new_office "$base"
    chmod 0640 "$base/$file"
    chgrp staff "$base/$file" 2>/dev/null
    [ "$link" = link ] && ln "$base/$file" "$base/other-name"
    cp "$base/$file" "$scratch/old"
    before=$(file_state "$base/$file")
    run=$scratch/run
    rm -rf "$run" && cp -a "$base" "$run"
    "$driver" "$program" --folder "$run" --mark "$mark" >/dev/null
    cp "$run/$file" "$scratch/new"
    rm -rf "$run" && cp -a "$base" "$run"
    trace_save "$scratch/trace" "$program" --folder "$run" --mark "$mark"
    save_calls "$scratch/trace" | awk -v step="$step" 'NR % step == 1 || step == 1' >"$scratch/calls"
    while read -r name number; do
      rm -rf "$run" && cp -a "$base" "$run"
      strace -qq -o /dev/null -e trace="$name" -e inject="$name:signal=SIGKILL:when=$number" \
        "$driver" "$program" --folder "$run" --mark "$mark" >/dev/null 2>&1
      tried=$((tried + 1))
      if ! cmp -s "$run/$file" "$scratch/old" && ! cmp -s "$run/$file" "$scratch/new"; then
        torn=$((torn + 1))
        echo "  torn after SIGKILL at $name #$number (mark '$mark')"
      fi
      [ "$(file_state "$run/$file")" = "$before" ] || attributes=$((attributes + 1))
      "$driver" "$program" --folder "$run" --mark "next save" >/dev/null
      if [ -n "$(find "$run" -name '.*.new')" ]; then
        stale=$((stale + 1))
        echo "  stale temporary file after SIGKILL at $name #$number"
      fi
    done <"$scratch/calls"
  done
  if [ "$link" = link ]; then
    figure "$label: files neither old nor new" "$tried" "$torn" informational
  else
    figure "$label: files neither old nor new" "$tried" "$torn"
  fi
  figure "$label: mode, owner or group changed" "$tried" "$attributes"
  figure "$label: stale temporary files after the next save" "$tried" "$stale"
}

crash_run "crash points, key file" installer keys/key.DM - "Hard & Fast Solicitors"
crash_run "crash points, user file" user col-parm.DEM - "Hard & Fast Solicitors"
# A shorter value and a longer one: written in place, the file shrinks or grows.
crash_run "crash points, key file written in place" installer keys/key.DM link \
  "H" "Harwood, Pell, Fast & Hard, Solicitors"
