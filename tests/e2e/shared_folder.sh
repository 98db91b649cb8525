#!/bin/sh
# A shared office folder: one folder served by a file server of its own on
# 127.0.0.1 and mounted twice, as two workstations mount a file server's
# share: a loopback sshd with sshfs, or a loopback Samba with smbnetfs. Both
# programs: two operators edit the same file, the first saves, and the second
# is asked before overwriting (no leaves the first one's bytes); no save
# fails and no name is left. Two saves at the same moment, one held in its
# flush under strace: the file is one save's whole bytes and the later one
# asks. Two operators creating the same new user the same way. On Samba, a
# lock that the server holds on the served file for a client (a POSIX record
# lock) makes a save on the server wait and tell, and its release lets the
# save go on. Exits 77 (skipped) where FUSE or the server cannot start.
#
#   shared_folder.sh VEKINSTL SOURCE [sshfs|smb HOLD_RECORD_LOCK]
#
# vekuser stands beside vekinstl.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/share_lib.sh"

installer=$binary
user_setup=$(dirname "$binary")/vekuser
kind=${3:-sshfs}
hold_record_lock=${4:-}
share=$e2e_scratch/share
holder=""
one="" two=""
stop_all() {
  [ -z "$one" ] || tmux_stop_server "$one"
  [ -z "$two" ] || tmux_stop_server "$two"
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  share_stop
}
trap 'stop_all; rm -rf "$e2e_scratch"' EXIT

if ! share_start "$share" "$kind"; then
  echo "SKIP: $share_reason"
  exit 77
fi
served=$share_served
cp -r "$source_dir/demo/." "$served/"
slowed=""
if command -v strace >/dev/null 2>&1 && strace -qq -o /dev/null true 2>/dev/null; then
  # The first flush of the save (its new copy's) held for 2 s; a sanitizer
  # build's leak check cannot run under strace.
  slowed="env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  slowed="$slowed strace -qq -o /dev/null -e inject=fsync:delay_enter=2000000:when=1"
fi

# start WORKSTATION COMMAND: the command in a terminal of its own on that
# mount (or, for server, in the served folder itself); on WORKSTATION then
# makes it the one the e2e_ helpers talk to.
start() {
  server=$(tmux_new_server "$e2e_scratch")
  case $1 in
    one) folder=$share_one ;;
    two) folder=$share_two ;;
    server) folder=$served ;;
  esac
  tmux_start_server "$server" 80 25 "$folder" "$2"
  if [ "$1" = two ]; then two=$server; else one=$server; fi
}
on() { if [ "$1" = two ]; then e2e_tmux=$two; else e2e_tmux=$one; fi; }
stop() {
  on "$1"
  tmux_stop_server "$e2e_tmux"
  if [ "$1" = two ]; then two=""; else one=""; fi
  e2e_tmux=""
}

line_of() { sed -n "$2p" "$1" | tr -d '\r'; }

# An installer on WORKSTATION with line 1 edited to TEXT, at the save question.
installer_at_save_question() {  # workstation, text, [wrapper]
  start "$1" "${3:-} '$installer' /DEM DM"
  on "$1"
  e2e_wait_for "Screen #1 of 8"
  e2e_wait_for_cursor 4 21
  e2e_keys F2
  e2e_type "$2"
  e2e_keys Escape
  e2e_wait_for "Save Ammendments of Key File Y/N"
}

# A user setup on WORKSTATION with CODE chosen (a new user if NEW) and its
# name edited to TEXT, at the save question.
user_at_save_question() {  # workstation, code, text, [wrapper]
  start "$1" "${4:-} '$user_setup' /x y"
  on "$1"
  e2e_wait_for "User Initials :"
  e2e_wait_for_cursor 3 20
  e2e_type "$2"
  if [ "$2" = NEW ]; then
    e2e_wait_for "Is This A New User?   Y/N"
    e2e_type "y"
  fi
  e2e_wait_for_cursor 3 48
  e2e_keys F2
  e2e_type "$3"
  e2e_keys Escape
  e2e_wait_for "Save Ammendments of User File [Y/N]"
}

# A failed save's message waits for a key, so the print question that
# follows shows the save done.
save_and_leave_installer() {
  e2e_type "y"
  e2e_installer_print_and_exit n
}

save_and_leave_user_setup() {
  e2e_type "y"
  leave_user_setup
}

leave_user_setup() {
  e2e_wait_for "Print Setup Details [Y/N]"
  e2e_type "n"
  e2e_wait_for "Exit User SetUp Y/N"
  e2e_type "y"
  e2e_wait_for "[exit 0]"
}

