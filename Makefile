# Makefile - entry points for building, running, testing and installing tav.
# CMake does the real work; this file only sets up and chains the steps.

PREFIX ?= /usr/local
ARGS ?=
NPROC := $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
CTEST ?= ctest

BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
# seconds each fuzz target runs: make fuzz, and the short run of make test
FUZZ_SECONDS ?= 600
TEST_FUZZ_SECONDS ?= 60
BUILD_TYPE := RelWithDebInfo

# leaks and undefined behaviour must fail the sanitizer test run
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1 \
                 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# warnings fail every build made here (a plain CMake build only shows them)
CONFIG := -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTAV_WERROR=ON

.PHONY: all deps test-deps build run test test-normal test-asan test-fuzz fuzz fuzz-build bench install clean \
        differential differential-refresh

all: build

# what building, running and installing need; test-deps adds what the tests,
# the fuzzers and the benchmark need
deps:
	@bash tools/deps.sh build

test-deps:
	@bash tools/deps.sh test

# Configure only when there is no finished configuration yet (CMake writes
# its cache even when configuring fails, so a stamp marks success); later
# edits to the CMake files are picked up by "cmake --build" itself. The
# normal build starts without the tests, so that it needs no test package;
# test-normal turns them on in the same directory.
$(BUILD)/config.stamp: | deps
	$(CMAKE) -S . -B $(BUILD) $(CONFIG) -DBUILD_TESTING=OFF
	@touch $@

$(BUILD)/testing.stamp: $(BUILD)/config.stamp | test-deps
	$(CMAKE) -S . -B $(BUILD) $(CONFIG) -DBUILD_TESTING=ON
	@touch $@

$(ASAN_BUILD)/config.stamp: | test-deps
	$(CMAKE) -S . -B $(ASAN_BUILD) $(CONFIG) -DTAV_SANITIZE=ON
	@touch $@

# the fuzzers need clang's libFuzzer
$(FUZZ_BUILD)/config.stamp: | test-deps
	CC=clang CXX=clang++ $(CMAKE) -S . -B $(FUZZ_BUILD) $(CONFIG) -DTAV_FUZZ=ON -DBUILD_TESTING=OFF
	@touch $@

build: deps $(BUILD)/config.stamp
	$(CMAKE) --build $(BUILD) -j$(NPROC)

run: build
	./$(BUILD)/tav $(ARGS)

# Both runs always happen, so one report shows every failure; the target
# fails when either run fails.
test: test-deps
	@status=0; \
	$(MAKE) --no-print-directory test-normal || status=1; \
	$(MAKE) --no-print-directory test-asan || status=1; \
	$(MAKE) --no-print-directory test-fuzz || status=1; \
	if [ $$status -ne 0 ]; then echo "make test: FAILED" >&2; fi; \
	exit $$status

test-normal: test-deps $(BUILD)/testing.stamp
	$(CMAKE) --build $(BUILD) -j$(NPROC)
	cd $(BUILD) && $(CTEST) --output-on-failure -j$(NPROC)

test-asan: test-deps $(ASAN_BUILD)/config.stamp
	$(SANITIZER_ENV) $(CMAKE) --build $(ASAN_BUILD) -j$(NPROC)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) $(CTEST) --output-on-failure -j$(NPROC)

fuzz-build: test-deps $(FUZZ_BUILD)/config.stamp
	$(CMAKE) --build $(FUZZ_BUILD) --target fuzzers -j$(NPROC)

# every fuzz target for FUZZ_SECONDS (make test: TEST_FUZZ_SECONDS); a crash,
# leak, timeout or memory blow-up fails the run and keeps the input
fuzz: fuzz-build
	bash fuzz/run.sh $(FUZZ_SECONDS)

test-fuzz: fuzz-build
	bash fuzz/run.sh $(TEST_FUZZ_SECONDS)

# Start-up time first, then the programs under bench/ against the peer
# Lisps (bench/README.md); BENCH_RUNS sets the timed runs per command.
bench: test-deps build
	$(CMAKE) --build $(BUILD) --target tav_bench -j$(NPROC)
	@./$(BUILD)/bench/tav_bench ./$(BUILD)/tav | tee $(BUILD)/startup.txt
	TAV=$(CURDIR)/$(BUILD)/tav \
	  TAV_STARTUP_MS=$$(sed -n 's/.* median \([0-9.]*\) ms.*/\1/p' $(BUILD)/startup.txt) \
	  bash bench/run

# The pinned reference (tests/differential/REFERENCE) checked out and built
# under build/differential/ref, then every transcript case and the generated
# programs through it and through this tree, outputs and state dumps compared.
differential: build
	@ref=$$(sh tests/differential/build-reference.sh $(BUILD) $(NPROC)) && \
	python3 tests/differential/differential.py compare "$$ref" $(BUILD)/tests/tav_dump -j$(NPROC)

# the stored results that make test compares against, made again by the
# reference build (after the pin has moved)
differential-refresh: build
	@ref=$$(sh tests/differential/build-reference.sh $(BUILD) $(NPROC)) && \
	python3 tests/differential/differential.py record "$$ref" tests/differential/expected.json.gz -j$(NPROC)

install: build
	$(CMAKE) --install $(BUILD) --prefix $(PREFIX)

# every build directory made above
clean:
	-git worktree remove --force $(BUILD)/differential/ref 2>/dev/null
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
