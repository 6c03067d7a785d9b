/*
 * Builds FocusStats from a decoded JSON object, reading the three minute totals as doubles and the
 * timezone as a string, all through the decoder's required accessor.
 */
#include "account/FocusStats.h"

namespace tidewell {

FocusStats FocusStats::fromJsonObject(platform::JsonObjectDecoder& object) {
    FocusStats stats;
    stats.dailyMinutes = object.required<double>("dailyMinutes");
    stats.weeklyMinutes = object.required<double>("weeklyMinutes");
    stats.yearlyMinutes = object.required<double>("yearlyMinutes");
    stats.timezone = object.required<std::string>("timezone");
    return stats;
}

}  // namespace tidewell
