#!/bin/sh
# An office of several operators, each an account of its own (numeric ids
# through setpriv: no account need exist). In a folder shared by their group
# (setgid), under the default umask, each creates and saves the other's key
# file and user file: what is created is the group's, every save atomic (a
# new inode, the group and mode kept). A file another operator keeps closed
# is told as such, with its reason, by both programs and by --check: never
# taken for a missing one, so no new-user or create question comes.
# setpriv changes ids only as root: exits 77 (skipped) otherwise.
# The first argument is vekinstl; vekuser stands beside it.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

installer=$binary
user_setup=$(dirname "$binary")/vekuser
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null 2>&1; then
  echo "SKIP: several operators need root and setpriv to take their ids"
  exit 77
fi

# The scratch folder is root's alone; the operators must reach the office in it.
chmod 0755 "$e2e_scratch"
first=4201 second=4202 office_group=4300
as() {  # uid, command line: runs it as that operator in a group of its own
  echo "setpriv --reuid=$1 --regid=$1 --clear-groups $2"
}
as_member() {  # uid, command line: the same, a member of the office's group too
  echo "umask 022 && setpriv --reuid=$1 --regid=$1 --groups=$office_group $2"
}
state() {  # path: owner, group, mode and inode
  stat -c '%u %g %a %i' "$1"
}

# The group-shared office: the sample's key file and user setup, nothing else.
e2e_empty_office
shared=$office
cp -r "$source_dir/demo/keys" "$source_dir/demo/col-parm.DEM" "$shared/"
chgrp -R "$office_group" "$shared"
chmod 2775 "$shared" "$shared/keys"
chmod 0664 "$shared/keys/key.DM" "$shared/col-parm.DEM"

# The first operator creates a key file, the second saves it: the group's, atomic.
e2e_start "$shared" "$(as_member $first "'$installer'") /DEM ZZ"
e2e_wait_for "OR C To Create"
e2e_type "c"
e2e_wait_for "Screen #1 of 8"
e2e_leave_installer y n
e2e_stop
read -r owner group mode inode <<EOF_STATE
$(state "$shared/keys/key.ZZ")
EOF_STATE
[ "$owner $group $mode" = "$first $office_group 664" ] ||
  e2e_fail "a new key file is $owner $group $mode, not the group's to read and write"
e2e_start "$shared" "$(as_member $second "'$installer'") /DEM ZZ"
e2e_wait_for "Screen #1 of 8"
e2e_type "Second"
e2e_leave_installer y n
e2e_stop
set -- $(state "$shared/keys/key.ZZ")
[ "$2 $3" = "$office_group 664" ] && [ "$1" = "$second" ] && [ "$4" != "$inode" ] ||
  e2e_fail "another operator's save is $*: not atomic with the group and mode kept"
head -c 8 "$shared/keys/key.ZZ" | grep -q "^Second" || e2e_fail "the second save is not in the key file"

# The second creates a user from the sample user's values (and colours), the
# first saves it: the group's, closed to others.
e2e_start "$shared" "$(as_member $second "'$user_setup'") /x y"
e2e_wait_for "User Initials :"
e2e_wait_for_cursor 3 20
e2e_type "DEM"
e2e_wait_for_cursor 3 48
e2e_keys Up
e2e_wait_for_cursor 3 20
e2e_type "NEW"
e2e_wait_for "Is This A New User?   Y/N"
e2e_type "y"
e2e_wait_for_cursor 3 48
e2e_leave_user_setup y n
e2e_stop
set -- $(state "$shared/col-parm.NEW")
[ "$1 $2 $3" = "$second $office_group 660" ] ||
  e2e_fail "a new user file is $1 $2 $3, not the group's and closed to others"
inode=$4
e2e_start "$shared" "$(as_member $first "'$user_setup'") /x y"
e2e_wait_for "User Initials :"
e2e_wait_for_cursor 3 20
e2e_type "NEW"
e2e_wait_for_cursor 3 48
e2e_type "Anne"
e2e_leave_user_setup y n
e2e_stop
set -- $(state "$shared/col-parm.NEW")
[ "$1 $2 $3" = "$first $office_group 660" ] && [ "$4" != "$inode" ] ||
  e2e_fail "another operator's save of a user file is $*: not atomic with the group and mode kept"
sed -n 9p "$shared/col-parm.NEW" | grep -q "^Anne" || e2e_fail "the first operator's save is not in the user file"

e2e_sample_office
chmod 0777 "$office" "$office/keys"
cp "$office/col-parm.DEM" "$office/col-parm.PRV"
cp "$office/keys/key.DM" "$office/keys/key.KP"
chown "$first" "$office/col-parm.PRV" "$office/keys/key.KP"
chmod 0600 "$office/col-parm.PRV" "$office/keys/key.KP"
before=$(cat "$office/col-parm.PRV" "$office/keys/key.KP" | cksum)

# The installer: a user file and a key file the first operator keeps closed.
e2e_start "$office" "$(as $second "'$installer'") /PRV DM"
e2e_wait_for "Bad Parameters File......Please Hit Any Key"
e2e_wait_for "col-parm.PRV: permission denied for uid $second"
e2e_keys Escape
e2e_wait_for "Please Enter Your User Code"
e2e_keys Escape
e2e_wait_for "[exit 0]"
e2e_stop

e2e_start "$office" "$(as $second "'$installer'") /DEM KP"
e2e_wait_for "Bad Application Key File... Please Hit Any Key"
e2e_wait_for "keys/key.KP: permission denied for uid $second"
e2e_screen | grep -qF "OR C To Create" && e2e_fail "a closed key file was offered for creation"
e2e_keys Escape
e2e_wait_for "Enter  Application     Code"
e2e_keys Escape
e2e_wait_for "[exit 0]"
e2e_stop

# The user setup: no new user, the reason below the message, the initials kept.
e2e_start "$office" "$(as $second "'$user_setup'") /x y"
e2e_wait_for "User Initials :"
e2e_wait_for_cursor 3 20
e2e_type "PRV"
e2e_wait_for "The User File Could Not Be Read... Please Hit Any Key"
e2e_wait_for "col-parm.PRV: permission denied for uid $second"
e2e_screen | grep -qF "Is This A New User?" && e2e_fail "a closed user file was taken for a new user"
e2e_keys Escape
e2e_wait_for "User Initials :PRV"
e2e_leave_user_setup n n
e2e_stop

# --check says why, for scripts.
status=0
(cd "$office" && eval "$(as $second "'$user_setup'")" --check PRV) >"$e2e_scratch/out" \
  2>"$e2e_scratch/err" || status=$?
[ $status -eq 2 ] || e2e_fail "vekuser --check PRV: status $status, expected 2"
grep -qx "vekuser: col-parm.PRV: cannot be read: permission denied for uid $second" \
  "$e2e_scratch/err" || e2e_fail "vekuser --check PRV: $(cat "$e2e_scratch/err")"

[ "$(cat "$office/col-parm.PRV" "$office/keys/key.KP" | cksum)" = "$before" ] ||
  e2e_fail "a closed file changed"
echo "several operators: closed files told with their reasons"
