# Helpers for end-to-end runs of the real programs in a private tmux server,
# 80x25; sourced by the scripts beside it. Every wait polls the screen.

set -eu

e2e_start() {  # office folder, command line...
  e2e_start_sized 80 25 "$@"
}

e2e_start_sized() {  # columns, rows, office folder, command line...
  e2e_columns=$1
  e2e_rows=$2
  e2e_office=$3
  shift 3
  e2e_socket="vek-e2e-$$-$(date +%s%N)"
  e2e_tmux="tmux -L $e2e_socket -f /dev/null"
  trap 'e2e_stop' EXIT
  $e2e_tmux new-session -d -x "$e2e_columns" -y "$e2e_rows" \
    "cd '$e2e_office' && export TERM=xterm-256color && $*; echo \"[exit \$?]\"; sleep 600"
}

e2e_stop() {
  $e2e_tmux kill-server 2>/dev/null || true
}

e2e_screen() {
  $e2e_tmux capture-pane -p -t 0
}

e2e_fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  e2e_screen >&2 || true
  exit 1
}

e2e_wait_for() {  # text on the screen
  for _ in $(seq 800); do
    if e2e_screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.025
  done
  e2e_fail "timed out waiting for '$1'"
}

e2e_wait_for_cursor() {  # row column, 1-based
  for _ in $(seq 800); do
    if [ "$($e2e_tmux display-message -p -t 0 '#{cursor_y} #{cursor_x}')" = "$(($1 - 1)) $(($2 - 1))" ]; then
      return 0
    fi
    sleep 0.025
  done
  e2e_fail "timed out waiting for the cursor at row $1, column $2"
}

e2e_keys() {  # tmux key names
  $e2e_tmux send-keys -t 0 "$@"
}

e2e_type() {  # literal text
  $e2e_tmux send-keys -t 0 -l -- "$1"
}
