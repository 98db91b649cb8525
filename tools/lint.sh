#!/bin/sh
# `make lint`: every C++ file formatted as .clang-format says, and every source
# the build compiles clean under .clang-tidy. Fails on either kind of finding,
# after printing all of that kind.
#
#   sh tools/lint.sh BUILD_DIR [JOBS]    BUILD_DIR holds compile_commands.json
#   sh tools/lint.sh --format             `make format`: formats every C++ file
#
# Another release of clang-format formats some lines otherwise; CLANG_FORMAT
# and CLANG_TIDY name other programs.
set -eu
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format-14}
clang_tidy=${CLANG_TIDY:-clang-tidy-14}

cpp_files() {
  find bench console fuzz installer platform tests tools usersetup \
    -name '*.cpp' -o -name '*.h' | sort
}

if [ "${1:-}" = --format ]; then
  cpp_files | xargs "$clang_format" -i
  echo "format: $(cpp_files | wc -l) files formatted by $clang_format"
  exit 0
fi

build=$1
jobs=${2:-2}
cpp_files >"$build/lint-format-files"
if ! xargs "$clang_format" --dry-run --Werror <"$build/lint-format-files"; then
  echo "lint: $clang_format would change the lines above ($clang_format -i FILE)" >&2
  exit 1
fi

# The fuzz targets are compiled only by a build of their own (make fuzz). The
# build's flags are GCC's, whose -Wconversion leaves sign conversions out, as
# clang's does not (cmake/Warnings.cmake).
sed -n 's/^ *"file": "\(.*\)",*$/\1/p' "$build/compile_commands.json" | sort -u \
  >"$build/lint-tidy-files"
if ! xargs -P "$jobs" -n 4 "$clang_tidy" -p "$build" --quiet --warnings-as-errors='*' \
  --extra-arg=-Wno-sign-conversion <"$build/lint-tidy-files" 2>"$build/lint-tidy-log"; then
  grep -v ' warnings\( and [0-9]* errors\?\)\? generated\.$' "$build/lint-tidy-log" >&2 || true
  echo "lint: $clang_tidy findings above" >&2
  exit 1
fi
echo "lint: $(wc -l <"$build/lint-format-files") files formatted," \
  "$(wc -l <"$build/lint-tidy-files") sources clean under $clang_tidy"
