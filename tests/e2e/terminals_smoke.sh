#!/bin/sh
# Both programs under the terminal types people have and in locales other
# than UTF-8: each shows its screens, takes its keys and ends cleanly. Where
# the locale cannot show the box characters they come as the terminal's line
# drawing (the alternate character set), never as bytes of another charset.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
vekuser=$(dirname "$binary")/vekuser

# The title line's frame as the pane shows it: Unicode, or line drawing.
check_frame() {  # terminal type, locale
  title=$($e2e_tmux capture-pane -p -e -t 0 -S 0 -E 0)
  case $2 in
    *UTF-8) printf '%s' "$title" | grep -qF "│" || e2e_fail "$1 $2: no box character" ;;
    # tmux's capture marks the alternate character set with SO and SI.
    *) printf '%s' "$title" | grep -qF "$(printf '\016x')" || e2e_fail "$1 $2: no line drawing" ;;
  esac
  if $e2e_tmux capture-pane -p -t 0 | grep -q '[?]'; then e2e_fail "$1 $2: a glyph shown as '?'"; fi
}

run_both() {  # terminal type, locale
  e2e_sample_office
  e2e_start "$office" "env TERM=$1 LANG=$2 LC_ALL=$2 '$binary' /DEM DM"
  e2e_wait_for "Screen #1 of 8"
  e2e_wait_for "Harwood & Pell Solicitors"
  check_frame "$1" "$2"
  e2e_keys PageDown
  e2e_wait_for "Screen #2 of 8"
  e2e_leave_installer n n
  e2e_stop

  e2e_start "$office" "env TERM=$1 LANG=$2 LC_ALL=$2 '$vekuser' /x y"
  e2e_wait_for "User Initials"
  e2e_type "DEM"
  e2e_wait_for "Demonstration User"
  check_frame "$1" "$2"
  e2e_stop
}

for term in xterm-256color screen-256color tmux-256color linux rxvt-unicode vt220 xterm; do
  run_both "$term" C.UTF-8
done
run_both xterm-256color C
run_both xterm-256color en_US.ISO-8859-1
echo "ok"
