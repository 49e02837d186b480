# The two entry points: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
# The build's own make runs below this one: keep it from announcing every directory.
BUILD_TOOL_FLAGS = -- --no-print-directory

.PHONY: deps configure build program run test bench clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

# Everything: the program, the tests, the benchmarks and the fuzzers' corpus replays.
build: configure
	@cmake --build $(BUILD) -j $(JOBS) $(BUILD_TOOL_FLAGS)

# The program and what it needs to run (its libraries and the data files beside it), nothing else.
program: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kestavo $(BUILD_TOOL_FLAGS)

run: program
	$(BUILD)/bin/kestavo

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

# Each benchmark's own table goes to $(BUILD)/bench-logs/; one summary table closes the run.
bench: build
	@bash scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD)
