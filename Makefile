# The whole set-up is these two commands; each installs what it needs first.
JOBS ?= $(shell nproc)

.PHONY: run test setup build-release build-test build-tsan check-format check-folder-cycles

setup:
	@./scripts/setup.sh

build-release: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

build-test: setup
	cmake --preset test
	cmake --build --preset test -j $(JOBS)

# The local deployment and Tidewell against it; see the README.
run: build-release
	./scripts/run-local.sh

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
