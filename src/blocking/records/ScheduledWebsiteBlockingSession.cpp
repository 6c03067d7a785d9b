/*
 * Converts routines and their type labels to and from the backend's JSON, and turns an hour and
 * minute into a minute count that cannot wrap. Decoding requires the identifier, name, the four
 * time fields, repeatOn and blocklistIds; type, activated, isPermanent and the carried blocklists
 * may be absent. Encoding writes type, activated and isPermanent only when present, so an absent
 * one stays absent across a round trip.
 */
#include "blocking/records/ScheduledWebsiteBlockingSession.h"

#include <span>

#include "platform/foundation/FirstOfEach.h"
#include "platform/foundation/JsonDecoder.h"

namespace tidewell {

std::string_view rawValue(ScheduledWebsiteBlockingSessionType type) {
    switch (type) {
        case ScheduledWebsiteBlockingSessionType::goldenHour:
            return "golden_hour";
        case ScheduledWebsiteBlockingSessionType::windDown:
            return "wind_down";
        case ScheduledWebsiteBlockingSessionType::morningFocus:
            return "morning_focus";
        case ScheduledWebsiteBlockingSessionType::afternoonFocus:
            return "afternoon_focus";
        case ScheduledWebsiteBlockingSessionType::restRoutine:
            return "rest_routine";
        case ScheduledWebsiteBlockingSessionType::workdayRoutine:
            return "workday_routine";
        case ScheduledWebsiteBlockingSessionType::permanentRoutine:
            return "permanent_routine";
    }
    // Only an out-of-range value falls through the switch, yielding an empty view.
    return {};
}

std::optional<ScheduledWebsiteBlockingSessionType> fromRawValue(std::type_identity<ScheduledWebsiteBlockingSessionType>,
                                                                std::string_view text) {
    // Only the cases in allScheduledWebsiteBlockingSessionTypes are offered to the lookup, so a
    // type left out of that array cannot be decoded.
    return platform::caseWithRawValue(
        std::span<const ScheduledWebsiteBlockingSessionType>(allScheduledWebsiteBlockingSessionTypes), text);
}

// blocklistIds passes through firstOfEach as it is, the carried blocklists keyed by their id; a
// missing blocklists key decodes as an empty list.
ScheduledWebsiteBlockingSession ScheduledWebsiteBlockingSession::fromJsonObject(platform::JsonObjectDecoder& object) {
    return {
        .id = object.required<std::string>("_id"),
        .name = object.required<std::string>("name"),
        .type = object.optional<ScheduledWebsiteBlockingSessionType>("type"),
        .activated = object.optional<bool>("activated"),
        .isPermanent = object.optional<bool>("isPermanent"),
        .startTimeHour = object.required<std::int64_t>("startTimeHour"),
        .startTimeMinute = object.required<std::int64_t>("startTimeMinute"),
        .endTimeHour = object.required<std::int64_t>("endTimeHour"),
        .endTimeMinute = object.required<std::int64_t>("endTimeMinute"),
        .repeatOn = object.required<std::vector<WebsiteBlockingWeekday>>("repeatOn"),
        .blocklistIds = platform::firstOfEach(object.required<std::vector<std::string>>("blocklistIds")),
        .blocklists = platform::firstOfEach(object.optional<std::vector<WebsiteBlocklist>>("blocklists", {}),
                                            &WebsiteBlocklist::id),
    };
}

nlohmann::json ScheduledWebsiteBlockingSession::toJson() const {
    nlohmann::json days = nlohmann::json::array();
    // Days are written by raw name in stored order, one entry per stored day, repeats included.
    for (const WebsiteBlockingWeekday day : repeatOn) days.push_back(rawValue(day));
    nlohmann::json blocklistObjects = nlohmann::json::array();
    // Carried blocklists are encoded by WebsiteBlocklist::toJson, and an empty list is still
    // written as an array, which decodes back to the same empty list.
    for (const WebsiteBlocklist& blocklist : blocklists) blocklistObjects.push_back(blocklist.toJson());
    nlohmann::json object{{"_id", id},
                          {"name", name},
                          {"startTimeHour", startTimeHour},
                          {"startTimeMinute", startTimeMinute},
                          {"endTimeHour", endTimeHour},
                          {"endTimeMinute", endTimeMinute},
                          {"repeatOn", std::move(days)},
                          {"blocklistIds", blocklistIds},
                          {"blocklists", std::move(blocklistObjects)}};
    if (type) object["type"] = rawValue(*type);
    // Tests presence, so a false activated is written and stays distinct from absent, which counts
    // as on.
    if (activated) object["activated"] = *activated;
    if (isPermanent) object["isPermanent"] = *isPermanent;
    return object;
}

// No range check is made: 7 and 30 give 450, 25 and -5 give 1495, and an hour near the int64 limit
// gives none.
std::optional<std::int64_t> minuteOfDay(std::int64_t hour, std::int64_t minute) {
    std::int64_t hourMinutes = 0;
    std::int64_t total = 0;
    // Each builtin stores the result and returns true on overflow; the || skips the addition once
    // the multiplication has overflowed.
    if (__builtin_mul_overflow(hour, 60, &hourMinutes) || __builtin_add_overflow(hourMinutes, minute, &total)) {
        return std::nullopt;
    }
    return total;
}

}  // namespace tidewell
