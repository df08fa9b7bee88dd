# Two entry points for a new user: `make run` and `make test`.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
BUILD_TSAN ?= build-tsan
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
EXAMPLE    ?= examples/sample.vb

.PHONY: deps configure build run test test-asan test-tsan faults install wheel fuzz accept accept-conflicts bench clean

deps:
	@sh .ci/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/cli/quilvane --stdout $(EXAMPLE)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
	@cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The translations that run on many threads at once, under ThreadSanitizer.
test-tsan: deps
	@cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=Debug -DQV_TSAN=ON
	@cmake --build $(BUILD_TSAN) -j $(JOBS) --target api_tests cli_tests quilvane
	cd $(BUILD_TSAN) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --output-on-failure -j $(JOBS) -R '^(Api|Batch)\.|WriteBehind\.|ReadAhead\.'

# The long fault-injection run under ASan: every allocation and every read,
# write, open, close and rename failing in its turn, for every golden case
# and for batches at -j 1, 2 and 3 (make test-asan runs a short one).
faults: deps
	@cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
	@cmake --build $(BUILD_ASAN) -j $(JOBS) --target alloc_fault_tests io_fault_tests
	cd $(BUILD_ASAN) && QV_FAULTS=all ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest -V -j $(JOBS) -R '^(AllocationFailure|IoFailure)\.' >faults.log 2>&1; status=$$?; \
	  grep -E 'FAULTS \] [0-9]+ |tests passed|\*\*\*Failed' faults.log; \
	  [ $$status -eq 0 ] || { echo "the whole output: $(BUILD_ASAN)/faults.log"; exit 1; }

# Installs the tool, the man page, the header, the libraries, the CMake
# package, quilvane.pc, the report merge (quilvane-merge-reports) and the
# Python package (into the interpreter's site packages under PREFIX) under
# PREFIX: make install PREFIX=$$HOME/.local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Python package's wheel in $(BUILD)/wheel/, for the interpreter the
# build chose, made of the build tree's module (no second build).
wheel: build
	@python=$$(sed -n 's/^Python3_EXECUTABLE:FILEPATH=//p' $(BUILD)/CMakeCache.txt); \
	  QV_BUILD_DIR=$(BUILD) $$python -m build --wheel --no-isolation --outdir $(BUILD)/wheel .

# The libFuzzer targets (clang, ASan, UBSan), FUZZ_SECONDS each: make fuzz FUZZ_SECONDS=600
fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_translate fuzz_token_dump
	sh fuzz/run $(BUILD_FUZZ) $(FUZZ_SECONDS)

# Speed and memory: one table of figures and the targets they meet, as ratios
# measured in this run (under five minutes).
bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target bench_table >/dev/null
	$(BUILD)/bench/bench_table

# After review of a grammar change that moved its conflicts: writes the
# lists parser/grammar/conflicts.txt and extended_conflicts.txt from the
# state reports (the build that failed on them left the reports behind).
accept-conflicts: configure
	-@cmake --build $(BUILD) -j $(JOBS) --target qv_parser >/dev/null 2>&1
	@cmake --build $(BUILD) --target accept_conflicts

# Accepts the current output of the named golden cases: make accept CASES="area/case ..."
accept: build
	@sh tests/golden/accept $(BUILD) $(CASES)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_TSAN)
