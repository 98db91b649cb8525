# Front door: `make` builds, `make test` builds and runs every test (also under
# AddressSanitizer and UndefinedBehaviorSanitizer), `make demo` opens the
# installer on a scratch copy of the sample office in demo/, `make demo-user`
# the user setup on the same scratch office (type DEM for the sample user),
# `make check-hard` the reliability checks of tests/hard/ in full,
# `make bench` measures both programs in a terminal beside dialog, whiptail and
# a minimal ncursesw program, `make install`, `make package` and `make screens`
# install, package and draw the pictures of the screens, `make fuzz` runs each
# libFuzzer target for FUZZ_SECONDS (clang-14).

GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build build-sanitizers test check-hard fuzz bench demo demo-user install package screens clean

all: build

build:
	cmake -S . -B build $(GENERATOR)
	cmake --build build -j $(JOBS)

build-sanitizers:
	cmake -S . -B build-sanitizers $(GENERATOR) -DWITH_SANITIZERS=ON
	cmake --build build-sanitizers -j $(JOBS)

test: build build-sanitizers
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-sanitizers && ctest --output-on-failure -j $(JOBS)

# The resize storm runs the sanitizer build, which must be as new as the sources.
check-hard: build build-sanitizers
	sh tests/hard/run.sh --full build/bin

bench: build
	sh bench/run.sh

FUZZ_SECONDS := 30

fuzz:
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz $(GENERATOR) -DWITH_FUZZERS=ON -DWITH_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)
	sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

demo: build
	rm -rf demo-run
	cp -r demo demo-run
	cd demo-run && ../build/bin/vekinstl /DEM DM

demo-user: build
	rm -rf demo-run
	cp -r demo demo-run
	cd demo-run && ../build/bin/vekuser /DEM DM

# Formatting (.clang-format) of every C++ file and clang-tidy (.clang-tidy) on
# every source the build compiles; fails on a finding.
.PHONY: lint
lint: build
	sh tools/lint.sh build $(JOBS)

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
