/*
 * Converts stored scheduled sessions into editable drafts and checks drafts before saving. Each
 * failed check becomes a `MacRoutineValidationError`, and `rawValue` gives it a fixed text name.
 * The checks run in a fixed order. A permanent draft skips every time check, and an unusable or
 * equal start and end stops the checks that follow.
 */
#include "blocking/routines/MacRoutineDraft.h"

#include "platform/foundation/UnicodeText.h"

namespace tidewell {
namespace {

// A window from start to end within one day must span at least this many minutes; e.g. 9:00 to
// 9:15 spans 15 and passes, while 9:00 to 9:14 fails.
constexpr std::int64_t shortestWindowMinutes = 15;

}  // namespace

std::string_view rawValue(MacRoutineValidationError error) {
    switch (error) {
        case MacRoutineValidationError::nameRequired:
            return "nameRequired";
        case MacRoutineValidationError::dayRequired:
            return "dayRequired";
        case MacRoutineValidationError::blocklistRequired:
            return "blocklistRequired";
        case MacRoutineValidationError::sameStartAndEndTime:
            return "sameStartAndEndTime";
        case MacRoutineValidationError::minimumDuration:
            return "minimumDuration";
        case MacRoutineValidationError::invalidTime:
            return "invalidTime";
    }
    // Reached only for a value outside the listed enumerators, such as one cast from an integer;
    // it yields an empty view.
    return {};
}

MacRoutineDraft MacRoutineDraft::fromSession(const ScheduledWebsiteBlockingSession& routine) {
    // Missing optional flags give an active, non-permanent draft.
    MacRoutineDraft draft{
        .name = routine.name,
        .type = routine.type,
        .activated = routine.activated.value_or(true),
        .isPermanent = routine.isPermanent.value_or(false),
        .startTimeHour = routine.startTimeHour,
        .startTimeMinute = routine.startTimeMinute,
        .endTimeHour = routine.endTimeHour,
        .endTimeMinute = routine.endTimeMinute,
        .repeatOn = routine.repeatOn,
        .blocklistIds = routine.blocklistIds,
    };
    // The permanent type overrides the stored flag, times and days, so a stored record that
    // disagrees with its type still edits as permanent.
    if (routine.type == ScheduledWebsiteBlockingSessionType::permanentRoutine) {
        draft.isPermanent = true;
        draft.startTimeHour = draft.startTimeMinute = draft.endTimeHour = draft.endTimeMinute = 0;
        draft.repeatOn.assign(allWebsiteBlockingWeekdays.begin(), allWebsiteBlockingWeekdays.end());
    }
    return draft;
}

std::vector<MacRoutineValidationError> MacRoutineDraft::validationErrors() const {
    std::vector<MacRoutineValidationError> errors;
    // The check runs on a trimmed view; the stored name keeps its whitespace.
    if (platform::trimmingWhitespaceAndNewlines(name).empty()) {
        errors.push_back(MacRoutineValidationError::nameRequired);
    }
    if (repeatOn.empty()) {
        errors.push_back(MacRoutineValidationError::dayRequired);
    }
    if (blocklistIds.empty()) {
        errors.push_back(MacRoutineValidationError::blocklistRequired);
    }
    // A permanent draft has no window, so only the three checks above apply and its stored times
    // are never looked at.
    if (isPermanent) {
        return errors;
    }
    const std::optional<std::int64_t> start = minuteOfDay(startTimeHour, startTimeMinute);
    const std::optional<std::int64_t> end = minuteOfDay(endTimeHour, endTimeMinute);
    if (!start || !end) {
        errors.push_back(MacRoutineValidationError::invalidTime);
        return errors;
    }
    // Equal times are reported on their own, without the duration check.
    if (*start == *end) {
        errors.push_back(MacRoutineValidationError::sameStartAndEndTime);
        return errors;
    }
    // Over midnight (start after end) any length is accepted. Both lie in the
    // 64-bit range, so their distance is taken unsigned to never overflow.
    if (*start < *end &&
        static_cast<std::uint64_t>(*end) - static_cast<std::uint64_t>(*start) < shortestWindowMinutes) {
        // E.g. 22:00 to 6:00 runs over midnight and is accepted, while 10:00 to 10:10 lasts 10
        // minutes and is rejected.
        errors.push_back(MacRoutineValidationError::minimumDuration);
    }
    return errors;
}

}  // namespace tidewell
