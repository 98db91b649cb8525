#!/bin/sh
# Signals in a real terminal: every signal whose default action ends a
# process, sent to the installer and to the user setup on a form screen, at
# the save question and in the middle of a save (strace holds the save at
# its first flush to disk). Afterwards the terminal must be as it was (stty
# settings, main screen, cursor shown), no temporary file may be left, and
# the data file must hold its old bytes or the new ones, never a mixture.
# SIGPIPE and SIGXFSZ are ignored by design (the failing write reports the
# error); the program must go on, and a SIGTERM then ends it. SIGKILL cannot
# be caught, so nothing can hand the terminal back after it: not tried.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/terminal_lib.sh"

if ! command -v tmux >/dev/null; then
  skip "signals" "tmux is not installed"
  exit 0
fi

# name number
all_signals="HUP 1
INT 2
QUIT 3
ILL 4
TRAP 5
ABRT 6
BUS 7
FPE 8
USR1 10
SEGV 11
USR2 12
PIPE 13
ALRM 14
TERM 15
STKFLT 16
XCPU 24
XFSZ 25
VTALRM 26
PROF 27
IO 29
PWR 30
SYS 31"
for number in $(seq 34 64); do all_signals="$all_signals
RT$number $number"; done
short_signals="PIPE 13
SEGV 11
TERM 15"
signals=$(full_or_short "$all_signals" "$short_signals")

# The save moment needs strace's delay and the flush's system call number.
fsync_number=""
[ "$(uname -m)" = x86_64 ] && fsync_number=74
command -v strace >/dev/null || fsync_number=""
moments="form question"
if [ -n "$fsync_number" ]; then
  moments="$moments save"
else
  skip "signals during a save" "needs strace on x86_64"
fi

# Per program: where the data file is, how to start it and how to reach its
# first editable field and change it.
program_settings() {
  case $1 in
    vekinstl)
      data_file=keys/key.DM
      ;;
    vekuser)
      data_file=col-parm.DEM
      ;;
  esac
}

reach_edit() {  # program: types one character into a field of the first screen
  case $1 in
    vekinstl)
      term_wait_for "Screen #1 of 8" && term_wait_cursor_shown && term_type "X"
      ;;
    vekuser)
      term_wait_for "User Initials :" && term_wait_for_cursor 3 20 && term_type "DEM" &&
        term_wait_for_cursor 3 48 && term_type "X"
      ;;
  esac
}

save_question() {
  case $1 in
    vekinstl) echo "Save Ammendments of Key File Y/N" ;;
    vekuser) echo "Save Ammendments of User File [Y/N]" ;;
  esac
}

# The bytes an undisturbed session with the same edit saves.
reference_save() {  # program
  office=$scratch/reference-$1
  new_office "$office"
  term_start -- "'$bin/$1' /DEM DM"
  reach_edit "$1" && term_keys Escape && term_wait_for "$(save_question "$1")" &&
    term_type y && term_wait_for "Print" && term_type n && term_wait_for "Exit" &&
    term_type y && term_wait_for "[exit 0]"
  status=$?
  term_stop
  cp "$office/$data_file" "$scratch/new-$1"
  return $status
}

# Waits until the program stands in its first flush to disk of the save.
wait_in_flush() {  # pid
  for _ in $(seq 400); do
    [ "$(cut -d' ' -f1 /proc/"$1"/syscall 2>/dev/null)" = "$fsync_number" ] && return 0
    sleep 0.01
  done
  return 1
}

run=0
one_run() {  # program moment signal-name signal-number; sets the four results
  run=$((run + 1))
  office=$scratch/run-$run
  new_office "$office"
  tracer=""
  if [ "$2" = save ]; then
    tracer="strace -f -o /dev/null --seccomp-bpf -e trace=fsync -e inject=fsync:delay_enter=400000"
  fi
  term_start -- "ulimit -c 0; stty -g >.modes-before; $tracer '$bin/$1' /DEM DM; status=\$?; stty -g >.modes-after; (exit \$status)"
  reached=1
  reach_edit "$1" || reached=0
  if [ $reached = 1 ] && [ "$2" != form ]; then
    term_keys Escape && term_wait_for "$(save_question "$1")" || reached=0
  fi
  pid=$(term_program "$1") || reached=0
  if [ $reached = 1 ] && [ "$2" = save ]; then
    term_type y && wait_in_flush "$pid" || reached=0
  fi
  [ $reached = 1 ] && kill -"$4" "$pid"
  case $3 in
    PIPE | XFSZ)
      # Ignored: the program answers the next key, and SIGTERM ends it.
      if [ $reached = 1 ] && [ "$2" = save ]; then
        term_wait_for "Print" || reached=0
      fi
      kill -0 "$pid" 2>/dev/null || reached=0
      [ $reached = 1 ] && kill -TERM "$pid"
      expected_status=143
      ;;
    *) expected_status=$((128 + $4)) ;;
  esac
  ended=0
  [ $reached = 1 ] && term_wait_for "[exit $expected_status]" && ended=1
  restored=0
  if [ $ended = 1 ] && cmp -s "$office/.modes-before" "$office/.modes-after" &&
    [ "$(term_pane '#{alternate_on} #{cursor_flag}')" = "0 1" ]; then
    restored=1
  fi
  term_stop
  stale=$(find "$office" -name '.*.new' | wc -l)
  intact=0
  if cmp -s "$office/$data_file" "$source/demo/$data_file" ||
    { [ "$2" = save ] && cmp -s "$office/$data_file" "$scratch/new-$1"; }; then
    intact=1
  fi
  [ $ended = 1 ] || echo "  $1 $2 SIG$3: did not end with status $expected_status"
  [ $restored = 1 ] || [ $ended = 0 ] || echo "  $1 $2 SIG$3: terminal not restored"
  [ "$stale" = 0 ] || echo "  $1 $2 SIG$3: $stale temporary file(s) left"
  [ $intact = 1 ] || echo "  $1 $2 SIG$3: $data_file neither old nor new"
}

for program in vekinstl vekuser; do
  program_settings "$program"
  if ! reference_save "$program"; then
    figure "signals $program: an undisturbed save" 1 1
    continue
  fi
  tried=0 not_ended=0 not_restored=0 left=0 torn=0
  for moment in $moments; do
    while read -r name number; do
      one_run "$program" "$moment" "$name" "$number"
      tried=$((tried + 1))
      [ $ended = 1 ] || not_ended=$((not_ended + 1))
      [ $restored = 1 ] || not_restored=$((not_restored + 1))
      [ "$stale" = 0 ] || left=$((left + 1))
      [ $intact = 1 ] || torn=$((torn + 1))
    done <<EOF_SIGNALS
$signals
EOF_SIGNALS
  done
  figure "signals $program: ended with 128 + the signal" "$tried" "$not_ended"
  figure "signals $program: terminal restored" "$tried" "$not_restored"
  figure "signals $program: no temporary file left" "$tried" "$left"
  figure "signals $program: data file old or new" "$tried" "$torn"
done
