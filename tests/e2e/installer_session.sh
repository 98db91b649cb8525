#!/bin/sh
# A first session in a real terminal: log in, create the missing key file,
# leave the screens, save, and exit; then check the farewell line, the exit
# status and the key file's bytes.
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

e2e_empty_office
mkdir "$office/keys"
cp "$source_dir/demo/col-parm.DEM" "$office/col-parm.ABC"

e2e_start "$office" "'$binary' abc NW"

e2e_wait_for "Please Enter Your User Code"
e2e_type "abc"
e2e_wait_for "Enter  Application     Code"
e2e_type "nw"
e2e_keys Enter
e2e_wait_for "The Called Key File Was Not Found - Please Press A Key OR C To Create"
e2e_type "c"
e2e_wait_for "Screen #1 of 8"
e2e_leave_installer y n
e2e_screen | grep -qF "                  Returning   To   System    From  VEKINSTL" ||
  e2e_fail "no farewell line"

expected=$e2e_scratch/expected
for line in $(seq 283); do
  case $line in
    14) printf '\\VEK\\\r\n' ;;
    15) printf '\\VEK\\data\\\r\n' ;;
    16) printf '65\r\n' ;;
    17) printf '12\r\n' ;;
    48) printf '80\r\n' ;;
    66 | 67 | 68 | 69) printf '%03d\r\n' $((line - 65)) ;;
    *) printf '\r\n' ;;
  esac
done >"$expected"
cmp "$expected" "$office/keys/key.NW" || e2e_fail "the key file differs from the expected bytes"
echo "ok"
