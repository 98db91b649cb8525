#!/bin/sh
# The Debian package as an operator gets it: built with `make package`,
# installed with apt, vekinstl run from PATH in tmux on a scratch copy of the
# sample office it ships, and removed again. Needs root, or sudo.
set -eu
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
package=vek-setup

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

remove_package() {
  if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get remove -y --purge "$package" >/dev/null
  fi
}

cd "$source_dir"
make package
deb=$(ls build/package/"$package"_*.deb)

# Debian's checks of a package, also the pedantic ones; the package's
# overrides say why each tag they let pass does not apply.
lintian --display-info --pedantic --fail-on error,warning "$deb" ||
  { echo "FAIL: lintian finds errors or warnings in $deb" >&2; exit 1; }

# An earlier run's package of the same version would hide this build.
remove_package
trap 'remove_package' EXIT
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "./$deb"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The package a shared library comes from; where /lib is a link to /usr/lib,
# dpkg knows the file under the name its package gave it.
library_package() {
  for name in "$1" "$(realpath "$1")" "/usr$1" "${1#/usr}"; do
    found=$(dpkg-query -S "$name" 2>/dev/null | head -n 1) && [ -n "$found" ] && {
      echo "${found%%:*}"
      return 0
    }
  done
  return 1
}

[ "$(command -v vekinstl)" = /usr/bin/vekinstl ] || fail "vekinstl is not on PATH in /usr/bin"
[ "$(readlink /usr/bin/VEKINSTL)" = vekinstl ] || fail "VEKINSTL does not link to vekinstl"
[ "$(readlink /usr/bin/VEKUSER)" = vekuser ] || fail "VEKUSER does not link to vekuser"
for page in vekinstl vekuser; do
  gzip -t "/usr/share/man/man1/$page.1.gz" 2>/dev/null || fail "the manual page of $page is not installed compressed"
  dos_page=/usr/share/man/man1/$(echo "$page" | tr a-z A-Z).1.gz
  [ "$(readlink "$dos_page")" = "$page.1.gz" ] || fail "$dos_page does not link to $page.1.gz"
done
# man finds the pages under the DOS names, and their header names the volume
# as on Linux, without the "BSD" of groff's default (man comes with lintian).
for name in VEKINSTL VEKUSER; do
  header=$(MANWIDTH=80 man -P cat "$name" 2>/dev/null | head -n 1)
  case $header in
    *BSD*) fail "man $name: the header names BSD: $header" ;;
    "$name(1)"*"General Commands Manual"*) ;;
    *) fail "man $name: no page, or an unexpected header: $header" ;;
  esac
done
# The programs take the system's shared libraries, the C++ runtime among them,
# so that their security updates reach the programs; the package depends on
# the package of each library they load.
depends=$(dpkg-deb -f "$deb" Depends)
for program in vekinstl vekuser; do
  libraries=$(ldd "/usr/bin/$program") || fail "ldd cannot read /usr/bin/$program"
  case $libraries in *"not found"*) fail "/usr/bin/$program misses a library: $libraries" ;; esac
  case $libraries in
    *libstdc++.so.6*) ;;
    *) fail "/usr/bin/$program does not load the system's libstdc++" ;;
  esac
  for library in $(echo "$libraries" | awk '$2 == "=>" && $3 ~ /^\// {print $3}'); do
    owner=$(library_package "$library") || fail "no installed package holds $library"
    case ", $depends," in
      *", $owner "* | *", $owner,"*) ;;
      *) fail "/usr/bin/$program loads $library of $owner, which Depends ($depends) does not name" ;;
    esac
  done
done
for document in README.md changelog; do
  gzip -t "/usr/share/doc/$package/$document.gz" 2>/dev/null ||
    fail "/usr/share/doc/$package/$document is not installed compressed"
done
sample=/usr/share/doc/$package/sample-office
vekinstl --check DM >/dev/null 2>&1 && fail "--check found a key file in the current folder"

# The shared end-to-end helpers, on the installed program and a scratch office.
set -- "$(command -v vekinstl)" "$source_dir"
. "$source_dir/tests/e2e/lib.sh"
trap 'e2e_stop; rm -rf "$e2e_scratch"; remove_package' EXIT
office=$(mktemp -d "$e2e_scratch/office.XXXXXX")
cp -r "$sample/." "$office"
(cd "$office" && vekinstl --check DM) || fail "the shipped sample office does not check clean"

e2e_start "$office" vekinstl /DEM DM
e2e_wait_for "Screen #1 of 8"
e2e_keys Escape
e2e_wait_for "Save Ammendments of Key File Y/N"
e2e_keys n
e2e_wait_for "Print Instalation Details Y/N"
e2e_keys n
e2e_wait_for "Exit Instalation of Application Y/N"
e2e_keys y
e2e_wait_for "[exit 0]"
e2e_stop

remove_package
trap 'rm -rf "$e2e_scratch"' EXIT
[ ! -e /usr/bin/vekinstl ] && [ ! -e /usr/bin/VEKINSTL ] || fail "the package left its programs"
echo "package: ok"
