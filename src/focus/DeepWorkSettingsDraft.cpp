/*
 * Checks a settings draft against closed ranges of 0.25 to 24 hours and 1 to 7 days a week, adding
 * one message for each failed check.
 */
#include "focus/DeepWorkSettingsDraft.h"

namespace tidewell {
namespace {

constexpr double fewestHours = 0.25;
constexpr double mostHours = 24.0;
constexpr std::int64_t fewestDays = 1;
constexpr std::int64_t mostDays = 7;

bool isWithinHours(double hours) {
    return fewestHours <= hours && hours <= mostHours;
}

}  // namespace

std::vector<std::string> DeepWorkSettingsDraft::validationMessages() const {
    std::vector<std::string> messages;
    if (!isWithinHours(minimumHours)) messages.emplace_back("Minimum hours must be between 0.25 and 24.");
    if (!isWithinHours(maximumHours)) messages.emplace_back("Maximum hours must be between 0.25 and 24.");
    // Runs alongside the range checks, so a minimum of 30 and a maximum of 2 give two messages:
    // the minimum's range and this ordering.
    if (minimumHours > maximumHours)
        messages.emplace_back("Maximum hours must be greater than or equal to minimum hours.");
    if (daysPerWeek < fewestDays || daysPerWeek > mostDays)
        messages.emplace_back("Days per week must be between 1 and 7.");
    return messages;
}

}  // namespace tidewell
