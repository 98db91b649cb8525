#!/bin/sh
# A terminal smaller than 80x25 gets a note instead of a cut screen; once it
# is large enough, the screen is drawn and the program goes on. Keys typed
# while the note is shown are dropped with a bell, never acted on unseen.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_sample_office

e2e_start_sized 70 20 "$office" "'$binary' /DEM DM"
e2e_wait_for "at least 80 columns and 25 rows"
$e2e_tmux resize-window -t 0 -x 80 -y 25
e2e_wait_for "Screen #1 of 8"
e2e_wait_for "Harwood & Pell Solicitors"
e2e_keys Escape
e2e_wait_for "Save Ammendments of Key File Y/N"
e2e_stop

# The terminal's own size wins over LINES and COLUMNS in the environment.
e2e_start "$office" "COLUMNS=10 LINES=10 '$binary' /DEM DM"
e2e_wait_for "Harwood & Pell Solicitors"
e2e_stop
e2e_start_sized 40 12 "$office" "COLUMNS=80 LINES=25 '$binary' /DEM DM"
e2e_wait_for "(now 40x12)"
e2e_stop

# Q would type into the first field, Esc leave the screens and y save the key
# file, all behind the note. Each key is sent once the one before it has rung.
e2e_start "$office" "'$binary' /DEM DM"
e2e_wait_for "Screen #1 of 8"
e2e_wait_for_cursor 4 21
e2e_count_bells
$e2e_tmux resize-window -t 0 -x 60 -y 20
e2e_wait_for "at least 80 columns"
e2e_type "Q"
e2e_wait_for_bells 1
e2e_keys Escape
e2e_wait_for_bells 2
e2e_type "y"
e2e_wait_for_bells 3
$e2e_tmux resize-window -t 0 -x 80 -y 25
e2e_wait_for "User  Name         :Harwood & Pell Solicitors"
e2e_wait_for_cursor 4 21
e2e_leave_installer n n
cmp "$source_dir/demo/keys/key.DM" "$office/keys/key.DM" ||
  e2e_fail "the key file changed behind the size note"
echo "ok"
