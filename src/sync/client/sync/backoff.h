#pragma once

#include <chrono>
#include <cstdint>
#include <type_traits>

namespace tidewell::sync {

// How long to wait before connecting again: a cap that doubles with every
// failure, up to a maximum, with full random jitter below it.
class Backoff final {
public:
    using Duration = std::chrono::nanoseconds;

    Backoff(Duration initial_delay, Duration max_delay) : initial_delay_(initial_delay), max_delay_(max_delay) {}

    // Counts a failure and returns the delay to wait, in [0, cap). Draws
    // exactly one value from `random`, a source of uniform 32-bit values.
    template <typename Random>
    requires std::is_invocable_r_v<std::uint32_t, Random&> Duration fail(Random& random) {
        return fail_with(static_cast<std::uint32_t>(random()));
    }

    void reset() { failure_count_ = 0; }

    std::uint32_t failure_count() const { return failure_count_; }

private:
    Duration fail_with(std::uint32_t random_value);

    Duration initial_delay_;
    Duration max_delay_;
    std::uint32_t failure_count_ = 0;
};

}  // namespace tidewell::sync
