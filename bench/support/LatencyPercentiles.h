#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tidewell::bench {

// Reports the median and the 99th percentile of per-call latencies, which the
// benchmark's own mean would hide; `prefix` tells apart several sets in one benchmark.
inline void reportLatencyPercentiles(benchmark::State& state, std::vector<double> microseconds,
                                     const std::string& prefix = "") {
    if (microseconds.empty()) return;
    std::ranges::sort(microseconds);
    state.counters[prefix + "p50_us"] = microseconds[microseconds.size() / 2];
    state.counters[prefix + "p99_us"] = microseconds[microseconds.size() * 99 / 100];
}

}  // namespace tidewell::bench
