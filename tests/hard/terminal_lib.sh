# Shared by the checks that run the programs in a real terminal: a private
# tmux server per run, 80x25 unless told, and waits that poll the pane.
# Sourced after lib.sh; every function returns non-zero instead of exiting,
# so that a check counts a failed run and goes on.
#
#   term_start [COLUMNS ROWS] -- SHELL_COMMAND   the command runs in $office
#   term_stop
#   term_screen                  the pane as text
#   term_wait_for TEXT [TRIES]   TEXT on the screen (25 ms a try)
#   term_wait_for_cursor ROW COLUMN (1-based)
#   term_wait_cursor_shown       the program waits for a key in a field
#   term_pane FORMAT             a tmux format of the pane (#{alternate_on} ...)
#   term_program NAME            the pid of the program NAME under the pane
#   term_keys KEYS... / term_type TEXT

. "$(dirname "$0")/../e2e/tmux_server.sh"

term_server=""
on_exit 'term_stop'

term_start() {
  term_columns=80
  term_rows=25
  if [ "$1" != -- ]; then
    term_columns=$1
    term_rows=$2
    shift 2
  fi
  shift
  term_stop
  term_server=$(tmux_new_server "$scratch")
  tmux_start_server "$term_server" "$term_columns" "$term_rows" "$office" "$@"
}

term_stop() {
  [ -z "$term_server" ] || tmux_stop_server "$term_server"
  term_server=""
}

term_screen() { $term_server capture-pane -p -t 0; }
term_pane() { $term_server display-message -p -t 0 "$1"; }
term_keys() {
  tmux_pace
  $term_server send-keys -t 0 "$@"
}
term_type() {
  tmux_pace
  $term_server send-keys -t 0 -l -- "$1"
}

term_wait_for() {
  tries=${2:-400}
  while [ "$tries" -gt 0 ]; do
    term_screen 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.025
    tries=$((tries - 1))
  done
  return 1
}

term_wait_for_cursor() {
  for _ in $(seq 400); do
    [ "$(term_pane '#{cursor_y} #{cursor_x}')" = "$(($1 - 1)) $(($2 - 1))" ] && return 0
    sleep 0.025
  done
  return 1
}

term_wait_cursor_shown() {
  for _ in $(seq 400); do
    [ "$(term_pane '#{cursor_flag}')" = 1 ] && return 0
    sleep 0.025
  done
  return 1
}

# The program may run under strace, one level further down.
term_program() {
  shell=$(term_pane '#{pane_pid}')
  for pid in $(pgrep -P "$shell"); do
    [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "$1" ] && { echo "$pid"; return 0; }
    for child in $(pgrep -P "$pid"); do
      [ "$(cat /proc/"$child"/comm 2>/dev/null)" = "$1" ] && { echo "$child"; return 0; }
    done
  done
  return 1
}
