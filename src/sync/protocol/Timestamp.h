#pragma once

#include "sync/protocol/Json.h"
#include "sync/protocol/ProtocolError.h"

#include <chrono>
#include <compare>
#include <cstdint>
#include <limits>

namespace tidewell::sync {

// A server time in nanoseconds since 1970-01-01T00:00:00Z, never above 2^63 − 1
// (April 2262), so it also fits a signed 64-bit integer.
class Timestamp final {
public:
    static constexpr std::uint64_t max_value = std::numeric_limits<std::int64_t>::max();

    // A nanosecond span that cannot be negative; it cannot reach 2^64 ns either,
    // so adding a long span can never wrap round to a small one.
    using Duration = std::chrono::duration<std::uint64_t, std::nano>;

    constexpr Timestamp() = default;

    static constexpr Timestamp min() { return Timestamp(0); }
    static constexpr Timestamp max() { return Timestamp(max_value); }

    // A negative value fails with the integer-range error.
    static ProtocolResult<Timestamp> try_from(std::int64_t value);
    // 2^63 or more fails with "ts {n} too large".
    static ProtocolResult<Timestamp> try_from(std::uint64_t value);
    // Before the epoch fails with "SystemTime before 1970".
    static ProtocolResult<Timestamp> try_from(std::chrono::system_clock::time_point time);
    // A JSON integer from 0 to 2^63 − 1; a negative one fails with the
    // integer-range error, anything else with "value is not timestamp".
    static ProtocolResult<Timestamp> try_from(const Json& value);

    constexpr std::uint64_t value() const { return value_; }

    Json to_json() const;
    std::chrono::system_clock::time_point to_system_time() const;

    ProtocolResult<Timestamp> succ() const;
    ProtocolResult<Timestamp> pred() const;
    ProtocolResult<Timestamp> add(Duration duration) const;
    // A span as long as the timestamp or longer fails: zero is refused too.
    ProtocolResult<Timestamp> sub(Duration duration) const;

    friend constexpr auto operator<=>(const Timestamp&, const Timestamp&) = default;

private:
    constexpr explicit Timestamp(std::uint64_t value) : value_(value) {}

    std::uint64_t value_ = 0;
};

}  // namespace tidewell::sync
