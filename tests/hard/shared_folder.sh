#!/bin/sh
# A shared folder: one folder served by a file server of its own on
# 127.0.0.1 and mounted twice, as two workstations mount a file server's
# share: an sshd through sshfs, and a Samba smbd through smbnetfs. Two save
# drivers, one on each mount, save the same key file and the same user file
# at the same time, the changed-on-disk question answered no: no file is ever
# torn or empty, every save is reported with its true result, no save
# overwrites another's unasked (the versions form one chain), and no name is
# left behind. The short run (CI's) makes enough saves to show a rate.
. "$(dirname "$0")/lib.sh" "$@"
. "$source/tests/e2e/share_lib.sh"

sessions=$(full_or_short 100 30)
on_exit share_stop

for kind in sshfs smb; do
  if ! share_start "$scratch/$kind" "$kind"; then
    skip "shared folder ($kind)" "$share_reason"
    continue
  fi
  new_office "$share_served"
  for program in installer user; do
    if [ "$program" = installer ]; then
      file=keys/key.DM line=1 label="shared folder ($kind), key file"
    else
      file=col-parm.DEM line=9 label="shared folder ($kind), user file"
    fi
    first=$(sed -n "${line}p" "$share_served/$file" | tr -d '\r')
    "$driver" "$program" --folder "$share_one" --tag A --repeat "$sessions" --answer n \
      >"$scratch/a" &
    first_driver=$!
    "$driver" "$program" --folder "$share_two" --tag B --repeat "$sessions" --answer n \
      >"$scratch/b"
    # Only the driver: the server and its clients run in the background too.
    wait "$first_driver"
    final=$(sed -n "${line}p" "$share_served/$file" | tr -d '\r')
    set -- $(check_chain "$first" "$final" "$scratch/a" "$scratch/b")
    figure "$label, two mounts at the same time: torn or empty files" "$1" "$2"
    figure "$label, two mounts at the same time: saves reported with the wrong result" "$1" "$3"
    figure "$label, two mounts at the same time: overwrites unasked" "$1" "$4"
    echo "  ($(cat "$scratch/a" "$scratch/b" | grep -c ' asked=yes ') of these saves found the file changed and asked)"
    left=$(ls -A "$share_served" "$share_served/keys" | grep -cE '^\..*\.(new|lock)$')
    figure "$label, two mounts at the same time: names left behind" 1 "$([ "$left" = 0 ] && echo 0 || echo 1)"
  done
  share_stop
done
