/*
 * Daily, weekly and yearly focus totals in minutes, with a timezone string; the defaulted equality
 * compares all four members.
 */
#pragma once

#include "platform/foundation/JsonDecoder.h"

#include <string>

namespace tidewell {

struct FocusStats {
    double dailyMinutes = 0;
    double weeklyMinutes = 0;
    double yearlyMinutes = 0;
    std::string timezone;

    static FocusStats fromJsonObject(platform::JsonObjectDecoder& object);

    bool operator==(const FocusStats&) const = default;
};

}  // namespace tidewell
