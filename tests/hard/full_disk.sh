#!/bin/sh
# A real full disk: the office on a small tmpfs filled to its last bytes, and
# on one with no inodes left. A save there fails, is told, leaves the old file
# and keeps the edits. The tmpfs is mounted in a mount namespace of its own
# (as root, or as the root of a user namespace), which takes it away at exit.
if [ -z "${HARD_IN_NAMESPACE:-}" ]; then
  if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
    exec env HARD_IN_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
  elif unshare --user --map-root-user --mount true 2>/dev/null; then
    exec env HARD_IN_NAMESPACE=1 unshare --user --map-root-user --mount "$0" "$@"
  fi
  echo "SKIP: full disk: no mount namespace can be made here"
  exit 0
fi
. "$(dirname "$0")/lib.sh" "$@"

on_exit 'umount "$scratch/disk" 2>/dev/null'
tried=0 reported_done=0 changed=0 not_told=0 lost_edits=0

# fill_up HOW: leaves no space (bytes) or no inodes (inodes) on the tmpfs.
fill_up() {
  if [ "$1" = bytes ]; then
    dd if=/dev/zero of="$disk/filler" bs=4096 2>/dev/null
    dd if=/dev/zero of="$disk/filler-bytes" bs=1 2>/dev/null
  else
    number=0
    while true 2>/dev/null >"$disk/inode-$number"; do number=$((number + 1)); done
  fi
}

for how in bytes inodes; do
  for program in installer user; do
    disk=$scratch/disk
    mkdir -p "$disk"
    if ! mount -t tmpfs -o size=256k,nr_inodes=64 tmpfs "$disk" 2>/dev/null; then
      skip "full disk" "tmpfs cannot be mounted here"
      exit 0
    fi
    new_office "$disk/office"
    file=keys/key.DM
    [ "$program" = user ] && file=col-parm.DEM
    cp "$disk/office/$file" "$scratch/old"
    fill_up "$how"
    output=$("$driver" "$program" --folder "$disk/office")
    status=$?
    tried=$((tried + 1))
    label="$program, no $how left"
    [ "$status" -eq 0 ] && reported_done=$((reported_done + 1)) && echo "  reported done: $label"
    cmp -s "$disk/office/$file" "$scratch/old" || { changed=$((changed + 1)); echo "  changed: $label"; }
    case "$output" in *told=yes*) ;; *) not_told=$((not_told + 1)); echo "  not told: $label" ;; esac
    case "$output" in *kept=yes*) ;; *) lost_edits=$((lost_edits + 1)); echo "  edits lost: $label" ;; esac
    [ -n "$(find "$disk/office" -name '.*.new')" ] && echo "  temporary file left: $label"
    umount "$disk"
  done
done

figure "full disk: saves reported done while they failed" "$tried" "$reported_done"
figure "full disk: old files changed by a failed save" "$tried" "$changed"
figure "full disk: failed saves the operator was not told of" "$tried" "$not_told"
figure "full disk: edits lost from the form" "$tried" "$lost_edits"
