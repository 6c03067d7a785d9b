/*
 * Maps weekdays to and from lower-case English day names for the backend's repeatOn lists.
 * Decoding offers the lookup only the cases in allWebsiteBlockingWeekdays, so a day left out of
 * that array could not be read.
 */
#include "blocking/records/WebsiteBlockingWeekday.h"

#include <span>

#include "platform/foundation/RawValue.h"

namespace tidewell {

std::string_view rawValue(WebsiteBlockingWeekday weekday) {
    switch (weekday) {
        case WebsiteBlockingWeekday::monday:
            return "monday";
        case WebsiteBlockingWeekday::tuesday:
            return "tuesday";
        case WebsiteBlockingWeekday::wednesday:
            return "wednesday";
        case WebsiteBlockingWeekday::thursday:
            return "thursday";
        case WebsiteBlockingWeekday::friday:
            return "friday";
        case WebsiteBlockingWeekday::saturday:
            return "saturday";
        case WebsiteBlockingWeekday::sunday:
            return "sunday";
    }
    // Only an out-of-range value falls through, giving an empty view.
    return {};
}

std::optional<WebsiteBlockingWeekday> fromRawValue(std::type_identity<WebsiteBlockingWeekday>, std::string_view text) {
    return platform::caseWithRawValue(std::span<const WebsiteBlockingWeekday>(allWebsiteBlockingWeekdays), text);
}

}  // namespace tidewell
