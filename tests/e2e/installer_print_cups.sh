#!/bin/sh
# Printing through a real spooler: a private cupsd of this test on the
# loopback (its own configuration, folders and port; no system service
# touched) that keeps every job's document as the program sent it
# (PreserveJobFiles), since text read back out of a PDF is not reliable. Its
# queues: "office", the default, renders text (cups-filters' generic PDF
# driver), as today's office printers do; "front" is raw, its device an
# AppSocket listener of the test's own; "back" is raw too.
# - With VEK_PRINTER unset, the installer and the user setup print to the
#   office queue the glyphs of their screens in UTF-8, accents and line
#   drawing in the key file and the user file: what --report writes, in code
#   page 437, converted. The installer's first field, longer than its field,
#   is cut as the session cut it, in both.
# - With the raw queue the default, the sample office's report reaches the
#   printer byte for byte as the golden report, and the spool has the same.
# - VEK_PRINTER forces either way: 'raw|lp' sends the office queue the PC's
#   bytes, 'text|lp -d back' sends a raw queue UTF-8 text.
# - An unknown queue shows the printer error with lp's own words.
# Third argument: the listener program. Exit 77 (SKIP) where cupsd cannot run.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
. "$here/print_lib.sh"
listener_program=$3
user_setup=$(dirname "$binary")/vekuser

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

pdf_driver=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
if ! command -v cupsd >/dev/null 2>&1 && [ -x /usr/sbin/cupsd ]; then PATH=$PATH:/usr/sbin; fi
if ! command -v cupsd >/dev/null 2>&1 || ! command -v lp >/dev/null 2>&1 || [ ! -f "$pdf_driver" ]; then
  [ "$(id -u)" -eq 0 ] || skip "cups, cups-client and cups-filters are not installed and this user cannot install them"
  packages="cups cups-client cups-filters"
  apt-get install -y --no-install-recommends $packages >/dev/null 2>&1 ||
    { apt-get update >/dev/null 2>&1 &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $packages \
        >/dev/null 2>&1; } ||
    skip "$packages could not be installed"
  PATH=$PATH:/usr/sbin
fi
command -v iconv >/dev/null 2>&1 || skip "iconv is not installed"

# As root, cupsd runs its backends and filters as lp, which must reach the
# spool folders.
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
chmod 1777 "$cups/tmp"

# Starts cupsd on the port; false when it does not answer there.
start_cupsd() {  # port
  cat >"$cups/root/cupsd.conf" <<CONF
Listen 127.0.0.1:$1
LogLevel info
Browsing No
WebInterface No
DefaultAuthType None
ErrorPolicy abort-job
PreserveJobFiles Yes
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
FileDevice Yes
CONF
  cupsd -f -c "$cups/root/cupsd.conf" -s "$cups/root/cups-files.conf" >"$cups/cupsd.out" 2>&1 &
  cupsd_pid=$!
  for _ in $(seq 200); do
    lpstat -h "127.0.0.1:$1" -r >/dev/null 2>&1 && return 0
    kill -0 "$cupsd_pid" 2>/dev/null || break
    sleep 0.025
  done
  kill "$cupsd_pid" 2>/dev/null || true
  wait "$cupsd_pid" 2>/dev/null || true
  cupsd_pid=""
  return 1
}

# A port nothing listens on, tried until cupsd takes one.
started=""
for _ in 1 2 3 4 5; do
  port=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 40000))
  ss -ltn 2>/dev/null | grep -q "[:.]$port " && continue
  if start_cupsd "$port"; then
    started=yes
    break
  fi
done
[ -n "$started" ] ||
  skip "cupsd could not start: $(tail -n 3 "$cups/cupsd.out" "$cups/log/error_log" 2>/dev/null | tr '\n' ' ')"
export CUPS_SERVER=127.0.0.1:$port

"$listener_program" "$cups/port" "$cups/received" &
listener_pid=$!
for _ in $(seq 200); do
  [ -f "$cups/port" ] && break
  sleep 0.025
done
[ -f "$cups/port" ] || e2e_fail "the listener did not start"

add_queue() {  # name, lpadmin arguments...
  lpadmin -p "$@" -E >"$cups/lpadmin.out" 2>&1 ||
    e2e_fail "lpadmin could not add the queue $1: $(cat "$cups/lpadmin.out")"
}
add_queue office -v file:///dev/null -P "$pdf_driver"
add_queue front -v "socket://127.0.0.1:$(cat "$cups/port")"
add_queue back -v file:///dev/null
lpadmin -d office || e2e_fail "lpadmin could not make office the default queue"

# The document of the next job as the spool keeps it, once its job is queued.
jobs=0
next_document() {
  jobs=$((jobs + 1))
  document=$(printf '%s/spool/d%05d-001' "$cups" "$jobs")
  e2e_wait_for_file "$document" "job $jobs in the spool"
}

