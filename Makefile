# The whole set-up is these two commands; each installs what it needs first.

# Compile jobs: one per core, but no more than the free memory holds, since one
# unit can take 2.5 GB to compile (see the README). JOBS=N overrides it.
ifndef JOBS
JOBS := $(shell awk -v cores="$$(nproc)" '/^MemAvailable:/ { jobs = int($$2 / (2.5 * 1024 * 1024)); \
          if (jobs > cores) jobs = cores; if (jobs < 1) jobs = 1; print jobs }' /proc/meminfo)
endif

# What scripts/run-local.sh starts, and nothing else.
DEMO_PROGRAMS := tidewell tidewell-local-deployment tidewell-browser-host

.PHONY: run test setup build-demo build-test build-tsan check-format check-folder-cycles

setup:
	@./scripts/setup.sh

build-demo: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target $(DEMO_PROGRAMS)

# The local deployment and Tidewell against it; see the README.
run: build-demo
	./scripts/run-local.sh

build-test: setup
	cmake --preset test
	cmake --build --preset test -j $(JOBS)

# The sync client's tests run a second time under ThreadSanitizer.
build-tsan: setup
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)

check-format: setup
	./scripts/check-format.sh

check-folder-cycles:
	./scripts/check-folder-cycles.sh

test: check-format check-folder-cycles build-test build-tsan
	ctest --preset test -j $(JOBS)
	ctest --preset tsan -j $(JOBS)
