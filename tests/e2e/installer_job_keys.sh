#!/bin/sh
# Ctrl-C and Ctrl-\ end the installer as SIGINT and SIGQUIT do, at a form and
# at a question: status 130 and 131, the terminal's modes and main screen as
# before, nothing saved. Ctrl-Z in a shell with job control stops it with the
# terminal handed back, and fg draws the screen again and goes on.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_wait_for_alternate_screen() {  # 1 on, 0 off
  for _ in $(seq 800); do
    [ "$($e2e_tmux display-message -p -t 0 '#{alternate_on}')" = "$1" ] && return 0
    sleep 0.025
  done
  e2e_fail "timed out waiting for alternate_on to be $1"
}

e2e_sample_office

# tmux key | exit status | where it is pressed
while IFS='|' read -r key status where; do
  e2e_start "$office" "stty -g >modes.before; '$binary' /DEM DM; status=\$?; stty -g >modes.after; cmp -s modes.before modes.after && echo \"[modes kept]\"; (exit \$status)"
  e2e_wait_for "Screen #1 of 8"
  e2e_wait_for_cursor 4 21
  e2e_type "Q"
  e2e_wait_for "Qarwood & Pell"
  if [ "$where" = question ]; then
    e2e_keys Escape
    e2e_wait_for "Save Ammendments of Key File Y/N"
  fi
  program=$(e2e_program_pid)
  e2e_keys "$key"
  for _ in $(seq 800); do
    e2e_screen | grep -qF "[exit $status]" && break
    sleep 0.025
  done
  e2e_screen | grep -qF "[exit $status]" ||
    e2e_fail "$key at the $where did not end the installer: $(ps -o stat=,wchan= -p "$program")"
  e2e_wait_for "[modes kept]"
  e2e_wait_for_alternate_screen 0
  cmp -s "$source_dir/demo/keys/key.DM" "$office/keys/key.DM" ||
    e2e_fail "$key at the $where changed the key file"
  e2e_stop
done <<'KEYS'
C-c|130|form
C-c|130|question
C-\|131|form
C-\|131|question
KEYS

# Ctrl-Z at a form and at a question, under an interactive shell.
e2e_start "$office" "PS1='shell> ' exec bash --norc --noprofile -i"
e2e_wait_for "shell>"
e2e_type "'$binary' /DEM DM"
e2e_keys Enter
e2e_wait_for "Screen #1 of 8"
e2e_wait_for_cursor 4 21
e2e_keys C-z
e2e_wait_for "Stopped"
e2e_wait_for_alternate_screen 0
e2e_type "fg"
e2e_keys Enter
e2e_wait_for_alternate_screen 1
e2e_wait_for "Screen #1 of 8"
e2e_wait_for_cursor 4 21
e2e_keys Escape
e2e_wait_for "Save Ammendments of Key File Y/N"
e2e_keys C-z
e2e_wait_for_alternate_screen 0
e2e_type "clear; fg; echo \"[exit \$?]\""
e2e_keys Enter
e2e_wait_for_alternate_screen 1
e2e_wait_for "Save Ammendments of Key File Y/N"
e2e_type "n"
e2e_wait_for "Print Instalation Details Y/N"
e2e_type "n"
e2e_wait_for "Exit Instalation of Application Y/N"
e2e_type "y"
e2e_wait_for "[exit 0]"
echo "ok"
