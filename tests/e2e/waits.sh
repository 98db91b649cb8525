#!/bin/sh
# The waits for something other than a key, in both programs: another
# program's lock on the data file, a spooler command, a printer that takes
# nothing. Keys typed during a wait answer nothing after it, Esc stops a print
# job at once, a terminating signal ends the program with the terminal handed
# back and the spooler's whole process group ended, and a spooler command that
# did not read the whole job shows the printer error. The first argument is
# vekinstl; vekuser stands beside it.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/print_lib.sh"

installer=$binary
user_setup=$(dirname "$binary")/vekuser
holder=""
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null || true; e2e_stop; rm -rf "$e2e_scratch"' EXIT

# Holds the lock a save takes on the file until end_holder, or for the given
# seconds after which it appends a line of its own to the file; the holder is
# one process, $holder.
hold_lock() {  # file, seconds or "long"
  rm -f "$e2e_scratch/locked"
  if [ "$2" = long ]; then
    (exec 9<"$1" && flock 9 && : >"$e2e_scratch/locked" && exec sleep 600) &
  else
    (exec 9<"$1" && flock 9 && : >"$e2e_scratch/locked" && sleep "$2" &&
      echo "changed by the lock holder" >>"$1") &
  fi
  holder=$!
  e2e_wait_for_file "$e2e_scratch/locked" "the lock holder to take the lock"
}

end_holder() {
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  holder=""
}

expect_ended() {  # process id
  for _ in $(seq 800); do
    tmux_still_running "$1" || return 0
    sleep 0.025
  done
  e2e_fail "process $1 of the spooler outlived its job"
}

# The process of the program named, started by the pane's shell.
program_pid() {  # installer or user_setup
  eval "program_path=\$$1"
  shell=$($e2e_tmux display-message -p -t 0 '#{pane_pid}')
  pgrep -P "$shell" -x "$(basename "$program_path")" || e2e_fail "no $1 process under the pane's shell"
}

# The modes, the main screen and the status: the terminal handed back after
# the signal.
expect_ended_by_term() {
  e2e_wait_for "[exit 143]"
  e2e_wait_for "[modes kept]"
  [ "$($e2e_tmux display-message -p -t 0 '#{alternate_on}')" = 0 ] ||
    e2e_fail "SIGTERM left the terminal on the alternate screen"
}

with_modes_check() {  # command line
  echo "stty -g >modes.before; $*; status=\$?; stty -g >modes.after; cmp -s modes.before modes.after && echo \"[modes kept]\"; (exit \$status)"
}

# The installer from its first screen to the save question, answered yes.
installer_saves() {
  e2e_wait_for "Screen #1 of 8"
  e2e_keys Escape
  e2e_wait_for "Save Ammendments of Key File Y/N"
  e2e_type "y"
}

# The user setup with the sample user, to its save question, answered yes.
user_setup_saves() {
  e2e_wait_for "User Initials :"
  e2e_wait_for_cursor 3 20
  e2e_type "DEM"
  e2e_wait_for "Demonstration User"
  e2e_keys Escape
  e2e_wait_for "Save Ammendments of User File [Y/N]"
  e2e_type "y"
}

# A lock held beyond the save's patience: the keys typed during the wait (a
# lone Esc in the installer, Enter Enter in the user setup) are dropped, and
# the failed save's message waits for a key of its own.
e2e_sample_office
hold_lock "$office/keys/key.DM" long
e2e_start "$office" "'$installer' /DEM DM"
installer_saves
e2e_keys Escape
e2e_wait_for "The Key File Could Not Be Written... Please Hit Any Key"
e2e_expect_kept "The Key File Could Not Be Written... Please Hit Any Key"
e2e_type "x"
e2e_installer_print_and_exit n
e2e_stop
end_holder
cmp -s "$source_dir/demo/keys/key.DM" "$office/keys/key.DM" || e2e_fail "the locked key file changed"

e2e_sample_office
hold_lock "$office/col-parm.DEM" long
e2e_start "$office" "'$user_setup' /x y"
user_setup_saves
e2e_keys Enter Enter
e2e_wait_for "The User File Could Not Be Written... Please Hit Any Key"
e2e_expect_kept "The User File Could Not Be Written... Please Hit Any Key"
e2e_type "x"
e2e_user_setup_print_and_exit n
e2e_stop
end_holder

