# Top-level entry points. Every goal first makes sure the machine has what
# its job needs (scripts/setup does nothing when all is there): `make run`
# what building and running need, `make test` and `make build` the test
# suite's needs too, `make bench` and `make fuzz` their own extras.
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

.PHONY: all setup configure build run test bench fuzz install clean

all: build

# What setup installs for each goal; the goals without a job need nothing.
job_all = test
job_setup = test
job_configure = test
job_build = test
job_test = test
job_run = run
job_install = run
job_bench = bench
job_fuzz = fuzz
SETUP_JOBS := $(sort $(foreach goal,$(or $(MAKECMDGOALS),all),$(job_$(goal))))

# Setup runs before make reads further, its output shown as it comes. When it
# fails (without root or sudo it can only say what is missing and the line to
# run as root), make stops there with status 1 and nothing of its own to
# add: asked only whether the goals are up to date (-q), it runs no recipe.
ifneq ($(SETUP_JOBS),)
ifneq ($(shell scripts/setup $(SETUP_JOBS) >&2 && echo ok),ok)
MAKEFLAGS += -q
endif
endif

setup:
	@:

# The tests are built whenever the machine has what they need; `make run`
# alone does not install it.
configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DBUILD_TESTING=$$(scripts/setup --check test && echo ON || echo OFF) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@exec $(BUILD)/src/pixdeck

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j $(JOBS)

# Every benchmark twice: on every core the machine has, and on two, as a
# small machine or a loaded one leaves the program. Each run ends with its
# summary; the second runs even when a benchmark of the first could not, and
# make fails when one of either could not run (a goal missed is a figure).
bench: build
	@status=0; \
	echo "==== on every core ($$(nproc))"; \
	bench/run $(BUILD) || status=1; \
	echo; \
	echo "==== on 2 cores (taskset -c 0,1)"; \
	taskset -c 0,1 bench/run $(BUILD) || status=1; \
	exit $$status

fuzz: setup
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DPIXDECK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run $(FUZZ_BUILD)

install: build
	@cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
