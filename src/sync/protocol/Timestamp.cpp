/*
 * Implements Timestamp's checked construction and arithmetic. Every way in (a signed or unsigned
 * integer, a system clock time or JSON) and every step (succ, pred, add or sub) returns a
 * ProtocolError rather than produce a value below zero or above max_value. So every Timestamp that
 * exists stays within 0 to 2^63 − 1.
 */
#include "sync/protocol/Timestamp.h"

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace tidewell::sync {

namespace {

constexpr std::uint64_t nanos_per_second = 1'000'000'000;

std::unexpected<ProtocolError> negative_integer_error(std::int64_t value) {
    return protocol_error(fmt::format("integer {} is out of range for a timestamp", value));
}

// Whole units with the remainder as a fraction without trailing zeros: "1.5s", "10ms", "7ns".
std::string short_duration_text(Timestamp::Duration duration) {
    struct Unit {
        std::uint64_t nanos;
        unsigned fraction_digits;
        const char* symbol;
    };
    static constexpr Unit units[] = {{nanos_per_second, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "µs"}, {1, 0, "ns"}};
    const std::uint64_t nanos = duration.count();
    // The loop picks the largest unit not above the span, and the nanosecond unit always stops it,
    // so zero prints as "0ns". For example, 1,500,000,000 ns stops at seconds with 1 whole and a
    // remainder of 500,000,000. That remainder is padded to nine digits and its trailing zeros are
    // dropped, giving "1.5s".
    const Unit* unit = units;
    while (unit->nanos > nanos && unit->nanos > 1) ++unit;
    std::string text = std::to_string(nanos / unit->nanos);
    if (const std::uint64_t remainder = nanos % unit->nanos; remainder != 0) {
        std::string fraction = fmt::format("{:0{}}", remainder, unit->fraction_digits);
        fraction.erase(fraction.find_last_not_of('0') + 1);
        text += '.' + fraction;
    }
    return text + unit->symbol;
}

}  // namespace

ProtocolResult<Timestamp> Timestamp::try_from(std::int64_t value) {
    if (value < 0) return negative_integer_error(value);
    return Timestamp(static_cast<std::uint64_t>(value));
}

ProtocolResult<Timestamp> Timestamp::try_from(std::uint64_t value) {
    if (value > max_value) return protocol_error(fmt::format("ts {} too large", value));
    return Timestamp(value);
}

ProtocolResult<Timestamp> Timestamp::try_from(std::chrono::system_clock::time_point time) {
    // The clock counts signed 64-bit nanoseconds, so a time after the epoch
    // can neither pass 2262 nor exceed 2^63 − 1.
    const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch());
    if (since_epoch.count() < 0) return protocol_error("SystemTime before 1970");
    return Timestamp(static_cast<std::uint64_t>(since_epoch.count()));
}

ProtocolResult<Timestamp> Timestamp::try_from(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // A larger unsigned number falls through to the "value is not timestamp" error, not the
        // too-large one; floats and other types end there too.
        if (number <= max_value) return Timestamp(number);
    } else if (value.is_number_integer()) {
        return try_from(value.get<std::int64_t>());
    }
    return protocol_error("value is not timestamp");
}

Json Timestamp::to_json() const {
    return value_;
}

std::chrono::system_clock::time_point Timestamp::to_system_time() const {
    // value_ never exceeds max_value, so the signed cast cannot go negative. duration_cast
    // truncates, so on a clock coarser than nanoseconds the part below one tick is dropped.
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::nanoseconds(static_cast<std::int64_t>(value_))));
}

ProtocolResult<Timestamp> Timestamp::succ() const {
    if (value_ >= max_value) return protocol_error(fmt::format("timestamp {} already at max", value_));
    return Timestamp(value_ + 1);
}

ProtocolResult<Timestamp> Timestamp::pred() const {
    if (value_ == 0) return protocol_error(fmt::format("timestamp {} already at min", value_));
    return Timestamp(value_ - 1);
}

ProtocolResult<Timestamp> Timestamp::add(Duration duration) const {
    // This first check keeps value_ + duration from wrapping past 2^64, and only then can the sum
    // be compared with max_value. For example, value 10 with a span of 2^64 − 5 fails here with
    // the u64 message.
    if (duration.count() > std::numeric_limits<std::uint64_t>::max() - value_) {
        return protocol_error(fmt::format("timestamp {} + {} overflow u64", value_, short_duration_text(duration)));
    }
    const std::uint64_t sum = value_ + duration.count();
    if (sum > max_value) {
        return protocol_error(fmt::format("timestamp {} + {} overflow i64", value_, short_duration_text(duration)));
    }
    return Timestamp(sum);
}

ProtocolResult<Timestamp> Timestamp::sub(Duration duration) const {
    if (duration.count() >= value_) {
        return protocol_error(
            fmt::format("timestamp {} already greater than {}", value_, short_duration_text(duration)));
    }
    return Timestamp(value_ - duration.count());
}

}  // namespace tidewell::sync
