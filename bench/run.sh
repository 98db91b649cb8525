#!/bin/sh
# `make bench`: the terminal benchmark, with Debian's dialog and whiptail
# installed first when they are missing.
set -eu
cd "$(dirname "$0")/.."
missing=""
for command in dialog whiptail; do
  command -v "$command" >/dev/null 2>&1 || missing="$missing $command"
done
if [ -n "$missing" ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi
exec build/bin/terminal_bench build/bin demo
