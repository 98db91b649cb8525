#!/bin/sh
# A terminal that cannot place the cursor is refused with a clear message,
# status 1, and the terminal left as it was.
binary=$1
source_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

office=$(mktemp -d)
cp -r "$source_dir/demo/." "$office"

e2e_start "$office" "TERM=dumb '$binary' /DEM DM"
trap 'e2e_stop; rm -rf "$office"' EXIT
e2e_wait_for 'vekinstl: the terminal type "dumb" cannot place the cursor'
e2e_wait_for "[exit 1]"
echo "ok"
