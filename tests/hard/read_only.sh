#!/bin/sh
# Read-only files: a 0444 key file and user file saved by root and by an
# ordinary user, and one made immutable, keep their bytes, and the operator is
# told. A group-shared file (root:staff 0664 in a 0775 folder) saved by a
# member of staff keeps its owner, group and mode. In a setgid office folder
# (02775 root:staff) another member's 0664 file saved by a member of staff is
# saved atomically: a new inode, the group and the mode kept, the saver its
# owner.
. "$(dirname "$0")/lib.sh" "$@"

chmod 0755 "$scratch"
tried=0 changed=0 not_told=0

# as USER COMMAND...: runs the command as root, or as an ordinary user
# (nobody), or as a member of staff who is not root; self is whoever runs.
as() {
  who=$1
  shift
  case "$who" in
    root | self) "$@" ;;
    nobody) setpriv --reuid=65534 --regid=65534 --clear-groups "$@" ;;
    staff) setpriv --reuid=4242 --regid=4242 --groups="$staff_gid" "$@" ;;
    other_staff) setpriv --reuid=4243 --regid="$staff_gid" --groups="$staff_gid" "$@" ;;
  esac
}

# refused WHO HOW PROGRAM: one save of a file made read-only by HOW.
refused() {
  who=$1 how=$2 program=$3
  office=$scratch/office-$who-$how-$program
  new_office "$office"
  file=keys/key.DM
  [ "$program" = user ] && file=col-parm.DEM
  [ "$who" = nobody ] && chown -R 65534:65534 "$office"
  chmod 0444 "$office/$file"
  [ "$how" = immutable ] && chmod 0644 "$office/$file" && chattr +i "$office/$file"
  # A copy of its own for each case: the copy keeps the 0444 mode, and an
  # ordinary user could not copy the next case's file over it.
  old=$office.before
  cp "$office/$file" "$old"
  output=$(as "$who" "$driver" "$program" --folder "$office")
  tried=$((tried + 1))
  label="$program file, $how, saved by $who"
  cmp -s "$office/$file" "$old" || { changed=$((changed + 1)); echo "  changed: $label"; }
  case "$output" in *told=yes*) ;; *) not_told=$((not_told + 1)); echo "  not told: $label" ;; esac
  [ "$how" = immutable ] && chattr -i "$office/$file"
}

if [ "$(id -u)" -ne 0 ]; then
  skip "read-only files as root, as nobody and immutable" "not root"
  for program in installer user; do refused self mode "$program"; done
else
  for program in installer user; do
    refused root mode "$program"
    refused nobody mode "$program"
  done
  probe=$scratch/probe
  : >"$probe"
  if chattr +i "$probe" 2>/dev/null; then
    chattr -i "$probe"
    for program in installer user; do refused root immutable "$program"; done
  else
    skip "immutable files" "this file system has no immutable attribute"
  fi
fi
if [ "$tried" -gt 0 ]; then
  figure "read-only files: bytes changed" "$tried" "$changed"
  figure "read-only files: saves the operator was not told of" "$tried" "$not_told"
fi

staff_gid=$(getent group staff | cut -d: -f3)
if [ "$(id -u)" -ne 0 ] || [ -z "$staff_gid" ]; then
  skip "group-shared file" "needs root and a staff group"
  exit 0
fi
# staff_office KIND PROGRAM FOLDER_MODE: a root:staff office in $office whose
# folders have that mode, the program's data file in $file, group-writable.
staff_office() {
  office=$scratch/office-$1-$2
  new_office "$office"
  file=keys/key.DM
  [ "$2" = user ] && file=col-parm.DEM
  chown -R 0:"$staff_gid" "$office"
  chmod "$3" "$office" "$office/keys"
  chmod 0664 "$office/$file"
}
shared_tried=0 kept_wrong=0 not_saved=0
for program in installer user; do
  staff_office shared "$program" 0775
  before=$(file_state "$office/$file")
  output=$(as staff "$driver" "$program" --folder "$office")
  shared_tried=$((shared_tried + 1))
  [ "$(file_state "$office/$file")" = "$before" ] || {
    kept_wrong=$((kept_wrong + 1))
    echo "  $program file: $before became $(file_state "$office/$file")"
  }
  case "$output" in *result=saved*) ;; *) not_saved=$((not_saved + 1)); echo "  not saved: $output" ;; esac
done
figure "group-shared file saved by a member of staff: owner, group or mode changed" \
  "$shared_tried" "$kept_wrong"
figure "group-shared file saved by a member of staff: saves that failed" "$shared_tried" "$not_saved"

setgid_tried=0 setgid_wrong=0 setgid_not_saved=0
for program in installer user; do
  staff_office setgid "$program" 02775
  chown 4242:"$staff_gid" "$office/$file"
  inode=$(stat -c %i "$office/$file")
  output=$(as other_staff "$driver" "$program" --folder "$office")
  setgid_tried=$((setgid_tried + 1))
  after="$(stat -c %i "$office/$file") $(file_state "$office/$file")"
  [ "${after%% *}" != "$inode" ] && [ "${after#* }" = "664 4243 $staff_gid" ] || {
    setgid_wrong=$((setgid_wrong + 1))
    echo "  $program file: inode $inode, 664 4242 $staff_gid became inode $after"
  }
  case "$output" in *result=saved*) ;; *) setgid_not_saved=$((setgid_not_saved + 1)); echo "  not saved: $output" ;; esac
done
figure "setgid office folder, another member's file saved by a member of staff: not atomic, or group or mode changed" \
  "$setgid_tried" "$setgid_wrong"
figure "setgid office folder, another member's file saved by a member of staff: saves that failed" \
  "$setgid_tried" "$setgid_not_saved"
