# The whole set-up on a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test
BENCH_DIR := build/bench
CMAKE_GEN := -G Ninja

.PHONY: setup run test bench build-release build-test clean

setup:
	@bash scripts/setup.sh

build-release: setup
	@cmake -S . -B $(RELEASE_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTOLVI_BUILD_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE_DIR) -j $(JOBS)

run: build-release
	@if [ -x $(RELEASE_DIR)/Linux/tolvi ]; then \
	  exec $(RELEASE_DIR)/Linux/tolvi; \
	else \
	  echo "Everything is built, but Tolvi has no application to start yet: its windows and tray come in a later version."; \
	fi

build-test: setup
	@cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTOLVI_SANITIZE=ON >/dev/null
	@cmake --build $(TEST_DIR) -j $(JOBS)
	@ln -sfn $(TEST_DIR)/compile_commands.json compile_commands.json

test: build-test
	@bash scripts/test-desktop.sh $(TEST_DIR) -j $(JOBS)

bench: setup
	@cmake -S . -B $(BENCH_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTOLVI_BUILD_TESTS=OFF -DTOLVI_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS)
	@bash scripts/test-desktop.sh --bench $(BENCH_DIR)

clean:
	rm -rf build
