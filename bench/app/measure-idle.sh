#!/bin/sh
# The signed-in release program's idle cost with its page closed, not blocking
# and blocking one chosen application, and their floor, three runs each,
# against the demo account on loopback and with a Secret Service of its own.
# Builds what it runs.
# Extra arguments go to the benchmark (--benchmark_filter=... for other cases);
# TIDEWELL_IDLE_ATTACH attaches a tool for each measured minute (see AppIdleBench.cpp).
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target tidewell_app_process_bench >/dev/null
exec tests/support/with-secret-service.sh build/release/bench/app/tidewell_app_process_bench \
    --benchmark_filter='IdleFloor|IdleSignedIn/page_closed' --benchmark_repetitions=3 "$@"
