#!/bin/sh
# Every signal that would end the installer hands the terminal back first, in
# the modes it had before and off the alternate screen, and the installer ends
# with status 128 + the signal; SIGPIPE and SIGXFSZ are ignored, so the
# installer goes on and answers keys. A lost terminal ends it too.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_sample_office

# signal name | number on Linux | ends (status 128 + number) or runs
while IFS='|' read -r name number outcome; do
  e2e_start "$office" "ulimit -c 0; stty -g >modes.before; '$binary' /DEM DM; status=\$?; stty -g >modes.after; cmp -s modes.before modes.after && echo \"[modes kept]\"; (exit \$status)"
  e2e_wait_for "Screen #1 of 8"
  program=$(e2e_program_pid)
  kill -"$number" "$program"
  case $outcome in
    ends)
      e2e_wait_for "[exit $((128 + number))]"
      e2e_wait_for "[modes kept]"
      [ "$($e2e_tmux display-message -p -t 0 '#{alternate_on}')" = 0 ] ||
        e2e_fail "SIG$name left the terminal on the alternate screen"
      ;;
    runs)
      e2e_keys Tab
      e2e_wait_for "Screen #2 of 8"
      kill -0 "$program" || e2e_fail "SIG$name ended the installer"
      ;;
  esac
  e2e_stop
done <<'SIGNALS'
HUP|1|ends
INT|2|ends
QUIT|3|ends
ILL|4|ends
TRAP|5|ends
ABRT|6|ends
BUS|7|ends
FPE|8|ends
USR1|10|ends
SEGV|11|ends
USR2|12|ends
PIPE|13|runs
ALRM|14|ends
TERM|15|ends
STKFLT|16|ends
XCPU|24|ends
XFSZ|25|runs
VTALRM|26|ends
PROF|27|ends
IO|29|ends
PWR|30|ends
SYS|31|ends
RTMIN|34|ends
RTMAX|64|ends
SIGNALS

# A signal ignored when the installer started (nohup, a background job) would
# not have ended it, and stays ignored.
e2e_start "$office" "trap '' INT; '$binary' /DEM DM"
e2e_wait_for "Screen #1 of 8"
program=$(e2e_program_pid)
kill -s INT "$program"
e2e_keys Tab
e2e_wait_for "Screen #2 of 8"
e2e_stop

# Without a terminal too, a write into a pipe that nobody reads any more fails
# instead of ending the installer: the usage line's run ends with its status.
reader_gone=$e2e_scratch/reader-gone
{
  until [ -e "$reader_gone" ]; do sleep 0.025; done
  status=0
  "$binary" /ABC || status=$?
  echo "$status" >"$e2e_scratch/status"
} | {
  exec 0<&-
  : >"$reader_gone"
}
status=$(cat "$e2e_scratch/status")
if [ "$status" != 2 ]; then
  echo "FAIL: the usage line into a closed pipe: status $status, expected 2" >&2
  exit 1
fi

# A terminal that goes away ends the program instead of leaving it spinning.
e2e_start "$office" "'$binary' /DEM DM"
e2e_wait_for "Screen #1 of 8"
program=$(e2e_program_pid)
e2e_stop
for _ in $(seq 800); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.025
done
if kill -0 "$program" 2>/dev/null; then
  kill -s KILL "$program"
  echo "FAIL: the installer went on after its terminal was gone" >&2
  exit 1
fi
echo "ok"
