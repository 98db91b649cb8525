#!/bin/sh
# `make bench`: the terminal benchmark, with Debian's dialog and whiptail
# (its peers) installed first when they are missing.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps bench
exec build/bin/terminal_bench build/bin demo