# A lock held a while by a program that changes the file meanwhile: the y y
# typed during the wait do not answer the question of the changed file,
# which waits for its own key; n keeps the other program's change.
e2e_sample_office
e2e_start "$office" "'$installer' /DEM DM"
e2e_wait_for "Screen #1 of 8"
hold_lock "$office/keys/key.DM" 3
installer_saves
e2e_type "yy"
e2e_wait_for "Key File Has Changed Since It Was Read - Overwrite Y/N"
e2e_expect_kept "Key File Has Changed Since It Was Read - Overwrite Y/N"
e2e_type "n"
e2e_installer_print_and_exit n
e2e_stop
end_holder
grep -q "changed by the lock holder" "$office/keys/key.DM" ||
  e2e_fail "the lock holder's change was overwritten"

# SIGTERM during a lock wait, in both programs: status 143, the terminal
# handed back.
for program in installer user_setup; do
  e2e_sample_office
  if [ $program = installer ]; then
    hold_lock "$office/keys/key.DM" long
    e2e_start "$office" "$(with_modes_check "'$installer' /DEM DM")"
    installer_saves
  else
    hold_lock "$office/col-parm.DEM" long
    e2e_start "$office" "$(with_modes_check "'$user_setup' /x y")"
    user_setup_saves
  fi
  kill -TERM "$(program_pid $program)"
  expect_ended_by_term
  e2e_stop
  end_holder
done

# A spooler command that records its process and a background child, then
# reads the job and sleeps: it never finishes by itself.
spooler=$e2e_scratch/spooler.sh
cat >"$spooler" <<SPOOLER
yes >/dev/null &
echo \$\$ \$! >"$e2e_scratch/spooler.new"
mv "$e2e_scratch/spooler.new" "$e2e_scratch/spooler.pids"
cat >/dev/null
sleep 600
SPOOLER

spooler_started() {
  e2e_wait_for_file "$e2e_scratch/spooler.pids" "the spooler command to start"
}

expect_spooler_ended() {
  for pid in $(cat "$e2e_scratch/spooler.pids"); do expect_ended "$pid"; done
  rm -f "$e2e_scratch/spooler.pids"
}

# SIGTERM during the spooler's wait, in both programs: status 143, the
# terminal handed back, the command and its background child ended.
for program in installer user_setup; do
  e2e_sample_office
  if [ $program = installer ]; then
    e2e_start "$office" "$(with_modes_check "VEK_PRINTER='|sh $spooler' '$installer' /DEM DM")"
    e2e_print_report
  else
    e2e_start "$office" "$(with_modes_check "VEK_PRINTER='|sh $spooler' '$user_setup' /x y")"
    user_setup_saves
    e2e_wait_for "Print Setup Details [Y/N]"
    e2e_type "y"
  fi
  spooler_started
  kill -TERM "$(program_pid $program)"
  expect_ended_by_term
  expect_spooler_ended
  e2e_stop
done

# A lone Esc while the spooler runs: the status line has said that Esc stops
# the job; the job stops, the command and its child are ended, and the exit
# question waits for its own key.
e2e_sample_office
e2e_start "$office" "VEK_PRINTER='|sh $spooler' '$installer' /DEM DM"
e2e_print_report
spooler_started
e2e_wait_for "Printing - Hit Esc To Stop"
e2e_keys Escape
e2e_wait_for "Exit Instalation of Application Y/N"
expect_spooler_ended
e2e_expect_kept "Exit Instalation of Application Y/N"
e2e_exit_installer
e2e_stop

# A printer that takes nothing: a FIFO whose reader never reads, full. A lone
# Esc while a byte waits stops the job at once, before the printer's 5
# seconds, and the exit question waits for its own key.
fifo=$e2e_scratch/printer
mkfifo "$fifo"
(exec 3<>"$fifo" && head -c 65536 /dev/zero >&3 && : >"$e2e_scratch/full" && exec sleep 600) &
holder=$!
e2e_wait_for_file "$e2e_scratch/full" "the printer to fill up"
e2e_sample_office
e2e_start "$office" "VEK_PRINTER='$fifo' '$installer' /DEM DM"
e2e_print_report
e2e_wait_for "Printing - Hit Esc To Stop"
e2e_keys Escape
e2e_wait_for "Exit Instalation of Application Y/N"
e2e_screen | grep -qF "Printer Error" && e2e_fail "the printer error came before the Esc acted"
e2e_expect_kept "Exit Instalation of Application Y/N"
e2e_exit_installer
e2e_stop
end_holder

# Commands that do not take the whole job, and the program's own terminal,
# show the printer error; Esc there goes on to the exit question.
for printer in "|head -c 10 >$e2e_scratch/head.prn" "|true" "/dev/tty"; do
  e2e_sample_office
  e2e_start "$office" "VEK_PRINTER='$printer' '$installer' /DEM DM"
  e2e_print_report
  e2e_give_up_printing
  e2e_stop
done
echo "ok"
