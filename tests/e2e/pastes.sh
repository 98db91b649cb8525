#!/bin/sh
# A paste of 20 KB, raw (a terminal without bracketed paste) and bracketed, at
# a field and at a question of both programs, and short writes at the
# questions (the save questions, the installer's create question, the user
# setup's new-user question): no data file changes, no file is made, nothing
# is printed, and the program is still there and answers the next key. A
# bracketed paste is text for its field and stays in it, whatever letter it
# begins with; a raw one is typing, which goes on through the fields. No
# question takes a paste, marked or not, nor what comes with it: keys that
# arrive together (in one write, or within 50 ms of the input before them)
# answer nothing, and the question waits for a key typed alone.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
user_setup=$(dirname "$binary")/vekuser

lines_file=$e2e_scratch/lines.txt
i=0
while [ $i -lt 560 ]; do
  echo "Hello world, yes you can paste line $i"
  i=$((i + 1))
done >"$lines_file"
paste_file=$e2e_scratch/paste.txt
printed=$e2e_scratch/printed

paste() {  # raw or bracketed
  tmux_pace
  $e2e_tmux load-buffer "$paste_file"
  if [ "$1" = bracketed ]; then
    $e2e_tmux paste-buffer -p -t 0
  else
    $e2e_tmux paste-buffer -t 0
  fi
}

# Bytes in one write, unmarked: tmux pastes its buffer as it is. With "then y"
# a lone y follows 20 ms after them, from inside the tmux server, so that
# starting a client adds nothing to the gap.
write_at_once() {  # printf text, "then y" or nothing
  printf "$1" >"$paste_file"
  tmux_pace
  $e2e_tmux load-buffer "$paste_file"
  if [ -n "${2-}" ]; then
    $e2e_tmux paste-buffer -t 0 \; run-shell "sleep 0.02" \; send-keys -t 0 -l y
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

# Types KEY until the screen no longer shows TEXT.
answer_until_gone() {  # key, text
  for _ in $(seq 20); do
    e2e_type "$1"
    for _ in $(seq 80); do
      if ! e2e_screen | grep -qF -- "$2"; then return 0; fi
      sleep 0.025
    done
  done
  e2e_fail "'$1' never took '$2' away"
}

# The paste was dropped with a bell, and the question is still there once
# the program has read the whole paste.
still_asked() {  # question
  e2e_wait_for_bells 1
  e2e_expect_kept "$1"
}

untouched() {  # what
  diff -r "$source_dir/demo" "$office" >/dev/null || e2e_fail "$1: the office changed"
  [ ! -e "$printed" ] || e2e_fail "$1: something was printed"
}

# program | where | paste | its first line, before the lines of Hello; or for
# a write, the bytes as printf takes them
while IFS='|' read -r program where kind first; do
  case $kind in
    write*) what="$program, '$first' in one write${kind#write} at the $where" ;;
    *) what="$program, $kind paste${first:+ beginning '$first'} at the $where" ;;
  esac
  case $where in create | new-user) what="$what question" ;; esac
  printf "%s\n" "$what"  # names the case a failure below is in
  { [ -z "$first" ] || echo "$first"; cat "$lines_file"; } >"$paste_file"
  e2e_sample_office
  command="VEK_PRINTER='$printed' '$binary' /DEM DM"
  [ "$where" = create ] && command="VEK_PRINTER='$printed' '$binary' /DEM NW"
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
    vekinstl:create)
      e2e_wait_for "The Called Key File Was Not Found - Please Press A Key OR C To Create"
      ;;
    vekuser:field) e2e_wait_for_cursor 3 20 ;;
    vekuser:question)
      e2e_wait_for_cursor 3 20
      e2e_type "DEM"
      e2e_wait_for "Demonstration User"
      e2e_keys Escape
      e2e_wait_for "Save Ammendments of User File [Y/N]"
      ;;
    vekuser:new-user)
      e2e_wait_for_cursor 3 20
      e2e_type "NEW"
      e2e_wait_for "Is This A New User?   Y/N"
      ;;
  esac
  case $kind in
    write) write_at_once "$first" ;;
    "write, then y") write_at_once "$first" "then y" ;;
    *) paste "$kind" ;;
  esac
  case $program:$where:$kind:$first in
    vekinstl:field:bracketed:*)
      e2e_wait_for "User  Name         :Hello world, yes you can paste line 0Hel"
      e2e_wait_for_cursor 4 61
      e2e_keys Escape
      e2e_wait_for "Save Ammendments of Key File Y/N"
      answer_until n "Print Instalation Details Y/N"
      ;;
    vekinstl:field:raw:*)
      # Typing goes on through the fields and screens to the first question.
      e2e_wait_for "Save Ammendments of Key File Y/N"
      answer_until n "Print Instalation Details Y/N"
      ;;
    vekinstl:question:bracketed:*)
      still_asked "Save Ammendments of Key File Y/N"
      answer_until n "Print Instalation Details Y/N"
      ;;
    vekinstl:question:raw:* | vekinstl:question:write*)
      # Not even a first n or y answers: its keys came together.
      still_asked "Save Ammendments of Key File Y/N"
      answer_until n "Print Instalation Details Y/N"
      ;;
    vekinstl:create:bracketed:* | vekinstl:create:write*)
      # Any key but C declines; the paste's c must not have made the file,
      # and no key that came with it declines.
      still_asked "Please Press A Key OR C To Create"
      e2e_type "n"
      e2e_wait_for "Bad Application Key File... Please Hit Any Key"
      e2e_type "x"
      e2e_wait_for "Enter  Application     Code"
      ;;
    vekuser:field:bracketed:*)
      e2e_wait_for "User Initials :Hel"
      e2e_wait_for_cursor 3 23
      ;;
    vekuser:field:raw:*)
      # The typed initials fill the field and name a user who is not there.
      e2e_wait_for "Is This A New User?   Y/N"
      answer_until n "User Initials :Hel"
      ;;
    vekuser:question:bracketed:*)
      still_asked "Save Ammendments of User File [Y/N]"
      answer_until n "Print Setup Details [Y/N]"
      ;;
    vekuser:question:raw:* | vekuser:question:write*)
      still_asked "Save Ammendments of User File [Y/N]"
      answer_until n "Print Setup Details [Y/N]"
      ;;
    vekuser:new-user:write*)
      # A y that answered would have begun a new user's form.
      still_asked "Is This A New User?   Y/N"
      answer_until_gone n "Is This A New User?   Y/N"
      e2e_wait_for "User Initials :NEW"
      ;;
  esac
  untouched "$what"
  shell=$($e2e_tmux display-message -p -t 0 '#{pane_pid}')
  pgrep -P "$shell" -x "$program" >/dev/null || e2e_fail "$what: the program ended"
  e2e_stop
