/*
 * Converts focus sessions and their two enumerations to and from the backend's JSON. Enumerations
 * travel as fixed strings, breakSession as "break" and countUp as "count_up"; period times are
 * read through instantFromEpochMilliseconds and written back as scaled numbers.
 */
#include "blocking/records/FocusSession.h"

#include <span>

#include "platform/foundation/FirstOfEach.h"
#include "platform/foundation/JsonDecoder.h"

namespace tidewell {

std::string_view rawValue(FocusSessionState state) {
    switch (state) {
        case FocusSessionState::idle:
            return "idle";
        case FocusSessionState::focus:
            return "focus";
        case FocusSessionState::breakSession:
            return "break";
    }
    // Reached only by a value outside the enumeration, which maps to an empty view.
    return {};
}

std::optional<FocusSessionState> fromRawValue(std::type_identity<FocusSessionState>, std::string_view text) {
    // The lookup is offered only the cases in allFocusSessionStates.
    return platform::caseWithRawValue(std::span<const FocusSessionState>(allFocusSessionStates), text);
}

std::string_view rawValue(TimerMode mode) {
    switch (mode) {
        case TimerMode::countdown:
            return "countdown";
        case TimerMode::countUp:
            return "count_up";
    }
    return {};
}

std::optional<TimerMode> fromRawValue(std::type_identity<TimerMode>, std::string_view text) {
    return platform::caseWithRawValue(std::span<const TimerMode>(allTimerModes), text);
}

// Only _id and session_state are required; absent optional keys stay empty, and a missing
// blocklistIds decodes as an empty list before passing through firstOfEach.
FocusSession FocusSession::fromJsonObject(platform::JsonObjectDecoder& object) {
    return {
        .id = object.required<std::string>("_id"),
        .state = object.required<FocusSessionState>("session_state"),
        .periodStartTime =
            object.optional<double>("period_start_time_epoch").transform(platform::instantFromEpochMilliseconds),
        .periodEndTime =
            object.optional<double>("period_end_time_epoch").transform(platform::instantFromEpochMilliseconds),
        .blockingEnabled = object.optional<bool>("blockingEnabled"),
        .timerMode = object.optional<TimerMode>("timer_mode"),
        .blocklistIds = platform::firstOfEach(object.optional<std::vector<std::string>>("blocklistIds", {})),
    };
}

nlohmann::json FocusSession::toJson() const {
    const auto epochMilliseconds = [](platform::Instant instant) {
        // Scales the instant's tick count by 1000: a count of 2.5 is written as 2500.0.
        return instant.time_since_epoch().count() * 1000.0;
    };
    // blocklistIds is written even when empty, while each optional member below appears only when
    // present.
    nlohmann::json object{{"_id", id}, {"session_state", rawValue(state)}, {"blocklistIds", blocklistIds}};
    if (periodStartTime) object["period_start_time_epoch"] = epochMilliseconds(*periodStartTime);
    if (periodEndTime) object["period_end_time_epoch"] = epochMilliseconds(*periodEndTime);
    // Tests presence, not value, so a false blockingEnabled is still written and reads back as
    // false rather than absent.
    if (blockingEnabled) object["blockingEnabled"] = *blockingEnabled;
    if (timerMode) object["timer_mode"] = rawValue(*timerMode);
    return object;
}

}  // namespace tidewell
