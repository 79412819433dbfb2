# Entry points: `make test` (install what is missing, build, run every test),
# `make run` (the local game server and the client), `make test-sanitize`, `make test-online`
# (whole matches between client processes on a private nats-server, a few minutes), `make bench` (the
# simulation's figures), and the heavy ones on their own: `make bench-server` (the game server's
# load figures) and `make bench-room` (the room service under the load of 800 clients).
# JOBS=N sets the build and test parallelism (default: every core).
BUILD      ?= build/release
BUILD_SAN  ?= build/sanitize
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja
# ccache, when the machine has it, keeps rebuilds of a fresh folder short.
CCACHE     := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
CMAKE_GEN  += -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
endif

.PHONY: all deps build build-sanitize test test-sanitize test-online run bench bench-server bench-room clean

all: build

deps:
	@bash tools/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc

$(BUILD_SAN)/build.ninja:
	cmake -S . -B $(BUILD_SAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DQEL_SANITIZE=ON -DQEL_FUZZ=ON -DQEL_BENCH=OFF \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-sanitize: deps $(BUILD_SAN)/build.ninja
	cmake --build $(BUILD_SAN) -j $(JOBS)

test: build
	@bash tools/seed-test-costs.sh $(BUILD) release
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Matches between client processes on the real clock: their own step, a few minutes of wall time.
test-online: build
	cd $(BUILD) && ctest -C Online -L online --output-on-failure -j 4

test-sanitize: build-sanitize
	@bash tools/seed-test-costs.sh $(BUILD_SAN) sanitize
	cd $(BUILD_SAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# ARGS go to the client (for example ARGS="--headless --shot home.png").
run: build
	@bash tools/run-client.sh $(BUILD) $(ARGS)

# The benchmarks are built when libbenchmark-dev is there.
bench: build
	@[ -x $(BUILD)/bench/qel_bench ] || { echo "no benchmarks: install libbenchmark-dev"; exit 1; }
	$(BUILD)/bench/qel_bench

# Heavy: 100 rooms of 8 clients on a private nats-server, about a minute.
bench-room: build
	@[ -x $(BUILD)/bench/qel_bench_room_nats ] || { echo "no benchmarks: install libbenchmark-dev"; exit 1; }
	$(BUILD)/bench/qel_bench_room_nats

bench-server: build
	$(BUILD)/bench/qelserver_load

clean:
	rm -rf build
