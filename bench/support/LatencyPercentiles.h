#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace tidewell::bench {

// Reports the median and the 99th percentile of per-call latencies, which the
// benchmark's own mean would hide.
inline void reportLatencyPercentiles(benchmark::State& state, std::vector<double> microseconds) {
    if (microseconds.empty()) return;
    std::ranges::sort(microseconds);
    state.counters["p50_us"] = microseconds[microseconds.size() / 2];
    state.counters["p99_us"] = microseconds[microseconds.size() * 99 / 100];
}

}  // namespace tidewell::bench