done <<'CASES'
vekinstl|field|bracketed|
vekinstl|field|raw|
vekinstl|question|bracketed|
vekinstl|question|bracketed|yes
vekinstl|question|bracketed|Yes
vekinstl|question|bracketed|no
vekinstl|question|raw|
vekinstl|question|raw|ny
vekinstl|create|bracketed|create
vekuser|field|bracketed|
vekuser|field|raw|
vekuser|question|bracketed|
vekuser|question|bracketed|yes
vekuser|question|bracketed|no
vekuser|question|raw|
vekuser|question|raw|ny
vekinstl|question|write|\033[200~abc\033[201~y
vekinstl|question|write, then y|\033[200~abc\033[201~
vekinstl|question|write|y\nsome text\n
vekinstl|question|write|yny
vekinstl|create|write|\033[200~abc\033[201~y
vekinstl|create|write, then y|\033[200~abc\033[201~
vekinstl|create|write|y\nsome text\n
vekinstl|create|write|yny
vekinstl|create|write|cnc
vekuser|question|write|\033[200~abc\033[201~y
vekuser|question|write, then y|\033[200~abc\033[201~
vekuser|question|write|y\nsome text\n
vekuser|question|write|yny
vekuser|new-user|write|\033[200~abc\033[201~y
vekuser|new-user|write, then y|\033[200~abc\033[201~
vekuser|new-user|write|y\nsome text\n
vekuser|new-user|write|yny
CASES
echo "ok"
