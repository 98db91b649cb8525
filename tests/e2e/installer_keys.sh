#!/bin/sh
# The keys of the field editor and the form as a real terminal sends them:
# one row per step, the tmux key names sent and what the screen shows then.
# Keys the editor ignores (Alt with a key that is no letter, Ctrl-J) are
# proven ignored by the rows after them.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_sample_office

e2e_start "$office" "'$binary' /DEM DM"
e2e_wait_for "Screen #1 of 8"
e2e_wait_for_cursor 4 21

# keys (tmux names, or text:...) | text expected on the screen | cursor row | column
while IFS='|' read -r keys expected row column; do
  case $keys in
    text:*) e2e_type "${keys#text:}" ;;
    *) e2e_keys $keys ;;
  esac
  e2e_wait_for "$expected"
  e2e_wait_for_cursor "$row" "$column"
done <<'STEPS'
End|User  Name         :Harwood & Pell Solicitors....|4|46
Left|User  Name         :Harwood & Pell Solicitors....|4|45
BSpace|User  Name         :Harwood & Pell Solicitos.....|4|44
Home|User  Name         :Harwood & Pell Solicitos.....|4|21
Right|User  Name         :Harwood & Pell Solicitos.....|4|22
DC|User  Name         :Hrwood & Pell Solicitos......|4|22
M-d|User  Name         :H.......................................|4|22
F2|User  Name         :........................................|4|21
text:xy|User  Name         :xy......................................|4|23
M-,|User  Name         :xy......................................|4|23
M-.|User  Name         :xy......................................|4|23
M-BSpace|User  Name         :xy......................................|4|23
M-Enter|User  Name         :xy......................................|4|23
C-j|User  Name         :xy......................................|4|23
Home|User  Name         :xy......................................|4|21
IC|User  Name         :xy......................................|4|21
text:z|User  Name         :zxy.....................................|4|22
End|User  Name         :zxy.....................................|4|24
BTab|User  Name         :zxy.....................................|4|21
End|User  Name         :zxy.....................................|4|24
F1|User  Name         :zxy.....................................|4|21
Down|Please Enter Your First Address Line - \SO02|5|21
Up|Please Enter  Full  User  Name - \SO01|4|21
Enter|Please Enter Your First Address Line - \SO02|5|21
Tab|Screen #2 of 8|3|25
NPage|Screen #3 of 8|5|5
PPage|Screen #2 of 8|3|25
PPage|Screen #1 of 8|4|21
STEPS

e2e_keys Escape
e2e_wait_for "Save Ammendments of Key File Y/N"
echo "ok"
