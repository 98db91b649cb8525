#!/bin/sh
# A storm of window sizes from 10x3 to 200x60 (tmux resize-window) while keys
# are typed, for both programs, built with the sanitizers where that build
# is there. Every size below 80x25 must show the size note and act on no key
# (each key typed behind the note rings the bell instead); the program must
# survive without a sanitizer report; back at 80x25 the screen, colours and
# cursor must equal those before the storm.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/terminal_lib.sh"

if ! command -v tmux >/dev/null; then
  skip "resize storm" "tmux is not installed"
  exit 0
fi
programs=${HARD_SANITIZER_BIN:-$source/build-sanitizers/bin}
if [ ! -x "$programs/vekinstl" ]; then
  skip "resize storm under the sanitizers" "no sanitizer build in $programs"
  programs=$bin
fi
sizes=$(full_or_short 200 25)

wait_bells() {  # count
  for _ in $(seq 400); do
    [ "$(wc -l <"$office/.bells")" -ge "$1" ] && return 0
    sleep 0.025
  done
  return 1
}

# The pane with its colours, and the cursor; the clock's minutes may pass.
snapshot() {
  term_screen_colours | sed 's/[0-9][0-9]:[0-9][0-9]│/hh:mm│/'
  term_pane '#{cursor_x} #{cursor_y} #{cursor_flag}'
}
term_screen_colours() { $term_server capture-pane -p -e -t 0; }

# Waits until the pane holds what it held before, or gives up.
wait_snapshot() {  # expected file
  for _ in $(seq 400); do
    snapshot >"$office/.now"
    cmp -s "$1" "$office/.now" && return 0
    sleep 0.025
  done
  return 1
}

note="This program needs a terminal of at least 80 columns and 25 rows"

for program in vekinstl vekuser; do
  office=$scratch/storm-$program
  new_office "$office"
  : >"$office/.bells"
  term_start -- "ASAN_OPTIONS=log_path=$office/.asan UBSAN_OPTIONS=log_path=$office/.ubsan:print_stacktrace=1 '$programs/$program' /DEM DM"
  $term_server set-hook -g alert-bell "run-shell 'echo >>$office/.bells'"
  case $program in
    vekinstl) term_wait_for "Screen #1 of 8" ;;
    vekuser) term_wait_for "User Initials :" && term_wait_for_cursor 3 20 ;;
  esac
  term_wait_cursor_shown
  snapshot >"$office/.reference"

  small=0 no_note=0 acted=0 bells=0
  for _ in $(seq "$sizes"); do
    columns=$(shuf -i 10-200 -n 1)
    rows=$(shuf -i 3-60 -n 1)
    $term_server resize-window -t 0 -x "$columns" -y "$rows"
    if [ "$columns" -lt 80 ] || [ "$rows" -lt 25 ]; then
      small=$((small + 1))
      shown=0
      for _ in $(seq 400); do
        first=$(term_screen | head -n 1)
        # A narrow window shows the note's beginning, a wide one all of it.
        case $note in "$first"*) [ -n "$first" ] && shown=1 && break ;; esac
        case $first in "$note"*) shown=1 && break ;; esac
        sleep 0.025
      done
      [ $shown = 1 ] || { no_note=$((no_note + 1)); echo "  $program ${columns}x$rows: no size note"; }
      # A key that would change the field if it were acted on.
      term_type "Z"
      bells=$((bells + 1))
      wait_bells "$bells" || { acted=$((acted + 1)); echo "  $program ${columns}x$rows: no bell for a key behind the note"; }
    else
      # Home leaves the field as it is: its cursor stands on the first character.
      term_keys Home
    fi
  done
  $term_server resize-window -t 0 -x 80 -y 25
  same=0
  wait_snapshot "$office/.reference" && same=1
  [ $same = 1 ] || { echo "  $program: the screen at 80x25 differs after the storm"; diff "$office/.reference" "$office/.now" | head -n 10; }
  alive=0
  pid=$(term_program "$program") && alive=1
  term_stop
  reports=$(cat "$office"/.asan* "$office"/.ubsan* 2>/dev/null | grep -c "ERROR\|runtime error")
  [ $alive = 1 ] || echo "  $program: gone after the storm"
  [ "$reports" = 0 ] || echo "  $program: sanitizer reports: $(cat "$office"/.asan* "$office"/.ubsan* | head -n 5)"

  figure "resize storm $program: sizes below 80x25 showing the note" "$small" "$no_note"
  figure "resize storm $program: keys behind the note acted on" "$small" "$acted"
  figure "resize storm $program: alive without a sanitizer report" "$sizes" "$(( (1 - alive) + (reports > 0) ))"
  figure "resize storm $program: back at 80x25 the screen as before" 1 "$((1 - same))"
done
