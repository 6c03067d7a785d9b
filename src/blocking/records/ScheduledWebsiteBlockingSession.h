#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "blocking/records/WebsiteBlockingWeekday.h"
#include "blocking/records/WebsiteBlocklist.h"

namespace tidewell {

// Labels a routine; whether it blocks all day is `isPermanent`'s alone to say.
enum class ScheduledWebsiteBlockingSessionType {
    goldenHour,
    windDown,
    morningFocus,
    afternoonFocus,
    restRoutine,
    workdayRoutine,
    permanentRoutine,
};

inline constexpr std::array allScheduledWebsiteBlockingSessionTypes{
    ScheduledWebsiteBlockingSessionType::goldenHour,       ScheduledWebsiteBlockingSessionType::windDown,
    ScheduledWebsiteBlockingSessionType::morningFocus,     ScheduledWebsiteBlockingSessionType::afternoonFocus,
    ScheduledWebsiteBlockingSessionType::restRoutine,      ScheduledWebsiteBlockingSessionType::workdayRoutine,
    ScheduledWebsiteBlockingSessionType::permanentRoutine,
};

std::string_view rawValue(ScheduledWebsiteBlockingSessionType type);
std::optional<ScheduledWebsiteBlockingSessionType> fromRawValue(std::type_identity<ScheduledWebsiteBlockingSessionType>,
                                                                std::string_view text);

// A routine. Times are local wall-clock hours and minutes in the account's
// time zone, as the backend stores them: no range is assumed.
struct ScheduledWebsiteBlockingSession {
    std::string id{};
    std::string name{};
    std::optional<ScheduledWebsiteBlockingSessionType> type{};
    std::optional<bool> activated{};  // absent counts as switched on
    std::optional<bool> isPermanent{};
    std::int64_t startTimeHour = 0;
    std::int64_t startTimeMinute = 0;
    std::int64_t endTimeHour = 0;
    std::int64_t endTimeMinute = 0;
    std::vector<WebsiteBlockingWeekday> repeatOn{};
    std::vector<std::string> blocklistIds{};
    // Copies carried inside the routine document.
    std::vector<WebsiteBlocklist> blocklists{};

    static ScheduledWebsiteBlockingSession fromJsonObject(platform::JsonObjectDecoder& object);
    // The backend's form, which `fromJsonObject` reads back.
    nlohmann::json toJson() const;

    bool operator==(const ScheduledWebsiteBlockingSession&) const = default;
};

// hour × 60 + minute, or none when the backend's numbers are too large to add up.
std::optional<std::int64_t> minuteOfDay(std::int64_t hour, std::int64_t minute);

}  // namespace tidewell
