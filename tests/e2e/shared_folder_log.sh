#!/bin/sh
# The office log on a shared office folder: one folder served by a loopback
# sshd and mounted twice with sshfs, as two workstations mount a file
# server's share. On each workstation at the same time, scripted operators
# save a key file and a user file of their own over and over, and the real
# programs restore earlier versions of two others: saves of different files
# take no turns, so only the log's appending keeps their records apart.
# Every save and restore leaves exactly one whole record in the one log: none
# lost, none torn or run into another. The installer's restores change
# nearly every line of their key file, so each record goes on in several
# lines, each of them whole too. Exits 77 (skipped) where FUSE or sshd cannot
# start. The first argument is vekinstl; vekuser and save_driver stand beside
# it.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/share_lib.sh"

bin=$(dirname "$binary")
share=$e2e_scratch/share
trap 'share_stop; rm -rf "$e2e_scratch"' EXIT

if ! share_start "$share"; then
  echo "SKIP: $share_reason"
  exit 77
fi
served=$share_served
cp -r "$source_dir/demo/." "$served/"
log=$served/vek-saves.log
out=$e2e_scratch/out
mkdir -p "$out"
rounds=50
for copy in ON TW RO; do cp "$served/keys/key.DM" "$served/keys/key.$copy"; done
for copy in ONE TWO RUS; do cp "$served/col-parm.DEM" "$served/col-parm.$copy"; done

# A first save of each file to restore keeps its version 1. The key file's
# versions 1 and 2 differ on every line but the first, which the scripted
# operator edits, each line some 80 bytes.
lengthen() {  # word
  awk -v word="$1" 'NR == 1 { print; next }
    { sub(/\r$/, ""); printf "%s %s %d %060d\r\n", $0, word, NR, 0 }' \
    "$served/keys/key.DM" >"$served/keys/key.RO"
}
lengthen first
(cd "$share_one" && "$bin/save_driver" installer --code RO --tag S >"$out/first-key" &&
  "$bin/save_driver" user --code RUS --tag S >"$out/first-user") ||
  e2e_fail "the first saves failed: $(cat "$out"/first-*)"
lengthen second
(cd "$share_one" && "$bin/save_driver" installer --code RO --tag T >"$out/first-key-second") ||
  e2e_fail "the second save failed: $(cat "$out"/first-key-second)"

pids=""
run_on() {  # workstation, output name, command...
  if [ "$1" = two ]; then mount=$share_two; else mount=$share_one; fi
  name=$2
  shift 2
  (cd "$mount" && "$@" >"$out/$name") &
  pids="$pids $!"
}
run_on one key-one "$bin/save_driver" installer --code ON --repeat $rounds --tag K1
run_on one user-one "$bin/save_driver" user --code ONE --repeat $rounds --tag U1
run_on two key-two "$bin/save_driver" installer --code TW --repeat $rounds --tag K2
run_on two user-two "$bin/save_driver" user --code TWO --repeat $rounds --tag U2
run_on one restores-one sh -c "for n in 1 2 1 2 1; do '$binary' --restore RO \$n || exit 1; done"
run_on two restores-two sh -c "for _ in 1 2 3 4 5; do '$bin/vekuser' --restore RUS 1 || exit 1; done"
for pid in $pids; do
  wait "$pid" || e2e_fail "a save or a restore on the share failed: $(cat "$out"/*)"
done

# Every line is one whole record.
record='^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2} (vekinstl|vekuser) (saved|created|restored|continued|failed|overwrite-yes|overwrite-no) "(keys/key\.[A-Z]+|col-parm\.[A-Z]+)" by "[^"]*" on "[^"]*"( |;|$)'
torn=$(grep -cvE "$record" "$log" || true)
[ "$torn" = 0 ] || e2e_fail "$torn lines of the log are no whole record: $(grep -vE "$record" "$log" | head -3)"

# Each save's record is there once, naming what it wrote, and each restore
# has its own.
saved=0
for file in "$out"/key-* "$out"/user-* "$out"/first-*; do
  while IFS= read -r line; do
    case "$line" in result=saved*) ;; *) e2e_fail "a save did not land: $line" ;; esac
    saved=$((saved + 1))
    wrote=${line#* wrote=}
    wrote=${wrote%% shape=*}
    found=$(grep -cF -- "-> \"$wrote\"" "$log" || true)
    [ "$found" = 1 ] || e2e_fail "the save of '$wrote' is in the log $found times, not once"
  done <"$file"
done
expected=$((saved + 10))
lines=$(grep -vc ' continued ' "$log")
[ "$lines" = "$expected" ] ||
  e2e_fail "the log holds $lines records, not $expected ($saved saves, 10 restores)"
# Each restore of the key file tells every line it changed, in order, over
# several lines of the log: the saves of one file take turns, so its record's
# lines follow one another, other files' records maybe between them.
restores=$(awk '
  function done() { if (event == "restored") { count++; if (last != 283 || lines < 2) wrong++ } }
  $4 == "\"keys/key.RO\"" {
    if ($3 != "continued") { done(); event = $3; last = 0; lines = 0 }
    lines++
    rest = $0
    while (match(rest, /; line [0-9]+ /)) {
      line = substr(rest, RSTART + 7, RLENGTH - 8) + 0
      if (line <= last) wrong++
      last = line
      rest = substr(rest, RSTART + RLENGTH)
    }
  }
  END { done(); printf "%d restores, %d wrong", count, wrong }' "$log")
[ "$restores" = "5 restores, 0 wrong" ] ||
  e2e_fail "the key file's restores, each in several lines up to line 283: $restores"
[ "$(grep -c ' saved ' "$log")" = "$saved" ] || e2e_fail "the log's saves are not $saved"
[ "$(grep -c ' restored ' "$log")" = 10 ] || e2e_fail "the log's restores are not 10"

# Both workstations read the same log.
cmp -s "$share_one/vek-saves.log" "$share_two/vek-saves.log" || e2e_fail "the two mounts read different logs"
echo "ok: $lines records from two workstations"
