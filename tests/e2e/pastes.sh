#!/bin/sh
# A paste of 20 KB, raw (a terminal without bracketed paste) and bracketed, at
# a field and at a question of both programs: no data file changes, no file
# is made, nothing is printed, and the program is still there and answers the
# next key. A bracketed paste is text for its field and stays in it; a raw one
# is typing, which no question takes.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
user_setup=$(dirname "$binary")/vekuser

paste_file=$e2e_scratch/paste.txt
i=0
while [ $i -lt 560 ]; do
  echo "Hello world, yes you can paste line $i"
  i=$((i + 1))
done >"$paste_file"
printed=$e2e_scratch/printed

paste() {  # raw or bracketed
  $e2e_tmux load-buffer "$paste_file"
  if [ "$1" = bracketed ]; then
    $e2e_tmux paste-buffer -p -t 0
  else
    $e2e_tmux paste-buffer -t 0
  fi
}

# Types KEY until the screen shows TEXT: keys typed while the rest of a burst
# is still coming are dropped with it.
answer_until() {  # key, text
  for _ in $(seq 20); do
    e2e_type "$1"
    for _ in $(seq 80); do
      if e2e_screen | grep -qF -- "$2"; then return 0; fi
      sleep 0.025
    done
  done
  e2e_fail "'$1' never brought '$2'"
}

untouched() {  # what
  diff -r "$source_dir/demo" "$office" >/dev/null || e2e_fail "$1: the office changed"
  [ ! -e "$printed" ] || e2e_fail "$1: something was printed"
}

# program | where | paste
while IFS='|' read -r program where kind; do
  what="$program, $kind paste at the $where"
  e2e_sample_office
  command="VEK_PRINTER='$printed' '$binary' /DEM DM"
  [ "$program" = vekuser ] && command="VEK_PRINTER='$printed' '$user_setup' /DEM DM"
  e2e_start "$office" "$command"
  e2e_count_bells
  case $program:$where in
    vekinstl:field) e2e_wait_for_cursor 4 21 ;;
    vekinstl:question)
      e2e_wait_for_cursor 4 21
      e2e_keys Escape
      e2e_wait_for "Save Ammendments of Key File Y/N"
      ;;
    vekuser:field) e2e_wait_for_cursor 3 20 ;;
    vekuser:question)
      e2e_wait_for_cursor 3 20
      e2e_type "DEM"
      e2e_wait_for "Demonstration User"
      e2e_keys Escape
      e2e_wait_for "Save Ammendments of User File [Y/N]"
      ;;
  esac
  paste "$kind"
  case $program:$where:$kind in
    vekinstl:field:bracketed)
      e2e_wait_for "User  Name         :Hello world, yes you can paste line 0Hel"
      e2e_wait_for_cursor 4 61
      e2e_keys Escape
      e2e_wait_for "Save Ammendments of Key File Y/N"
      answer_until n "Print Instalation Details Y/N"
      ;;
    vekinstl:field:raw)
      # Typing goes on through the fields and screens to the first question.
      e2e_wait_for "Save Ammendments of Key File Y/N"
      answer_until n "Print Instalation Details Y/N"
      ;;
    vekinstl:question:*)
      e2e_wait_for_bells 1
      answer_until n "Print Instalation Details Y/N"
      ;;
    vekuser:field:bracketed)
      e2e_wait_for "User Initials :Hel"
      e2e_wait_for_cursor 3 23
      ;;
    vekuser:field:raw)
      # The typed initials fill the field and name a user who is not there.
      e2e_wait_for "Is This A New User?   Y/N"
      answer_until n "User Initials :Hel"
      ;;
    vekuser:question:*)
      e2e_wait_for_bells 1
      answer_until n "Print Setup Details [Y/N]"
      ;;
  esac
  untouched "$what"
  shell=$($e2e_tmux display-message -p -t 0 '#{pane_pid}')
  pgrep -P "$shell" -x "$program" >/dev/null || e2e_fail "$what: the program ended"
  e2e_stop
done <<'CASES'
vekinstl|field|bracketed
vekinstl|field|raw
vekinstl|question|bracketed
vekinstl|question|raw
vekuser|field|bracketed
vekuser|field|raw
vekuser|question|bracketed
vekuser|question|raw
CASES
echo "ok"
