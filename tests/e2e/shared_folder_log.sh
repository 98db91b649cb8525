#!/bin/sh
# The office log on a shared office folder: one folder served by a loopback
# sshd and mounted twice with sshfs, as two workstations mount a file
# server's share. On each workstation at the same time, scripted operators
# save a key file and a user file of their own over and over, and the real
# programs restore earlier versions of two others: saves of different files
# take no turns, so only the log's appending keeps their records apart.
# Every save and restore leaves exactly one whole record in the one log: none
# lost, none torn or run into another. Exits 77 (skipped) where FUSE or sshd
# cannot start. The first argument is vekinstl; vekuser and save_driver stand
# beside it.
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

# A first save of each file to restore keeps its version 1.
(cd "$share_one" && "$bin/save_driver" installer --code RO --tag S >"$out/first-key" &&
  "$bin/save_driver" user --code RUS --tag S >"$out/first-user") ||
  e2e_fail "the first saves failed: $(cat "$out"/first-*)"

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
run_on one restores-one sh -c "for _ in 1 2 3 4 5; do '$binary' --restore RO 1 || exit 1; done"
run_on two restores-two sh -c "for _ in 1 2 3 4 5; do '$bin/vekuser' --restore RUS 1 || exit 1; done"
for pid in $pids; do
  wait "$pid" || e2e_fail "a save or a restore on the share failed: $(cat "$out"/*)"
done

# Every line is one whole record.
record='^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}[+-][0-9]{2}:[0-9]{2} (vekinstl|vekuser) (saved|created|restored|failed|overwrite-yes|overwrite-no) "(keys/key\.[A-Z]+|col-parm\.[A-Z]+)" by "[^"]*" on "[^"]*"( |;|$)'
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
lines=$(wc -l <"$log")
[ "$lines" = "$expected" ] ||
  e2e_fail "the log holds $lines records, not $expected ($saved saves, 10 restores)"
[ "$(grep -c ' saved ' "$log")" = "$saved" ] || e2e_fail "the log's saves are not $saved"
[ "$(grep -c ' restored ' "$log")" = 10 ] || e2e_fail "the log's restores are not 10"

# Both workstations read the same log.
cmp -s "$share_one/vek-saves.log" "$share_two/vek-saves.log" || e2e_fail "the two mounts read different logs"
echo "ok: $lines records from two workstations"
