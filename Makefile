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

build-release: setup
	@cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTOLVI_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

# Starts Tolvi from the build tree; nothing is installed or registered.
run: build-release
	@exec $(RELEASE_DIR)/Linux/tolvi

install: build-release
	@bash scripts/install.sh $(RELEASE_DIR)

build-test: setup-test
	@cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTOLVI_SANITIZE=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)
	@ln -sfn $(TEST_DIR)/compile_commands.json compile_commands.json

test: build-test
	@bash scripts/test-desktop.sh $(TEST_DIR) -j $(JOBS)

bench: setup-bench
	@cmake -S . -B $(BENCH_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTOLVI_BUILD_TESTS=OFF -DTOLVI_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@bash scripts/test-desktop.sh --bench $(BENCH_DIR)

clean:
	rm -rf build