# The second save asks, and no leaves the first one's bytes.
decline_overwrite_of_installer() {
  e2e_type "y"
  e2e_wait_for "Key File Has Changed Since It Was Read - Overwrite Y/N"
  e2e_type "n"
  e2e_installer_print_and_exit n
}

decline_overwrite_of_user_setup() {
  e2e_type "y"
  e2e_wait_for "User File Has Changed Since It Was Read - Overwrite Y/N"
  e2e_type "n"
  leave_user_setup
}

check_line() {  # file, line, expected, what
  [ "$(line_of "$1" "$2")" = "$3" ] || e2e_fail "$4: line $2 of $1 is '$(line_of "$1" "$2")', not '$3'"
}

no_names_left() {
  left=$(ls -A "$served" "$served/keys" | grep -E '^\..*\.(new|lock)$' || true)
  [ -z "$left" ] || e2e_fail "names left in the share: $left"
}

# One after the other.
installer_at_save_question one "Saved On One"
installer_at_save_question two "Saved On Two"
on one
save_and_leave_installer
check_line "$served/keys/key.DM" 1 "Saved On One" "installer, first save"
on two
decline_overwrite_of_installer
check_line "$served/keys/key.DM" 1 "Saved On One" "installer, second save declined"
stop one
stop two

user_at_save_question one DEM "Named On One"
user_at_save_question two DEM "Named On Two"
on one
save_and_leave_user_setup
check_line "$served/col-parm.DEM" 9 "Named On One" "user setup, first save"
on two
decline_overwrite_of_user_setup
check_line "$served/col-parm.DEM" 9 "Named On One" "user setup, second save declined"
stop one
stop two
no_names_left

# A client's lock as Samba holds it on the served file (a POSIX record
# lock): a save on the server waits and tells whose lock it is, and goes on
# once the lock is released, within the save's patience.
if [ "$kind" = smb ]; then
  "$hold_record_lock" "$served/keys/key.DM" >"$e2e_scratch/held" &
  holder=$!
  for _ in $(seq 200); do
    grep -qs held "$e2e_scratch/held" && break
    sleep 0.025
  done
  grep -qs held "$e2e_scratch/held" || e2e_fail "no record lock held on the key file"
  installer_at_save_question server "Saved On The Server"
  e2e_type "y"
  e2e_wait_for "Waiting For Another Save Of The File - Hit Esc To Give Up"
  e2e_wait_for "locked by another program of this machine"
  e2e_wait_for "pid $holder"
  kill "$holder"
  wait "$holder" 2>/dev/null || true
  holder=""
  e2e_installer_print_and_exit n
  check_line "$served/keys/key.DM" 1 "Saved On The Server" "installer on the server, after a client's lock"
  stop server
  no_names_left
fi

if [ -z "$slowed" ]; then
  echo "SKIP: saves at the same moment: strace cannot run here"
  echo "ok"
  exit 0
fi

# At the same moment: the save on two is held in its flush, its lock file
# taken; the save on one starts meanwhile, waits its turn and then asks.
lock_on_share() {  # the data file's lock file as the server sees it
  for _ in $(seq 800); do
    [ -L "$1" ] || [ -e "$1" ] && return 0
    sleep 0.025
  done
  e2e_fail "no lock file at $1"
}

installer_at_save_question two "Held On Two" "$slowed"
installer_at_save_question one "Saved On One Too"
on two
e2e_type "y"
lock_on_share "$served/keys/.key.DM.lock"
on one
decline_overwrite_of_installer
on two
e2e_installer_print_and_exit n
check_line "$served/keys/key.DM" 1 "Held On Two" "installer, saves at the same moment"
[ "$(wc -l <"$served/keys/key.DM")" = 283 ] || e2e_fail "the key file is not one save's 283 lines"
stop one
stop two

user_at_save_question two NEW "New On Two" "$slowed"
user_at_save_question one NEW "New On One"
on two
e2e_type "y"
lock_on_share "$served/.col-parm.NEW.lock"
on one
decline_overwrite_of_user_setup
on two
# The new user's colours are empty, which draws every region blank: the save
# says so and waits for a key.
e2e_wait_for "Text Colour Same As BackGround... Please Hit Any Key"
e2e_type " "
leave_user_setup
check_line "$served/col-parm.NEW" 9 "New On Two" "user setup, the same new user at the same moment"
[ "$(wc -l <"$served/col-parm.NEW")" = 60 ] || e2e_fail "the user file is not one save's 60 lines"
stop one
stop two
no_names_left
echo "ok"
