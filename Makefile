# The two commands: `make run` and `make test`. Both set up a fresh machine first.
JOBS ?= $(shell nproc)
BUILD := build
ASAN := build-asan

.PHONY: run test bench build asan deps deps-font screenshots clean

deps:
	@tools/check-packages.sh tgt libiscsi-dev libiscsi-bin libpng-dev zlib1g-dev

# The VGA console font the screenshots are drawn in (for make test and make screenshots only).
deps-font:
	@tools/check-packages.sh console-data

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Starts the suite's main program on the demo machine (or the machine ZAM_CONFIG names).
run: build
	@./tools/run-main.sh $(BUILD)/bin

test: deps deps-font
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DZAM_SANITIZE=ON -DZAM_BENCH=OFF -DCMAKE_UNITY_BUILD=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS) --timeout 600

# The README's pictures and text captures in docs/images, made from the key scripts in
# tools/shots on a new demo machine each.
screenshots: deps deps-font
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target screenshot
	@tools/make-screenshots.sh $(BUILD)/bin docs/images

bench: build
	@./tools/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN)
