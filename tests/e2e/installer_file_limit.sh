#!/bin/sh
# A save that runs into the file-size limit (ulimit -f) is told to the
# operator like any failed save, and the program goes on with the old file
# kept; the limit's signal must not end it with the terminal raw.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_sample_office
cp "$office/keys/key.DM" "$e2e_scratch/before"

# 512-byte blocks in a POSIX shell: less than the 283 lines of a saved file.
e2e_start "$office" "ulimit -f 1 && '$binary' /DEM DM"

e2e_wait_for "Screen #1 of 8"
e2e_keys Escape
e2e_wait_for "Save Ammendments of Key File Y/N"
e2e_type "y"
e2e_wait_for "The Key File Could Not Be Written... Please Hit Any Key"
e2e_type " "
e2e_wait_for "Print Instalation Details Y/N"
e2e_type "n"
e2e_wait_for "Exit Instalation of Application Y/N"
e2e_type "y"
e2e_wait_for "[exit 0]"

cmp -s "$e2e_scratch/before" "$office/keys/key.DM" || e2e_fail "the key file changed"
leftovers=$(find "$office/keys" -name '.*.new')
[ -z "$leftovers" ] || e2e_fail "temporary files left: $leftovers"
echo "ok"
