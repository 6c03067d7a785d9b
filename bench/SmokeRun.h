#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

namespace tidewell::bench {

// Under CTest each benchmark runs once, only to show that it still builds and
// runs without error (TIDEWELL_BENCH_SMOKE set): its figures are not read, so
// it takes a few samples and waits as little as it can.
inline bool smokeRun() {
    const char* chosen = std::getenv("TIDEWELL_BENCH_SMOKE");
    return chosen != nullptr && *chosen != '\0' && std::string_view(chosen) != "0";
}

// How many samples a measuring loop takes: what the figures need, or a few.
inline int samples(int measured) {
    return smokeRun() ? std::min(measured, 3) : measured;
}

// A fixture's size, an argument or an iteration count: the full one the
// figures are measured at, or the small one a smoke run takes, which runs the
// same code in a fraction of the time.
template <class Value>
Value fullOrSmoke(Value full, Value smoke) {
    return smokeRun() ? smoke : full;
}

// How long to wait for something to settle before measuring: as given, or a
// tenth of it.
template <class Duration>
Duration settleTime(Duration measured) {
    return smokeRun() ? measured / 10 : measured;
}

// How long an idle benchmark measures: a minute, TIDEWELL_IDLE_SECONDS seconds
// when set, or a second on a smoke run. Its figures are still given per minute.
inline std::chrono::seconds idleWindow() {
    const char* chosen = std::getenv("TIDEWELL_IDLE_SECONDS");
    const int seconds = chosen ? std::atoi(chosen) : 0;
    if (seconds > 0) return std::chrono::seconds(seconds);
    return smokeRun() ? std::chrono::seconds(1) : std::chrono::seconds(60);
}

}  // namespace tidewell::bench
