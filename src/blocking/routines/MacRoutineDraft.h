#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blocking/records/ScheduledWebsiteBlockingSession.h"
#include "blocking/records/WebsiteBlockingWeekday.h"

namespace tidewell {

enum class MacRoutineValidationError {
    nameRequired,         // the name is empty after trimming
    dayRequired,          // no day is chosen
    blocklistRequired,    // no blocklist is chosen
    sameStartAndEndTime,  // the window starts and ends at the same minute
    minimumDuration,      // a window within one day lasts 14 minutes or less
    invalidTime,          // hours and minutes too large to make a time of day
};

std::string_view rawValue(MacRoutineValidationError error);

// The editable form of a routine, as the routine editor fills it and the
// backend receives it.
struct MacRoutineDraft {
    std::string name{};
    std::optional<ScheduledWebsiteBlockingSessionType> type{};
    bool activated = true;
    bool isPermanent = false;
    std::int64_t startTimeHour = 0;
    std::int64_t startTimeMinute = 0;
    std::int64_t endTimeHour = 0;
    std::int64_t endTimeMinute = 0;
    std::vector<WebsiteBlockingWeekday> repeatOn{};
    std::vector<std::string> blocklistIds{};

    // A permanent-type routine always edits as permanent, every day, 0:00 to 0:00.
    static MacRoutineDraft fromSession(const ScheduledWebsiteBlockingSession& routine);

    // In the order of the checks; empty when the draft may be saved.
    std::vector<MacRoutineValidationError> validationErrors() const;

    bool operator==(const MacRoutineDraft&) const = default;
};

}  // namespace tidewell
