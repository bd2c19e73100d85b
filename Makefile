# Velmo: the two set-up commands are `make run` and `make test`.
RELEASE_DIR ?= build/release
TEST_DIR    ?= build/test
FUZZ_DIR    ?= build/fuzz
CLANG_DIR   ?= build/clang
GENERATOR   := -G Ninja
JOBS        ?= $(shell nproc)

.PHONY: all deps build test run bench fuzz clang format package clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The release build is part of the test: optimised builds warn where debug builds do not.
test: build
	cmake -S . -B $(TEST_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVELMO_SANITIZE=ON -DVELMO_BENCH=OFF
	cmake --build $(TEST_DIR) -j $(JOBS)
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)
	@scripts/check-package $(RELEASE_DIR)

# The .deb of the release build, checked with lintian (build/release/velmo_VERSION_ARCH.deb).
package: build
	@scripts/check-package $(RELEASE_DIR)

run: build
	@scripts/run $(RELEASE_DIR)

bench: build
	@scripts/bench $(RELEASE_DIR)

# The libFuzzer targets of fuzz/, built with clang, each run for FUZZ_SECONDS (default 60).
fuzz: deps
	@FUZZ_DIR=$(FUZZ_DIR) JOBS=$(JOBS) scripts/fuzz

# The whole tree built with clang as well as GCC, warnings still errors; the tests are
# compiled, not run.
clang: deps
	cmake -S . -B $(CLANG_DIR) $(GENERATOR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
	  -DVELMO_TESTS=ON
	cmake --build $(CLANG_DIR) -j $(JOBS)

format:
	git ls-files -co --exclude-standard -- '*.h' '*.cpp' | grep -v '^build/' | xargs -r clang-format -i

clean:
	rm -rf build
