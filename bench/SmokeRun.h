#pragma once

#include <chrono>
#include <cstdlib>

namespace tidewell::bench {

// How long an idle benchmark measures: a minute, or TIDEWELL_IDLE_SECONDS
// seconds for a run that only checks that it still works. Its figures are
// still given per minute.
inline std::chrono::seconds idleWindow() {
    const char* chosen = std::getenv("TIDEWELL_IDLE_SECONDS");
    const int seconds = chosen ? std::atoi(chosen) : 0;
    return seconds > 0 ? std::chrono::seconds(seconds) : std::chrono::seconds(60);
}

}  // namespace tidewell::bench
