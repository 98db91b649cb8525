#!/bin/sh
# A new user created with the user setup in a real terminal: its file holds
# exactly the 60 lines typed, readable by its owner only, and the installer,
# started with that user's code, draws its screens in that user's colours.
# The first argument is vekuser; vekinstl stands beside it.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

installer=$(dirname "$binary")/vekinstl
e2e_empty_office
mkdir "$office/keys"
cp "$source_dir/demo/keys/key.DM" "$office/keys/"

e2e_start "$office" "'$binary' /x y"

# A field's first key is read only once the field waits for it, so each move
# to another field is followed by a wait for the cursor to arrive there.
e2e_wait_for "User Initials :"
e2e_wait_for_cursor 3 20
e2e_type "NEW"  # the third character ends the field by itself
e2e_wait_for "Is This A New User?   Y/N"
e2e_type "y"
e2e_wait_for_cursor 3 48
e2e_type "Pat Green"
e2e_keys Enter
e2e_wait_for_cursor 4 20
e2e_type "pw"
e2e_wait_for "Password      :**......"
e2e_keys Enter
e2e_wait_for_cursor 4 48
for row in 6 7 8 9 10 11 12; do
  for column in 5 42 56 61 68; do
    e2e_keys Down
    e2e_wait_for_cursor $row $column
  done
done

# The twelve colour fields, row by row: BackGround then Text; each number of
# two digits ends its field and moves to the next.
colours="01 11 04 15 00 00 00 00 01 14 02 14"
e2e_keys Down  # past the legend's heading
row=15
column=56
for colour in $colours; do
  e2e_wait_for_cursor $row $column
  e2e_type "$colour"
  if [ $column = 56 ]; then column=65; else column=56 row=$((row + 1)); fi
done
e2e_wait_for "Word Processor Type:"
# Y/N Message and Gen Message are black on black: the save goes on and says so.
e2e_keys Escape
e2e_wait_for "Save Ammendments of User File [Y/N]"
e2e_type "y"
e2e_wait_for "Text Colour Same As BackGround... Please Hit Any Key"
e2e_wait_for "drawn blank: Y/N Message, Gen Message"
e2e_type " "
e2e_user_setup_print_and_exit n
e2e_screen | grep -qF "                  Returning   To   System    From  VEKUSER" ||
  e2e_fail "no farewell line"

file=$office/col-parm.NEW
expected=$e2e_scratch/expected
for line in $(seq 60); do
  case $line in
    1) echo "NEW" ;;
    2) echo "01" ;;  # General BackGround
    3) echo "11" ;;  # General Text
    4) echo "15" ;;  # TopLine Text
    5) echo "04" ;;  # TopLine BackGround
    6 | 7 | 8 | 38) echo "00" ;;
    9) echo "Pat Green" ;;
    39) echo "14" ;;  # Bounce Bar Text
    40) echo "01" ;;  # Bounce Bar BackGround
    41) echo "14" ;;  # Base Line Text
    42) echo "02" ;;  # Base Line BackGround
    43) echo "pw" ;;
    *) echo "" ;;
  esac
done >"$expected"
cmp "$expected" "$file" || e2e_fail "the user file differs from the expected bytes"
[ "$(stat -c %a "$file")" = 600 ] || e2e_fail "the new user file is not its owner's alone"
e2e_stop

e2e_start "$office" "'$installer' /NEW DM"
e2e_wait_for "Screen #1 of 8"
e2e_wait_for "Please Enter  Full  User  Name"
screen=$e2e_scratch/screen.ansi
$e2e_tmux capture-pane -p -e -t 0 >"$screen"
# The colours in force at the first character of a row that is not a blank
# (a blank's text colour is not drawn): capture-pane -e writes a colour only
# where it changes, so the stream is followed from the top.
colours_at() {  # row
  awk -v row="$1" '
    {
      rest = $0
      first = 1
      while (length(rest) > 0) {
        if (match(rest, /^\033\[[0-9;]*m/)) {
          n = split(substr(rest, 3, RLENGTH - 3), codes, ";")
          for (i = 1; i <= n; i++) {
            c = codes[i] + 0
            if (c == 0) { fg = 39; bg = 49 }
            else if ((c >= 30 && c <= 39) || (c >= 90 && c <= 97)) fg = c
            else if ((c >= 40 && c <= 49) || (c >= 100 && c <= 107)) bg = c
          }
          rest = substr(rest, RLENGTH + 1)
        } else {
          if (first && NR == row && substr(rest, 1, 1) != " ") {
            print fg " " bg
            first = 0
          }
          rest = substr(rest, 2)
        }
      }
    }' "$screen"
}
# Bright white on red, light cyan on blue, yellow on green, as the file gave.
expect_colours() {  # row, foreground and background SGR codes, what the row is
  [ "$(colours_at "$1")" = "$2" ] || e2e_fail "$3 is drawn in SGR $(colours_at "$1"), not $2"
}
expect_colours 1 "97 41" "the title line"
expect_colours 4 "96 44" "the work area"
expect_colours 24 "93 42" "the status line"
echo "ok"
