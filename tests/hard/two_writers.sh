#!/bin/sh
# Two writers: two processes save the same key file, and the same user file,
# taking turns and at the same time. No reader ever finds a torn or empty
# file; every save is reported with its true result; and, with the question
# about a file changed since it was read answered no, no save overwrites
# another's unasked: the versions form one chain, each save based on the one
# before it, ending at the file as it is left.
. "$(dirname "$0")/lib.sh" "$@"

sessions=$(full_or_short 1000 40)

# The field of a driver's line: read=, wrote= or line= (texts may hold blanks).
# The part before a slash names a version: a writer's tag and session number.
check_turns() {
  awk '
    { total++ }
    / shape=bad / { torn++ }
    {
      wrote = $0; sub(/.* wrote=/, "", wrote); sub(/ shape=.*/, "", wrote)
      line = $0; sub(/.* line=/, "", line)
      if ($0 !~ /^result=saved / || $0 ~ / asked=yes / || line != wrote) wrong++
    }
    END { printf "%d %d %d\n", total, torn, wrong }' "$@"
}

field_line() {
  if [ "$1" = installer ]; then sed -n 1p "$2" | tr -d '\r'; else sed -n 9p "$2"; fi
}

for program in installer user; do
  file=keys/key.DM
  [ "$program" = user ] && file=col-parm.DEM
  label="two writers, $(if [ "$program" = installer ]; then echo key; else echo user; fi) file"

  office=$scratch/turns-$program
  new_office "$office"
  "$driver" "$program" --folder "$office" --tag A --repeat "$sessions" --turn "$scratch/turn" \
    >"$scratch/a" &
  "$driver" "$program" --folder "$office" --tag B --repeat "$sessions" --turn "$scratch/turn" \
    >"$scratch/b"
  wait
  set -- $(check_turns "$scratch/a" "$scratch/b")
  figure "$label, taking turns: torn or empty files" "$1" "$2"
  figure "$label, taking turns: saves reported with the wrong result" "$1" "$3"

  office=$scratch/together-$program
  new_office "$office"
  first=$(field_line "$program" "$office/$file")
  "$driver" "$program" --folder "$office" --tag A --repeat "$sessions" --answer n >"$scratch/a" &
  "$driver" "$program" --folder "$office" --tag B --repeat "$sessions" --answer n >"$scratch/b"
  wait
  final=$(field_line "$program" "$office/$file")
  set -- $(check_chain "$first" "$final" "$scratch/a" "$scratch/b")
  asked=$(cat "$scratch/a" "$scratch/b" | grep -c ' asked=yes ')
  figure "$label, at the same time: torn or empty files" "$1" "$2"
  figure "$label, at the same time: saves reported with the wrong result" "$1" "$3"
  figure "$label, at the same time: overwrites unasked" "$1" "$4"
  echo "  ($asked of these saves found the file changed and asked)"
done
