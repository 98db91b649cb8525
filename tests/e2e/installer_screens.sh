#!/bin/sh
# Pages through all eight screens of the sample office in a real terminal,
# types into fields on screens 1, 6 and 7, saves, and compares the key file
# with the expected bytes.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_sample_office
expected=$e2e_scratch/expected

e2e_start "$office" "'$binary' /DEM DM"

# A field's first key is read only once the field waits for it, so each
# move to another field is followed by a wait for the cursor to arrive there.
e2e_wait_for "Screen #1 of 8"
e2e_wait_for_cursor 4 21
e2e_keys F2
e2e_type "Hartley Pell LLP"
e2e_wait_for "Hartley Pell LLP......"
for screen in 2 3 4 5 6; do
  e2e_keys PageDown
  e2e_wait_for "Screen #$screen of 8"
done

e2e_wait_for_cursor 5 62
e2e_type "n"  # a Y/N field ends by itself
e2e_wait_for_cursor 7 48
for row in 11 12 13 14 15; do
  e2e_keys Down
  e2e_wait_for_cursor $row 34
done
e2e_keys Down
e2e_wait_for_cursor 16 39
e2e_keys F2
e2e_type "Meetings"
e2e_wait_for "Descriptor for Time 1:Meetings......"

e2e_keys PageDown
e2e_wait_for "Screen #7 of 8"
e2e_wait_for "Meetings"
e2e_wait_for_cursor 7 24
e2e_keys F2
e2e_type "150.00"
e2e_keys Enter
e2e_wait_for_cursor 7 35

e2e_keys PageDown
e2e_wait_for "Screen #8 of 8"
e2e_leave_installer y n

awk 'BEGIN { RS = "\r\n"; ORS = "\r\n" }
     NR == 1 { $0 = "Hartley Pell LLP" }
     NR == 78 { $0 = "n" }
     NR == 85 { $0 = "Meetings" }
     NR == 90 { $0 = "150.00" }
     { print }' "$source_dir/demo/keys/key.DM" >"$expected"
cmp "$expected" "$office/keys/key.DM" || e2e_fail "the key file differs from the expected bytes"
echo "ok"
