# Shared by the checks: the run's length, figure and skip lines, a scratch
# folder removed at exit, and the sample office.
#
#   . "$(dirname "$0")/lib.sh" "$@"
#
# sets hard_mode (short or full), bin (HARD_BIN), source (HARD_SOURCE) and
# scratch (a fresh folder), and defines:
#   figure WHAT TRIED FAILED [informational]
#   skip WHAT REASON
#   full_or_short FULL SHORT   prints FULL in a full run, SHORT in a short one
#   new_office DIR             copies the sample office into DIR
#   on_exit COMMAND            runs COMMAND before the scratch folder goes

case "${1:-}" in
  --full) hard_mode=full ;;
  --short) hard_mode=short ;;
  *) echo "usage: $0 --short|--full" >&2; exit 2 ;;
esac
bin=${HARD_BIN:?HARD_BIN names the folder of the built programs}
source=${HARD_SOURCE:-$(cd "$(dirname "$0")/../.." && pwd)}
driver=$bin/save_driver

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vek-hard.XXXXXX")
exit_commands=""
on_exit() { exit_commands="$1; $exit_commands"; }
cleanup() {
  eval "$exit_commands"
  chattr -R -i "$scratch" 2>/dev/null
  chmod -R u+rwX "$scratch" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

figure() {
  if [ "${4:-}" = informational ]; then
    echo "$1: tried $2, failed $3 (informational)"
  else
    echo "$1: tried $2, failed $3"
  fi
}

skip() { echo "SKIP: $1: $2"; }

full_or_short() { if [ "$hard_mode" = full ]; then echo "$1"; else echo "$2"; fi; }

new_office() {
  mkdir -p "$1"
  cp -r "$source/demo/." "$1/"
}

# The system calls of the save in a trace of the driver (strace -o, one
# process): one line "NAME N" for each, N counting the calls of NAME from the
# start of the trace, as strace's when= does.
save_calls() {
  awk '{ name = $0; sub(/\(.*/, "", name); seen[name]++ }
       /"save-driver: save begins"/ { inside = 1; next }
       /"save-driver: save ends"/ { exit }
       inside { print name, seen[name] }' "$1"
}

# Traces one save by the driver (arguments as for save_driver) into FILE.
trace_save() {
  trace_file=$1
  shift
  strace -qq -o "$trace_file" "$driver" "$@" >/dev/null
}

# The bytes, mode, owner and group of a file, to tell versions apart.
file_state() { stat -c '%a %u %g' "$1"; }

# The saves of two drivers (their output lines: result=, read=, wrote=,
# shape=; the part of a version before a slash names a writer's tag and
# session) checked as one chain: with the changed-file question answered no,
# each save is based on the version before it, every saved version is on the
# chain from the first version, and the chain ends at the file as it is left.
# Prints the lines, the torn files, the wrong results and the overwrites
# unasked.
check_chain() {  # first version, last version, the drivers' outputs
  awk -v first="$1" -v final="$2" '
    function version(text) { sub(/\/.*/, "", text); return text }
    { total++ }
    / shape=bad / { torn++ }
    /^result=saved / {
      read = $0; sub(/.* read=/, "", read); sub(/ wrote=.*/, "", read)
      wrote = $0; sub(/.* wrote=/, "", wrote); sub(/ shape=.*/, "", wrote)
      if (version(read) in next_of) unasked++
      next_of[version(read)] = version(wrote)
      saved[version(wrote)] = 1
      saves++
    }
    /^result=(failed|unfinished) / { wrong++ }
    END {
      at = version(first)
      for (step = 0; (at in next_of) && step <= saves; step++) { at = next_of[at]; reached[at] = 1 }
      for (v in saved) if (!(v in reached)) wrong++
      if (at != version(final)) wrong++
      printf "%d %d %d %d\n", total, torn, wrong, unasked
    }' "$3" "$4"
}
