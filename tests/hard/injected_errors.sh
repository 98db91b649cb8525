#!/bin/sh
# Injected errors: each open, write, ftruncate, fsync, close, rename and
# folder fsync of a save fails in turn with each error a disk or a server
# gives, through the file layer's seam and through strace. A save is never
# reported done when it failed; a failed atomic save leaves the old file as it
# was; the operator is told of every failure; the edits stay in the form.
. "$(dirname "$0")/lib.sh" "$@"

errors=$(full_or_short "ENOSPC EIO EDQUOT EROFS EACCES EFBIG" "ENOSPC EIO EACCES")

tried=0 reported_done=0 changed=0 failures=0 not_told=0 lost_edits=0

# judge CALL STATUS OUTPUT FILE IN_PLACE: tallies one injected run. A failed
# fsync means the bytes may not be on the disk, so the save must not be done.
judge() {
  call_name=$1 status=$2 output=$3 saved_file=$4 written_in_place=$5
  tried=$((tried + 1))
  broken=no
  if ! cmp -s "$saved_file" "$scratch/new"; then broken=yes; fi
  case "$call_name" in fsync*) broken=yes ;; esac
  if [ "$status" -eq 0 ] && [ "$broken" = yes ]; then
    reported_done=$((reported_done + 1))
    echo "  reported done, but failed: $run_label"
  fi
  if [ "$broken" = yes ]; then
    failures=$((failures + 1))
    case "$output" in
      *told=yes*) ;;
      *) not_told=$((not_told + 1)); echo "  not told: $run_label" ;;
    esac
  fi
  if [ "$status" -ne 0 ] && [ "$written_in_place" = no ] && ! cmp -s "$saved_file" "$scratch/old"; then
    changed=$((changed + 1))
    echo "  old file changed by a failed save: $run_label"
  fi
  case "$output" in
    *kept=yes*) ;;
    *) lost_edits=$((lost_edits + 1)); echo "  edits lost: $run_label" ;;
  esac
}

# prepare PROGRAM FILE IN_PLACE: the office in $base, the old and new bytes.
prepare() {
  base=$scratch/base
  rm -rf "$base"
  new_office "$base"
  [ "$3" = yes ] && ln "$base/$2" "$base/other-name"
  cp "$base/$2" "$scratch/old"
  run=$scratch/run
  rm -rf "$run" && cp -a "$base" "$run"
  "$driver" "$1" --folder "$run" >/dev/null
  cp "$run/$2" "$scratch/new"
}

# Through the seam: the Nth call of each kind, for every N the save makes.
seam_run() {
  program=$1 file=$2 in_place=$3
  prepare "$program" "$file" "$in_place"
  for call in open write ftruncate fsync close rename fsync_folder; do
    for error in $errors; do
      number=1
      while :; do
        rm -rf "$run" && cp -a "$base" "$run"
        output=$("$driver" "$program" --folder "$run" --fail "$call:$error:$number")
        status=$?
        case "$output" in *injected=no*) break ;; esac
        run_label="$program $file, seam $call #$number $error"
        judge "$call" "$status" "$output" "$run/$file" "$in_place"
        number=$((number + 1))
      done
    done
  done
}

# Through strace: every call of those kinds that a traced save made.
strace_run() {
  program=$1 file=$2 in_place=$3
  prepare "$program" "$file" "$in_place"
  rm -rf "$run" && cp -a "$base" "$run"
  trace_save "$scratch/trace" "$program" --folder "$run"
  save_calls "$scratch/trace" | grep -E '^(openat|write|ftruncate|fsync|close|rename) ' >"$scratch/calls"
  while read -r name number; do
    for error in $errors; do
      rm -rf "$run" && cp -a "$base" "$run"
      output=$(strace -qq -o /dev/null -e trace="$name" \
        -e inject="$name:error=$error:when=$number" "$driver" "$program" --folder "$run")
      status=$?
      run_label="$program $file, strace $name #$number $error"
      judge "$name" "$status" "$output" "$run/$file" "$in_place"
    done
  done <"$scratch/calls"
}

seam_run installer keys/key.DM no
seam_run user col-parm.DEM no
seam_run installer keys/key.DM yes
seam_figures="$tried $reported_done $changed $failures $not_told $lost_edits"
if command -v strace >/dev/null 2>&1; then
  tried=0 reported_done=0 changed=0 failures=0 not_told=0 lost_edits=0
  strace_run installer keys/key.DM no
  strace_run user col-parm.DEM no
  strace_run installer keys/key.DM yes
  strace_figures="$tried $reported_done $changed $failures $not_told $lost_edits"
fi

# show LABEL TRIED REPORTED_DONE CHANGED FAILURES NOT_TOLD LOST_EDITS
show() {
  figure "injected errors, $1: saves reported done while they failed" "$2" "$3"
  figure "injected errors, $1: old files changed by a failed atomic save" "$2" "$4"
  figure "injected errors, $1: failed saves the operator was not told of" "$5" "$6"
  figure "injected errors, $1: edits lost from the form" "$2" "$7"
}
show "file layer's seam" $seam_figures
if [ -n "${strace_figures:-}" ]; then
  show strace $strace_figures
else
  skip "injected errors, strace" "strace is not installed"
fi
