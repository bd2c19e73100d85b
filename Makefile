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

RELEASE_CONFIG := -DCMAKE_BUILD_TYPE=Release -DVELMO_TESTS=OFF
TEST_CONFIG    := -DCMAKE_BUILD_TYPE=Debug -DVELMO_SANITIZE=ON -DVELMO_BENCH=OFF

build: deps
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) $(RELEASE_CONFIG)
	cmake --build $(RELEASE_DIR) -j $(JOBS)

# The release build is part of the test: optimised builds warn where debug builds do not.
# Both builds run side by side: each ends on a few long compiles (the interpreter's run
# loop above all) that leave cores idle, and the other build fills them.
test: deps
	cmake -S . -B $(RELEASE_DIR) $(GENERATOR) $(RELEASE_CONFIG)
	cmake -S . -B $(TEST_DIR) $(GENERATOR) $(TEST_CONFIG)
	@$(MAKE) --no-print-directory -j2 test-build-release test-build-test
	ctest --test-dir $(TEST_DIR) --output-on-failure -j $(JOBS)
	@scripts/check-package $(RELEASE_DIR)

.PHONY: test-build-release test-build-test
test-build-release:
	cmake --build $(RELEASE_DIR) -j $(JOBS)
test-build-test:
	cmake --build $(TEST_DIR) -j $(JOBS)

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
