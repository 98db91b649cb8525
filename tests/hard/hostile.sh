#!/bin/sh
# Hostile starts and hostile data files, for both programs. Standard input
# /dev/null, standard output a file or a pipe, TERM unset, dumb or unknown:
# the program must end within 1 s with a message on standard error and write
# no escape byte where no terminal is. A terminal closed mid-session must end
# it within 1 s. A data file that is a FIFO, a folder, a device, a link to
# /dev/zero or 100 MB large must be refused within 1 s (the installer's "Bad
# Application Key File" message; the user setup, for which a file it cannot
# read is a new user, its new-user question), and the program must then
# wait without spinning (under 50 ms of processor time in a second) and
# without having grown (at most 64 MB resident at its peak). The short run
# allows 5 s instead of 1 s, so that a busy machine does not fail it.
. "$(dirname "$0")/lib.sh" "$@"
. "$(dirname "$0")/terminal_lib.sh"

if ! command -v tmux >/dev/null; then
  skip "hostile" "tmux is not installed"
  exit 0
fi

limit_ms=$(full_or_short 1000 5000)
limit="$((limit_ms / 1000)) s"
# The short run tries the installer on the kinds of file it reads differently.
programs=$(full_or_short "vekinstl vekuser" vekinstl)
kinds=$(full_or_short "fifo folder device link-to-zero 100MB" "fifo link-to-zero 100MB")

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# A process that has ended but waits for its parent to collect it is a zombie.
running() {
  state=$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null)
  [ -n "$state" ] && [ "$state" != Z ]
}

# Escape bytes and C1 controls as UTF-8 (C2 80 to C2 9F); none may reach a file.
has_escapes() { LC_ALL=C grep -qaP '\x1b|\xc2[\x80-\x9f]' "$1"; }

# Start cases: name and how the program's streams are set up.
start_cases="stdin-null|'\$p' /DEM DM </dev/null 2>.err
stdout-file|'\$p' /DEM DM >.out 2>.err
stdout-pipe|('\$p' /DEM DM 2>.err; echo \$? >.status) | cat >.out
term-unset|env -u TERM '\$p' /DEM DM 2>.err
term-dumb|TERM=dumb '\$p' /DEM DM 2>.err
term-unknown|TERM=vek-no-such-terminal '\$p' /DEM DM 2>.err
term-escape|TERM=\$(printf 'x\\033[2Jterm') '\$p' /DEM DM 2>.err"

for program in $programs; do
  tried=0 slow=0 escaped=0 escape_tried=0
  while IFS='|' read -r name command; do
    office=$scratch/start-$program-$name
    new_office "$office"
    command=$(echo "$command" | sed "s|\\\$p|$bin/$program|g")
    term_start -- "t0=\$(date +%s%N); $command; status=\$?; [ -f .status ] && status=\$(cat .status); t1=\$(date +%s%N); echo \"[end \$status \$(( (t1 - t0) / 1000000 ))]\""
    tried=$((tried + 1))
    ok=0
    if term_wait_for "[end 1 " 400; then
      took=$(term_screen | sed -n 's/.*\[end 1 \([0-9]*\)\].*/\1/p' | head -n 1)
      [ "${took:-99999}" -lt "$limit_ms" ] && grep -q "^$program: ." "$office/.err" && ok=1
    fi
    [ $ok = 1 ] || { slow=$((slow + 1)); echo "  $program $name: no message and end within $limit_ms ms"; }
    for stream in .out .err; do
      [ -f "$office/$stream" ] || continue
      escape_tried=$((escape_tried + 1))
      if has_escapes "$office/$stream"; then
        escaped=$((escaped + 1))
        echo "  $program $name: escape bytes in $stream"
      fi
    done
    term_stop
  done <<EOF_CASES
$start_cases
EOF_CASES
  figure "hostile start $program: ends within $limit with a message" "$tried" "$slow"
  figure "hostile start $program: no escape bytes in a file or pipe" "$escape_tried" "$escaped"

  # The terminal goes away while the program waits for a key.
  office=$scratch/closed-$program
  new_office "$office"
  term_start -- "'$bin/$program' /DEM DM"
  lost=1
  if term_wait_cursor_shown && pid=$(term_program "$program"); then
    start=$(now_ms)
    term_stop
    while running "$pid" && [ $(($(now_ms) - start)) -lt "$limit_ms" ]; do sleep 0.01; done
    if running "$pid"; then
      kill -KILL "$pid"
      echo "  $program: still running $limit_ms ms after its terminal closed"
    else
      lost=0
    fi
  fi
  term_stop
  figure "hostile start $program: terminal closed mid-session, ends within $limit" 1 "$lost"
done

# Hostile data files.
make_hostile() {  # kind path
  rm -f "$2"
  case $1 in
    fifo) mkfifo "$2" ;;
    folder) mkdir "$2" ;;
    device) mknod "$2" c 1 3 2>/dev/null || ln -s /dev/null "$2" ;;
    link-to-zero) ln -s /dev/zero "$2" ;;
    100MB) truncate -s 100M "$2" ;;
  esac
}

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

for program in $programs; do
  tried=0 late=0 spinning=0 grown=0
  for kind in $kinds; do
    office=$scratch/file-$program-$kind
    new_office "$office"
    tried=$((tried + 1))
    refused=0
    case $program in
      vekinstl)
        make_hostile "$kind" "$office/keys/key.DM"
        start=$(now_ms)
        term_start -- "'$bin/$program' /DEM DM"
        term_wait_for "Bad Application Key File" 400 && refused=1
        ;;
      vekuser)
        make_hostile "$kind" "$office/col-parm.DEM"
        term_start -- "'$bin/$program' /DEM DM"
        term_wait_for "User Initials :" && term_wait_for_cursor 3 20
        start=$(now_ms)
        term_type DEM
        term_wait_for "The User File Could Not Be Read" 400 && refused=1
        ;;
    esac
    [ $refused = 1 ] && [ $(($(now_ms) - start)) -lt "$limit_ms" ] || {
      late=$((late + 1))
      echo "  $program $kind: not refused within $limit_ms ms"
    }
    if pid=$(term_program "$program"); then
      before=$(cpu_ticks "$pid")
      sleep 1
      after=$(cpu_ticks "$pid")
      # Clock ticks are hundredths of a second: 5 are 50 ms.
      [ $((after - before)) -le 5 ] || {
        spinning=$((spinning + 1))
        echo "  $program $kind: $((after - before))0 ms of processor time in a second"
      }
      [ "$(peak_kb "$pid")" -le 65536 ] || {
        grown=$((grown + 1))
        echo "  $program $kind: $(peak_kb "$pid") kB resident at its peak"
      }
    else
      spinning=$((spinning + 1))
      grown=$((grown + 1))
      echo "  $program $kind: the program was gone"
    fi
    term_stop
  done
  figure "hostile files $program: refused within $limit" "$tried" "$late"
  figure "hostile files $program: no spinning after" "$tried" "$spinning"
  figure "hostile files $program: no memory growth" "$tried" "$grown"
done
