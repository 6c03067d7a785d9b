#pragma once

#include <set>
#include <string>
#include <vector>

namespace tidewell {

enum class MacAccountOnboardingMode { full, desktopApps };

// The answers of the full onboarding. The controls keep the fields in range;
// the record holds any value.
struct MacAccountOnboardingDraft {
    std::vector<std::string> urls;
    std::set<std::string> selectedFilterIDs;
    int wakeTimeHour = 7;
    int wakeTimeMinute = 0;
    int bedTimeHour = 23;
    int bedTimeMinute = 0;
    int workStartHour = 9;
    int workStartMinute = 0;
    int workEndHour = 17;
    int workEndMinute = 0;
    double balancedDayMinHours = 3.0;
    double balancedDayMaxHours = 5.0;
    int balancedDaysPerWeekTarget = 5;

    bool operator==(const MacAccountOnboardingDraft&) const = default;
};

}  // namespace tidewell
