#!/bin/sh
# A terminal smaller than 80x25 gets a note instead of a cut screen; once it
# is large enough, the screen is drawn and the program goes on.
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
echo "ok"
