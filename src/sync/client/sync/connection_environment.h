#pragma once

#include "platform/async/MonotonicClock.h"
#include "platform/async/Random.h"

#include <cstdint>
#include <functional>
#include <string>

namespace tidewell::sync {

// What one sync client's connection and worker run on. The defaults are the
// real ones; tests swap in virtual time, chosen randomness and an authority
// of their own.
struct ConnectionEnvironment {
    platform::MonotonicClock* clock = &platform::MonotonicClock::system();
    // Uniform 32-bit values for the reconnect back-off's jitter.
    std::function<std::uint32_t()> random = platform::randomU32;
    // PEM certificates trusted besides the compiled-in roots. Tests only.
    std::string extra_root_certificates_pem;
};

}  // namespace tidewell::sync