# A report in code page 437 as UTF-8 text. iconv takes byte 16, the arrow of
# the installer's grade heading, for a control character; the screen, and so
# the text, shows it as the glyph.
glyphs_of() {  # report file
  iconv -f CP437 -t UTF-8 "$1" | LC_ALL=C sed "s/$(printf '\020')/$(printf '\342\226\272')/g"
}

# The spooled document against --report in the same office, converted from
# code page 437 to UTF-8, the dates masked.
expect_glyphs_of_report() {  # program, code, length of the header's text
  (cd "$office" && "$1" --report "$2") >"$e2e_scratch/report.prn" ||
    e2e_fail "$1 --report $2 failed"
  glyphs_of "$e2e_scratch/report.prn" >"$e2e_scratch/report.txt"
  e2e_mask_date "$e2e_scratch/report.txt" "$3" "$e2e_scratch/expected.txt"
  e2e_mask_date "$document" "$3" "$e2e_scratch/printed.txt"
  cmp "$e2e_scratch/expected.txt" "$e2e_scratch/printed.txt" ||
    e2e_fail "$(basename "$1")'s document in the spool is not its report's glyphs in UTF-8"
}

expect_in_document() {  # UTF-8 text
  grep -qF -- "$1" "$document" || e2e_fail "the document in the spool does not hold '$1'"
}

# The sample office with accents and double lines in the installer's first
# field, longer than its 40 characters, and in the sample user's name.
e2e_sample_office
{
  printf 'Caf\202 M\201ller \311\315\315\273 Rechtsanw\204lte und Notare zu Ostbr\201cke\r\n'
  tail -n +2 "$source_dir/demo/keys/key.DM"
} >"$office/keys/key.DM"
LC_ALL=C awk -v name="$(printf 'J\201rgen Sch\204fer \315\315 Empfang')" \
  'NR == 9 { print name; next } { print }' "$source_dir/demo/col-parm.DEM" >"$office/col-parm.DEM"

e2e_start "$office" "'$binary' /DEM DM"
e2e_print_report
e2e_exit_installer
e2e_stop
next_document
expect_glyphs_of_report "$binary" DM 26
expect_in_document "$(printf '\r\nUser  Name         :Caf\303\251 M\303\274ller \342\225\224\342\225\220\342\225\220\342\225\227 Rechtsanw\303\244lte und Notar\r\n')"

e2e_start "$office" "'$user_setup' /x y"
e2e_wait_for "User Initials :"
e2e_wait_for_cursor 3 20
e2e_type "DEM"
e2e_wait_for_cursor 3 48
e2e_leave_user_setup n y
e2e_stop
next_document
expect_glyphs_of_report "$user_setup" DEM 25
expect_in_document "$(printf 'User Name :J\303\274rgen Sch\303\244fer \342\225\220\342\225\220 Empfang\r\n')"
# The colour legend's vertical lines.
expect_in_document "$(printf '\342\224\202')"

# The raw queue as the default: the PC's bytes, also at the printer.
lpadmin -d front || e2e_fail "lpadmin could not make front the default queue"
e2e_sample_office
e2e_start "$office" "'$binary' /DEM DM"
e2e_print_report
e2e_wait_for "Exit Instalation of Application Y/N"
# The spooler's "request id is ..." is kept off the screen.
if e2e_screen | grep -qF "request id"; then e2e_fail "the spooler wrote on the screen"; fi
e2e_type "y"
e2e_wait_for "[exit 0]"
e2e_stop
next_document
e2e_expect_report "$document"
for _ in $(seq 800); do
  [ -f "$cups/received" ] && break
  sleep 0.025
done
[ -f "$cups/received" ] ||
  e2e_fail "no job reached the listener: $(tail -n 5 "$cups/log/error_log" | tr '\n' ' ')"
e2e_expect_report "$cups/received"
lpadmin -d office || e2e_fail "lpadmin could not make office the default queue"

# Either way by force.
e2e_start "$office" "VEK_PRINTER='raw|lp' '$binary' /DEM DM"
e2e_print_report
e2e_exit_installer
e2e_stop
next_document
e2e_expect_report "$document"

e2e_start "$office" "VEK_PRINTER='text|lp -d back' '$binary' /DEM DM"
e2e_print_report
e2e_exit_installer
e2e_stop
next_document
glyphs_of "$source_dir/tests/golden/installer_report.prn" >"$e2e_scratch/expected.txt"
e2e_mask_date "$document" 26 "$e2e_scratch/printed.txt"
cmp "$e2e_scratch/expected.txt" "$e2e_scratch/printed.txt" ||
  e2e_fail "the raw queue forced to text did not get the golden report's glyphs in UTF-8"

# lp says why it took no job; Esc gives the report up.
e2e_start "$office" "VEK_PRINTER='|lp -d nosuch' LC_ALL=C.UTF-8 '$binary' /DEM DM"
e2e_print_report
e2e_wait_for "Printer Error - Hit Any Key To Continue Or Esc to Quit"
e2e_wait_for "lp: Error - The printer or class does not exist."
e2e_keys Escape
e2e_exit_installer
echo "ok"
