# Front door: `make` builds, `make test` builds and runs every test (also under
# AddressSanitizer and UndefinedBehaviorSanitizer), `make demo` opens the
# installer on a scratch copy of the sample office in demo/, `make demo-user`
# the user setup on the same scratch office (type DEM for the sample user),
# `make check-hard` the reliability checks of tests/hard/ in full,
# `make bench` measures both programs in a terminal beside dialog, whiptail and
# a minimal ncursesw program, `make install`, `make package` and `make screens`
# install, package and draw the pictures of the screens, `make fuzz` runs each
# libFuzzer target for FUZZ_SECONDS (clang-14). Each target first installs the
# Debian packages it needs that are missing (tools/install-deps).

JOBS := $(shell nproc 2>/dev/null || echo 2)

# What each target needs from Debian is installed first when missing
# (tools/install-deps); the set is the target's, and its prerequisites share it.
DEPS_SET := build
test check-hard: DEPS_SET := test
bench: DEPS_SET := bench
fuzz: DEPS_SET := fuzz
package: DEPS_SET := package
lint format: DEPS_SET := lint

# configure BUILD-FOLDER, OPTIONS: Ninja where it is installed, for a new
# build folder only (a folder keeps the generator it was made with).
configure = cmake -S . -B $(1) $$(test -f $(1)/CMakeCache.txt || ! command -v ninja >/dev/null || echo -G Ninja) $(2)

.PHONY: all deps build programs build-sanitizers test check-hard fuzz bench demo demo-user install package screens clean

all: build

deps:
	@sh tools/install-deps $(DEPS_SET)

build: deps
	$(call configure,build)
	cmake --build build -j $(JOBS)

build-sanitizers: deps
	$(call configure,build-sanitizers,-DWITH_SANITIZERS=ON)
	cmake --build build-sanitizers -j $(JOBS)

# Only the programs: running them needs no test tool.
programs: deps
	$(call configure,build)
	cmake --build build -j $(JOBS) --target vekinstl vekuser

# Each build's tests under a heading that names it, in lines that fit an
# 80-column terminal, with a failing test's output (tools/run_tests.pl).
test: build build-sanitizers
	@perl tools/run_tests.pl build plain "The plain build" $(JOBS)
	@perl tools/run_tests.pl build-sanitizers sanitizers "The sanitizer build (ASan, UBSan)" $(JOBS)

# The resize storm runs the sanitizer build, which must be as new as the sources.
check-hard: build build-sanitizers
	sh tests/hard/run.sh --full build/bin

bench: build
	sh bench/run.sh

FUZZ_SECONDS := 30

fuzz: deps
	CC=clang-14 CXX=clang++-14 $(call configure,build-fuzz,-DWITH_FUZZERS=ON -DWITH_TESTS=OFF)
	cmake --build build-fuzz -j $(JOBS)
	sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

demo: programs
	rm -rf demo-run
	cp -r demo demo-run
	cd demo-run && ../build/bin/vekinstl /DEM DM

demo-user: programs
	rm -rf demo-run
	cp -r demo demo-run
	cd demo-run && ../build/bin/vekuser /DEM DM

# Formatting (.clang-format) of every C++ file and clang-tidy (.clang-tidy) on
# every source the build compiles; fails on a finding.
.PHONY: lint format
lint: build
	sh tools/lint.sh build $(JOBS)

# Formats every C++ file in place as .clang-format says (what make lint checks).
format: deps
	sh tools/lint.sh --format

# `make install PREFIX=/usr DESTDIR=/tmp/stage` stages an install; both are optional.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# The Debian package, in build/package/.
package: build
	cd build && cpack -G DEB

# The pictures of the screens in docs/screens, drawn anew from the sample office.
screens: build
	build/bin/screen_pictures demo docs/screens

clean:
	rm -rf build build-sanitizers build-fuzz demo-run
