#!/bin/sh
# Printing through a real spooler: a private cupsd of this test (its own
# folders and socket, no system service touched) with a raw queue whose device
# is an AppSocket listener of the test's own on the loopback. The installer
# prints the sample office's report with VEK_PRINTER='|lp ...' from a real
# terminal, and the bytes that reach the listener are compared with the report.
# Third argument: the listener program. Exit 77 (SKIP) where cupsd cannot run.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/print_lib.sh"
listener_program=$3

cupsd_pid=""
listener_pid=""
# Each is waited for, so that cupsd has stopped writing its folders before
# they are removed.
stop_print_services() {
  for pid in $cupsd_pid $listener_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  cupsd_pid=""
  listener_pid=""
}
trap 'stop_print_services; e2e_stop; rm -rf "$e2e_scratch"' EXIT

skip() {
  echo "SKIP: $*"
  exit 77
}

if ! command -v cupsd >/dev/null 2>&1 && [ -x /usr/sbin/cupsd ]; then PATH=$PATH:/usr/sbin; fi
if ! command -v cupsd >/dev/null 2>&1 || ! command -v lp >/dev/null 2>&1; then
  [ "$(id -u)" -eq 0 ] || skip "cups and cups-client are not installed and this user cannot install them"
  apt-get install -y --no-install-recommends cups cups-client >/dev/null 2>&1 ||
    { apt-get update >/dev/null 2>&1 &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends cups cups-client \
        >/dev/null 2>&1; } ||
    skip "cups and cups-client could not be installed"
  PATH=$PATH:/usr/sbin
fi

# As root, cupsd runs its backends as lp, which must reach the spool folders.
if [ "$(id -u)" -eq 0 ]; then
  id lp >/dev/null 2>&1 || skip "cupsd runs as root here but there is no user lp for its backends"
  cups_user=lp
  cups_group=lp
  chmod 755 "$e2e_scratch"
else
  cups_user=$(id -un)
  cups_group=$(id -gn)
fi
cups=$e2e_scratch/cups
mkdir -p "$cups/root" "$cups/spool" "$cups/tmp" "$cups/cache" "$cups/state" "$cups/log"
chmod 755 "$cups"
socket=$cups/cups.sock
cat >"$cups/root/cupsd.conf" <<CONF
Listen $socket
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
ErrorPolicy abort-job
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
cat >"$cups/root/cups-files.conf" <<CONF
ServerRoot $cups/root
RequestRoot $cups/spool
TempDir $cups/tmp
CacheDir $cups/cache
StateDir $cups/state
DataDir /usr/share/cups
ServerBin /usr/lib/cups
AccessLog $cups/log/access_log
ErrorLog $cups/log/error_log
PageLog $cups/log/page_log
User $cups_user
Group $cups_group
SystemGroup $(id -gn)
FileDevice No
CONF

cupsd -f -c "$cups/root/cupsd.conf" -s "$cups/root/cups-files.conf" >"$cups/cupsd.out" 2>&1 &
cupsd_pid=$!
for _ in $(seq 200); do
  [ -S "$socket" ] && break
  kill -0 "$cupsd_pid" 2>/dev/null ||
    skip "cupsd could not start: $(tail -n 3 "$cups/cupsd.out" "$cups/log/error_log" 2>/dev/null | tr '\n' ' ')"
  sleep 0.025
done
[ -S "$socket" ] || skip "cupsd did not open its socket"

"$listener_program" "$cups/port" "$cups/received" &
listener_pid=$!
for _ in $(seq 200); do
  [ -f "$cups/port" ] && break
  sleep 0.025
done
[ -f "$cups/port" ] || e2e_fail "the listener did not start"
port=$(cat "$cups/port")

lpadmin -h "$socket" -p vektest -v "socket://127.0.0.1:$port" -E >"$cups/lpadmin.out" 2>&1 ||
  e2e_fail "lpadmin could not add the raw queue: $(cat "$cups/lpadmin.out")"

e2e_sample_office
e2e_start "$office" "VEK_PRINTER='|lp -h $socket -d vektest' '$binary' /DEM DM"
e2e_print_report
e2e_wait_for "Exit Instalation of Application Y/N"
# The spooler's "request id is ..." is kept off the screen.
if e2e_screen | grep -qF "request id"; then e2e_fail "the spooler wrote on the screen"; fi
e2e_type "y"
e2e_wait_for "[exit 0]"

for _ in $(seq 800); do
  [ -f "$cups/received" ] && break
  sleep 0.025
done
[ -f "$cups/received" ] ||
  e2e_fail "no job reached the listener: $(tail -n 5 "$cups/log/error_log" | tr '\n' ' ')"
e2e_expect_report "$cups/received"
echo "ok"
