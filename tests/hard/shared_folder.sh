#!/bin/sh
# A shared folder: one folder served by a loopback sshd and mounted twice with
# sshfs, as two workstations mount a file server's share. Two save drivers,
# one on each mount, save the same key file and the same user file at the
# same time, the changed-on-disk question answered no: no file is ever torn
# or empty, every save is reported with its true result, and no save
# overwrites another's unasked (the versions form one chain).
. "$(dirname "$0")/lib.sh" "$@"
. "$source/tests/e2e/share_lib.sh"

if ! share_start "$scratch/share"; then
  skip "shared folder" "$share_reason"
  exit 0
fi
on_exit share_stop
sessions=$(full_or_short 100 5)
served=$scratch/share/served
new_office "$served"

for program in installer user; do
  if [ "$program" = installer ]; then
    file=keys/key.DM line=1 label="shared folder, key file"
  else
    file=col-parm.DEM line=9 label="shared folder, user file"
  fi
  first=$(sed -n "${line}p" "$served/$file" | tr -d '\r')
  "$driver" "$program" --folder "$scratch/share/one" --tag A --repeat "$sessions" --answer n \
    >"$scratch/a" &
  first_driver=$!
  "$driver" "$program" --folder "$scratch/share/two" --tag B --repeat "$sessions" --answer n \
    >"$scratch/b"
  # Only the driver: sshd and sshfs run in the background too.
  wait "$first_driver"
  final=$(sed -n "${line}p" "$served/$file" | tr -d '\r')
  set -- $(check_chain "$first" "$final" "$scratch/a" "$scratch/b")
  figure "$label, two mounts at the same time: torn or empty files" "$1" "$2"
  figure "$label, two mounts at the same time: saves reported with the wrong result" "$1" "$3"
  figure "$label, two mounts at the same time: overwrites unasked" "$1" "$4"
  echo "  ($(cat "$scratch/a" "$scratch/b" | grep -c ' asked=yes ') of these saves found the file changed and asked)"
  left=$(ls -A "$served" "$served/keys" | grep -cE '^\..*\.(new|lock)$')
  figure "$label, two mounts at the same time: names left behind" 1 "$([ "$left" = 0 ] && echo 0 || echo 1)"
done
