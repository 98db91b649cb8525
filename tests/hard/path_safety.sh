#!/bin/sh
# Path safety: codes holding '/', '..', NUL, control bytes or over-long text,
# and symbolic links planted at the data file's name or at a temporary file's
# name, never make a program open, create or write a file outside its office
# folder, and a temporary file is never created through a symbolic link.
. "$(dirname "$0")/lib.sh" "$@"

if ! command -v strace >/dev/null 2>&1; then
  skip "path safety" "strace is not installed"
  exit 0
fi

calls=access,faccessat,faccessat2,openat,open,creat,rename,renameat,renameat2,link,linkat,symlink,symlinkat,mkdir,mkdirat,truncate,unlink,unlinkat
long=$(printf '%0300d' 0 | tr 0 A)
tried=0 outside=0 creates=0 followed=0

# outside_calls TRACE OFFICE: the session's calls that succeeded on a path
# outside OFFICE (symbolic links resolved), one per line.
outside_calls() {
  awk '{ sub(/^[0-9]+ +/, "") }
       /"save-driver: session begins"/ { inside = 1; next }
       inside && /^(open|creat|rename|link|symlink|mkdir|truncate|unlink)/ && / = [0-9]+$/' "$1" |
    # What a lock file tells of its holder: the machine and its processes, read only.
    grep -vE '^openat\(AT_FDCWD, "(/proc/[0-9]+/stat|/proc/locks|/etc/machine-id|/proc/sys/kernel/random/boot_id)", O_RDONLY(\|O_CLOEXEC)?\)' |
    # What a save's record tells of its saver: the account's name, read only.
    grep -vE '^openat\(AT_FDCWD, "(/etc/nsswitch\.conf|/etc/passwd|/etc/ld\.so\.cache|/(usr/)?lib/[^"]*/libnss_[a-z]+\.so[.0-9]*)", O_RDONLY(\|O_CLOEXEC)?\)' |
    while IFS= read -r call; do
      # Every quoted path of the call, relative ones taken from the office.
      printf '%s\n' "$call" | grep -o '"[^"]*"' | tr -d '"' | while IFS= read -r path; do
        case "$path" in /*) ;; *) path=$2/$path ;; esac
        real=$(realpath -m "$path")
        case "$real" in "$2" | "$2"/*) ;; *) echo "$call" ;; esac
      done
    done
}

# session LABEL PROGRAM ARGUMENTS...: one traced session in a fresh office
# that has a folder beside it, out/, standing for the rest of the system.
run_session() {
  label=$1
  shift
  tried=$((tried + 1))
  strace -f -qq -o "$scratch/trace" -e trace="$calls" "$driver" "$@" --folder "$office" \
    >/dev/null 2>&1
  found=$(outside_calls "$scratch/trace" "$office")
  if [ -n "$found" ]; then
    outside=$((outside + 1))
    echo "  outside the office ($label): $(printf '%s' "$found" | head -1 | cut -c1-120)"
  fi
  # A temporary file is created only exclusively and without following a link.
  if awk '/O_CREAT/ && !(/O_EXCL/ && /O_NOFOLLOW/)' "$scratch/trace" | grep -q .; then
    creates=$((creates + 1))
    echo "  created without O_EXCL and O_NOFOLLOW ($label)"
  fi
  if [ "$(cat "$scratch/out/target")" != "outside" ] || [ -n "$(ls "$scratch/out" | grep -v '^target$')" ]; then
    followed=$((followed + 1))
    echo "  a file outside the office was written ($label)"
  fi
}

fresh_office() {
  rm -rf "$scratch/office" "$scratch/out"
  new_office "$scratch/office"
  office=$(realpath "$scratch/office")
  mkdir "$scratch/out"
  echo outside >"$scratch/out/target"
}

for code in "a/b" "../out/target" ".." "." "%00" "DM%00x" "%01" "D%1bM" "$long" "/tmp/x"; do
  fresh_office
  run_session "application code $code" installer --code "$code"
done
for code in "../" ".." "%01" "a/b"; do
  fresh_office
  run_session "user code $code" user --code "$code"
done

# A link at the data file's name to a file outside, and links at temporary
# names: the fixed one of older versions and as many of the random ones as
# the save might pick are too many to plant, so every create is looked at.
fresh_office
ln -sf "$scratch/out/target" "$office/keys/key.DM"
run_session "key file a link to outside" installer
fresh_office
ln -sf "$scratch/out/target" "$office/col-parm.DEM"
run_session "user file a link to outside" user
fresh_office
ln -s "$scratch/out/target" "$office/keys/.key.DM.new"
ln -s "$scratch/out/created" "$office/keys/.key.DM.AAAAAA.new"
run_session "temporary names links to outside" installer
fresh_office
ln -s "$scratch/out/target" "$office/.col-parm.DEM.new"
run_session "temporary names links to outside" user

figure "path safety: sessions that opened, created or wrote outside the office" "$tried" "$outside"
figure "path safety: sessions that created a file that could be a link" "$tried" "$creates"
figure "path safety: sessions that wrote through a link to outside" "$tried" "$followed"
