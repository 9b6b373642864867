# The whole set-up on a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench
CMAKE_GEN := -G Ninja

.PHONY: setup setup-test setup-bench run install test bench build-release build-test clean

# What building and running need; the tests and the benchmarks add their own.
setup:
	@bash scripts/setup.sh run

setup-test:
	@bash scripts/setup.sh test

setup-bench:
	@bash scripts/setup.sh bench

# Each step that can fail says which, beneath the tool's own words.
configure_failed = { echo "make: configuring the build in $(1) failed (CMake's words are above)." \
  "If a package is missing, run scripts/setup.sh $(2); if the folder came from another machine, make clean." >&2; exit 1; }
build_failed = { echo "make: building in $(1) failed (the compiler's words are above)." >&2; exit 1; }

build-release: setup
	@cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTOLVI_BUILD_TESTS=OFF >/dev/null \
	  || $(call configure_failed,$(RELEASE_DIR),run)
	@cmake --build $(RELEASE_DIR) -j $(JOBS) || $(call build_failed,$(RELEASE_DIR))

# Starts Tolvi from the build tree; nothing is installed or registered.
run: build-release
	@exec $(RELEASE_DIR)/Linux/tolvi

install: build-release
	@bash scripts/install.sh $(RELEASE_DIR)

build-test: setup-test
	@cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTOLVI_SANITIZE=ON >/dev/null \
	  || $(call configure_failed,$(TEST_DIR),test)
	@cmake --build $(TEST_DIR) -j $(JOBS) || $(call build_failed,$(TEST_DIR))
	@ln -sfn $(TEST_DIR)/compile_commands.json compile_commands.json

test: build-test
	@bash scripts/test-desktop.sh $(TEST_DIR) -j $(JOBS)

bench: setup-bench
	@cmake -S . -B $(BENCH_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTOLVI_BUILD_TESTS=OFF -DTOLVI_BUILD_BENCH=ON >/dev/null \
	  || $(call configure_failed,$(BENCH_DIR),bench)
	@cmake --build $(BENCH_DIR) -j $(JOBS) || $(call build_failed,$(BENCH_DIR))
	@bash scripts/test-desktop.sh --bench $(BENCH_DIR)

clean:
	rm -rf build
