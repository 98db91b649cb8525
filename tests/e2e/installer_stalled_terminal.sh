#!/bin/sh
# A terminal that stops reading does not keep the installer from ending: with
# the terminal (the tmux server) stopped and the installer held in a write to
# it, SIGTERM still ends it with status 143 at once, and the terminal is back
# on its main screen once it reads again.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_sample_office
status_file=$e2e_scratch/status
e2e_start "$office" "'$binary' /DEM DM; echo \$? >'$status_file'"
e2e_wait_for "Screen #1 of 8"
program=$(e2e_program_pid)
server=$($e2e_tmux display-message -p '#{pid}')
kill -STOP "$server"
# Each SIGWINCH repaints the whole screen, until the terminal's buffer is full
# and a write waits for the terminal.
blocked=no
for _ in $(seq 400); do
  kill -WINCH "$program"
  if [ "$(cat "/proc/$program/wchan" 2>/dev/null)" = wait_woken ]; then
    blocked=yes
    break
  fi
  sleep 0.01
done
if [ $blocked = no ]; then
  kill -CONT "$server"
  e2e_fail "the installer never waited in a write to the stopped terminal"
fi
started=$(date +%s%N)
kill -TERM "$program"
for _ in $(seq 500); do
  [ -s "$status_file" ] && break
  sleep 0.01
done
ended=$(date +%s%N)
kill -CONT "$server"
[ -s "$status_file" ] || e2e_fail "SIGTERM did not end the installer while the terminal did not read"
[ "$(cat "$status_file")" = 143 ] || e2e_fail "status $(cat "$status_file") after SIGTERM"
echo "ended $(((ended - started) / 1000000)) ms after SIGTERM (informational)"
for _ in $(seq 800); do
  [ "$($e2e_tmux display-message -p -t 0 '#{alternate_on}')" = 0 ] && break
  sleep 0.025
done
[ "$($e2e_tmux display-message -p -t 0 '#{alternate_on}')" = 0 ] ||
  e2e_fail "the terminal was left on the alternate screen"
echo "ok"
