#!/bin/sh
# A termination signal ends the installer with status 128 + the signal and
# hands the terminal back in the modes it had before; a lost terminal ends it.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_sample_office

for signal in TERM HUP INT QUIT; do
  e2e_start "$office" "stty -g >modes.before; '$binary' /DEM DM; status=\$?; stty -g >modes.after; cmp -s modes.before modes.after && echo \"[modes kept]\"; (exit \$status)"
  e2e_wait_for "Screen #1 of 8"
  program=$(e2e_program_pid)
  kill -s "$signal" "$program"
  case $signal in TERM) code=143 ;; HUP) code=129 ;; INT) code=130 ;; QUIT) code=131 ;; esac
  e2e_wait_for "[exit $code]"
  e2e_wait_for "[modes kept]"
  e2e_stop
done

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
