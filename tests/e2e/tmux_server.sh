# Sourced by the scripts that run the programs in a private tmux server:
# tmux_new_server names one, tmux_start_server starts it with a command in its
# pane, tmux_stop_server ends the server and, with it, what runs in its panes.
#
# A program still running a moment after the hang-up is killed, so that no run
# leaves a process behind: a sanitizer's leak check at exit can stall for good
# when a second signal arrives while it holds the process stopped.

# The tmux command of a new private server. Its socket is in FOLDER, the
# caller's scratch folder: tmux leaves the socket behind when its server ends,
# so tmux_stop_server removes it, and one of a server that died goes with the
# folder.
tmux_new_server() {  # folder
  echo "tmux -S $1/tmux-$(date +%s%N).socket -f /dev/null"
}

# The command runs in FOLDER as an xterm-256color terminal, in colour even
# where the caller has NO_COLOR set; when it ends the pane shows
# "[exit STATUS]" and stays open to be read.
tmux_start_server() {  # tmux command of the server, columns, rows, folder, command line...
  tmux_server=$1 tmux_columns=$2 tmux_rows=$3 tmux_folder=$4
  shift 4
  $tmux_server new-session -d -x "$tmux_columns" -y "$tmux_rows" \
    "cd '$tmux_folder' && export TERM=xterm-256color && unset NO_COLOR && $*; echo \"[exit \$?]\"; sleep 600"
}

tmux_stop_server() {  # the tmux command of the server, as tmux_new_server gave it
  tmux_started=$($1 list-panes -a -F '#{pane_pid}' 2>/dev/null |
    while read -r tmux_shell; do pgrep -P "$tmux_shell" || true; done)
  tmux_socket=$($1 display-message -p '#{socket_path}' 2>/dev/null) || tmux_socket=""
  $1 kill-server 2>/dev/null || true
  [ -z "$tmux_socket" ] || rm -f "$tmux_socket"
  for tmux_pid in $tmux_started; do
    for _ in $(seq 100); do
      tmux_still_running "$tmux_pid" || break
      sleep 0.05
    done
    ! tmux_still_running "$tmux_pid" || kill -9 "$tmux_pid" 2>/dev/null || true
  done
}

tmux_still_running() {  # pid; a process that has ended but is not yet reaped is not
  tmux_state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  case $tmux_state in Z*) return 1 ;; esac
}

# A person presses one key a while after the one before. Input that follows
# other input within 50 ms arrives together for the programs, as a paste does,
# and answers no question or message; so each send of keys waits until 100 ms
# have passed since the one before it.
tmux_last_send=0
tmux_pace() {
  tmux_left=$((tmux_last_send + 100000000 - $(date +%s%N)))
  [ "$tmux_left" -le 0 ] || sleep "0.$(printf '%03d' $((tmux_left / 1000000)))"
  tmux_last_send=$(date +%s%N)
}
