#include "sync/client/sync/backoff.h"

#include <bit>
#include <limits>

namespace tidewell::sync {

namespace {

// 2^count, saturating at the largest 32-bit value.
std::uint32_t saturating_power_of_two(std::uint32_t count) {
    return count >= 32 ? std::numeric_limits<std::uint32_t>::max() : std::uint32_t{1} << count;
}

// The duration as whole seconds plus nanoseconds, each converted to
// single precision, then added in single precision.
float seconds_as_float(Backoff::Duration duration) {
    const auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto nanoseconds = duration - whole_seconds;
    return static_cast<float>(whole_seconds.count()) + static_cast<float>(nanoseconds.count()) / 1e9f;
}

// A non-negative float of seconds to the nearest nanosecond (ties to even),
// computed exactly: the float is mantissa × 2^exponent, and the mantissa's 24
// bits times 10^9 fit in 64 bits.
Backoff::Duration float_seconds_to_duration(float seconds) {
    const auto bits = std::bit_cast<std::uint32_t>(seconds);
    const int biased_exponent = static_cast<int>((bits >> 23) & 0xFF);
    std::uint64_t mantissa = bits & 0x7FFFFF;
    int exponent = -149;  // zero and subnormals
    if (biased_exponent != 0) {
        mantissa |= 0x800000;
        exponent = biased_exponent - 150;
    }
    const std::uint64_t scaled = mantissa * 1'000'000'000;
    if (exponent >= 0) return Backoff::Duration(static_cast<Backoff::Duration::rep>(scaled << exponent));
    const int shift = -exponent;
    if (shift > 63) return Backoff::Duration::zero();  // below half a nanosecond
    const std::uint64_t quotient = scaled >> shift;
    const std::uint64_t remainder = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool round_up = remainder > half || (remainder == half && (quotient & 1) != 0);
    return Backoff::Duration(static_cast<Backoff::Duration::rep>(quotient + (round_up ? 1 : 0)));
}

}  // namespace

Backoff::Duration Backoff::fail_with(std::uint32_t random_value) {
    const std::uint32_t multiplier = saturating_power_of_two(failure_count_);
    failure_count_ += 1;

    // 24 random bits scaled into [0, 1); exact in single precision.
    const float jitter = static_cast<float>(random_value >> 8) * 0x1p-24f;

    const bool product_overflows = initial_delay_.count() > std::numeric_limits<Duration::rep>::max() / multiplier;
    const Duration cap = product_overflows ? max_delay_ : std::min(initial_delay_ * multiplier, max_delay_);

    return float_seconds_to_duration(seconds_as_float(cap) * jitter);
}

}  // namespace tidewell::sync
