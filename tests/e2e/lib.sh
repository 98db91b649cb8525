# Helpers for end-to-end runs of the real programs in a private tmux server,
# 80x25; sourced by the scripts beside it with their two arguments, the
# program and the source tree. Every wait polls the screen.

set -eu

binary=$1
source_dir=$2
. "$source_dir/tests/e2e/tmux_server.sh"
e2e_tmux=""
e2e_scratch=$(mktemp -d)
trap 'e2e_stop; rm -rf "$e2e_scratch"' EXIT

# A scratch copy of the sample office in $office.
e2e_sample_office() {
  office=$(mktemp -d "$e2e_scratch/office.XXXXXX")
  cp -r "$source_dir/demo/." "$office"
}

# An empty scratch office in $office.
e2e_empty_office() {
  office=$(mktemp -d "$e2e_scratch/office.XXXXXX")
}

e2e_start() {  # office folder, command line...
  e2e_start_sized 80 25 "$@"
}

e2e_start_sized() {  # columns, rows, office folder, command line...
  e2e_columns=$1
  e2e_rows=$2
  e2e_office=$3
  shift 3
  e2e_tmux=$(tmux_new_server "$e2e_scratch")
  tmux_start_server "$e2e_tmux" "$e2e_columns" "$e2e_rows" "$e2e_office" "$@"
}

# Ends the tmux server and with it what runs in its pane.
e2e_stop() {
  [ -z "$e2e_tmux" ] || tmux_stop_server "$e2e_tmux"
  e2e_tmux=""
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

# Leaves the installer's screens with Esc and answers its questions: the save
# and print questions as given (y or n), then yes to the exit question; waits
# for the program to end.
e2e_leave_installer() {  # save answer, print answer
  e2e_keys Escape
  e2e_wait_for "Save Ammendments of Key File Y/N"
  e2e_type "$1"
  e2e_installer_print_and_exit "$2"
}

# From the installer's print question, answered as given, to its end.
e2e_installer_print_and_exit() {  # print answer
  e2e_wait_for "Print Instalation Details Y/N"
  e2e_type "$1"
  e2e_exit_installer
}

# Yes to the installer's exit question; waits for the program to end.
e2e_exit_installer() {
  e2e_wait_for "Exit Instalation of Application Y/N"
  e2e_type "y"
  e2e_wait_for "[exit 0]"
}

# The same for the user setup: Esc, its save and print questions as given,
# yes to its exit question, and the end of the program.
e2e_leave_user_setup() {  # save answer, print answer
  e2e_keys Escape
  e2e_wait_for "Save Ammendments of User File [Y/N]"
  e2e_type "$1"
  e2e_user_setup_print_and_exit "$2"
}

e2e_user_setup_print_and_exit() {  # print answer
  e2e_wait_for "Print Setup Details [Y/N]"
  e2e_type "$1"
  e2e_wait_for "Exit User SetUp Y/N"
  e2e_type "y"
  e2e_wait_for "[exit 0]"
}

# The text is still shown once every key sent before has been read: the
# program draws the size note of a smaller window only after the input that
# came before the resize, and the screen again at 80x25.
e2e_expect_kept() {  # text
  $e2e_tmux resize-window -t 0 -x 70 -y 20
  e2e_wait_for "at least 80 columns"
  $e2e_tmux resize-window -t 0 -x 80 -y 25
  e2e_wait_for "$1"
}

e2e_wait_for_file() {  # path, what it stands for
  for _ in $(seq 800); do
    if [ -e "$1" ]; then return 0; fi
    sleep 0.025
  done
  e2e_fail "timed out waiting for $2"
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

# The program's process, started by the pane's shell.
e2e_program_pid() {
  shell=$($e2e_tmux display-message -p -t 0 '#{pane_pid}')
  pgrep -P "$shell" -x "$(basename "$binary")" || e2e_fail "no program process under the pane's shell"
}

e2e_keys() {  # tmux key names
  tmux_pace
  $e2e_tmux send-keys -t 0 "$@"
}

e2e_type() {  # literal text
  tmux_pace
  $e2e_tmux send-keys -t 0 -l -- "$1"
}

# Counts the bells the program rings from now on, one line each in
# $e2e_scratch/bells, through tmux's alert-bell hook.
e2e_count_bells() {
  : >"$e2e_scratch/bells"
  $e2e_tmux set-hook -g alert-bell "run-shell 'echo >>$e2e_scratch/bells'"
}

e2e_wait_for_bells() {  # count
  for _ in $(seq 800); do
    if [ "$(wc -l <"$e2e_scratch/bells")" -ge "$1" ]; then return 0; fi
    sleep 0.025
  done
  e2e_fail "timed out waiting for bell $1"
}
