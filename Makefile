# Front door: each target installs missing packages, configures and builds.
# One compile job per core, but no more than one per 3 GiB of memory:
# sanitizer builds of the larger tests take well over 1 GiB each.
JOBS ?= $(shell n=$$(nproc); m=$$(awk '/MemTotal/ {print int($$2 / 3145728)}' /proc/meminfo); [ $$m -lt 1 ] && m=1; [ $$m -lt $$n ] && n=$$m; echo $$n)
FILE ?=
# make fuzz: seconds per target, and how many targets run at once.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1

.PHONY: run test bench asan fuzz deps deps-test build build-test build-asan build-fuzz install uninstall clean

# Where `make install` puts the program; DESTDIR is honoured as usual.
PREFIX ?= /usr/local
CONFIGURE = cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	@sh cmake/deps.sh deps/debian-packages.txt

deps-test:
	@sh cmake/deps.sh deps/debian-packages.txt deps/test-packages.txt

# A new build folder made for running or installing leaves the tests out; one
# that `make test` made keeps them, and only the program is built here.
build: deps
	@[ -f build/CMakeCache.txt ] || $(CONFIGURE) -DBUILD_TESTING=OFF >/dev/null
	@cmake --build build -j $(JOBS) --target quillmere

build-test: deps-test
	@$(CONFIGURE) -DBUILD_TESTING=ON >/dev/null
	@cmake --build build -j $(JOBS)

run: build
	./build/quillmere_app/quillmere $(FILE)

test: build-test
	cd build && ctest --output-on-failure -j $(JOBS)

install: build
	@cmake --build build -j $(JOBS) --target quillmere quillmere_icons
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# Removes what the last `make install` laid out, as its manifest lists it
# (give the same DESTDIR).
uninstall:
	@DESTDIR="$(DESTDIR)" cmake -P cmake/uninstall.cmake build/install_manifest.txt

# The benchmarks, then the photographs converted beside chafa (libchafa and
# the chafa command, from the bench packages).
bench: deps-test
	@sh cmake/deps.sh deps/bench-packages.txt
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMERE_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do echo "== $$b"; $$b; done
	@echo "== bench/chafa_compare.sh"; sh bench/chafa_compare.sh

build-asan: deps-test
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLMERE_SANITIZE=ON -DBUILD_TESTING=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)

# intercept_tls_get_addr=0: the runtime's record of dynamic TLS blocks can
# hold a bogus range after GTK's start (a block beginning near address 0x1000),
# and the leak check at exit then dies reading it. Leaks are still found:
# only the runtime's own record of those blocks is off.
asan: build-asan
	cd build-asan && LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan.supp ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every library built with libFuzzer's coverage and both sanitizers by
# clang 19; each target runs FUZZ_SECONDS from its seeds.
build-fuzz: deps-test
	@sh cmake/deps.sh deps/fuzz-packages.txt
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMERE_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_all

fuzz: build-fuzz
	@bash cmake/fuzz.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

clean:
	rm -rf build build-asan build-bench build-fuzz
