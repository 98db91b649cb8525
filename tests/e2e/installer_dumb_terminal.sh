#!/bin/sh
# A terminal that cannot place the cursor is refused with a clear message,
# status 1, and the terminal left as it was.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_sample_office

e2e_start "$office" "TERM=dumb '$binary' /DEM DM"
e2e_wait_for 'vekinstl: the terminal type "dumb" cannot place the cursor'
e2e_wait_for "[exit 1]"
echo "ok"
