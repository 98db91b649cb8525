#!/bin/sh
# `make bench`: the terminal benchmark, with Debian's dialog and whiptail
# (its peers) installed first when they are missing. Each figure is printed
# beside its median in bench/previous_figures.tsv, and this run's medians are
# kept in build/bench_figures.tsv.
set -eu
cd "$(dirname "$0")/.."
sh tools/install-deps bench
exec build/bin/terminal_bench --previous bench/previous_figures.tsv \
  --record build/bench_figures.tsv build/bin demo
