# The two commands: `make run` and `make test`. Both set up a fresh machine first: `make run`
# (and `make install`) with what building and running the programs needs, `make test` (and
# `make bench`) with the test tools besides.
JOBS ?= $(shell nproc)
BUILD := build
ASAN := build-asan
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: run test bench build programs install deps deps-test screenshots clean

deps:
	@tools/check-packages.sh run

deps-test:
	@tools/check-packages.sh test

# The programs and the files beside them in build/bin; no test, benchmark or test tool.
programs: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target programs

build: deps-test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Starts the suite's main program on the demo machine (or the machine ZAM_CONFIG names).
run: programs
	@./tools/run-main.sh $(BUILD)/bin

# The programs to $(DESTDIR)$(PREFIX)/bin, their resource and help files to share/zam, the
# manual pages to share/man.
install: programs
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

test: deps-test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DZAM_TESTS=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 300
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DZAM_SANITIZE=ON -DZAM_BENCH=OFF -DCMAKE_UNITY_BUILD=ON -DZAM_TESTS=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 600

# The README's pictures and text captures in docs/images, made from the key scripts in
# tools/shots on a new demo machine each.
# The VGA console font they are drawn in comes with the test packages (console-data).
screenshots: deps-test
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target screenshot zamprep
	@tools/make-screenshots.sh $(BUILD)/bin docs/images

# badblocks (e2fsprogs) is the scan benchmark's peer.
bench: build
	@tools/check-packages.sh e2fsprogs
	@./tools/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN)
