# The whole set-up is these two commands; each installs what it needs first.
JOBS ?= $(shell nproc)

.PHONY: run test setup build-release build-test

setup:
	@./scripts/setup.sh

build-release: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

build-test: setup
	cmake --preset test
	cmake --build --preset test -j $(JOBS)

run: build-release
	./build/release/apps/tidewell/tidewell

test: build-test
	ctest --preset test -j $(JOBS)
