#pragma once

#include "platform/foundation/Instant.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tidewell::platform {
class JsonObjectDecoder;
}

namespace tidewell {

// A routine break on this computer: the routines it pauses and for how long.
struct MacRoutineBreak {
    std::string id;                                // a random UUID, lower case
    std::vector<std::string> scheduledSessionIds;  // no duplicates, ascending by code point
    std::vector<std::string> routineNames;         // display titles; no duplicates, ascending by code point
    double startedAtEpochMs = 0;
    double endsAtEpochMs = 0;

    // Compact JSON with the five fields as keys; fails only on text that is not UTF-8.
    std::expected<std::string, std::string> jsonText() const;
    // All five keys are required with their JSON types; other keys are ignored.
    static std::optional<MacRoutineBreak> fromJsonText(std::string_view text);
    static MacRoutineBreak fromJsonObject(platform::JsonObjectDecoder& object);

    bool operator==(const MacRoutineBreak&) const = default;
};

// An instant as the break's fields hold it: milliseconds since 1970, fractions kept.
inline double epochMilliseconds(platform::Instant instant) {
    return std::chrono::duration<double, std::milli>(instant.time_since_epoch()).count();
}

}  // namespace tidewell
