/*
 * Tests that iso8601DateText writes UTC with whole seconds and 'Z'. instantFromIso8601DateText
 * must accept only a full date-time with seconds and a zone of Z or ±hh:mm, shifting offsets to
 * UTC. It must refuse fractions, lower-case z, unpadded or out-of-range fields, invalid dates and
 * trailing text.
 */
#include "platform/foundation/Iso8601DateText.h"

#include <gtest/gtest.h>

namespace tidewell::platform {
namespace {

using namespace std::chrono;

TEST(Iso8601DateText, WritesUtcWithWholeSeconds) {
    EXPECT_EQ(iso8601DateText(sys_days{March / 1 / 2025} + 9h + 30min), "2025-03-01T09:30:00Z");
    EXPECT_EQ(iso8601DateText(sys_seconds{}), "1970-01-01T00:00:00Z");
    // Instants before the epoch write like any other.
    EXPECT_EQ(iso8601DateText(sys_days{December / 31 / 1969} + 23h + 59min + 59s), "1969-12-31T23:59:59Z");
}

TEST(Iso8601DateText, ReadsInternetDateTimesWithAZone) {
    const sys_seconds nineThirty = sys_days{March / 1 / 2025} + 9h + 30min;
    EXPECT_EQ(instantFromIso8601DateText("2025-03-01T09:30:00Z"), nineThirty);
    EXPECT_EQ(instantFromIso8601DateText("2025-03-01T10:30:00+01:00"), nineThirty);
    // 23:00 at −10:30 is 23:00 + 10:30 = 33:30 on Feb 28, which is 09:30 on Mar 1 in 2025.
    EXPECT_EQ(instantFromIso8601DateText("2025-02-28T23:00:00-10:30"), nineThirty);
    // Feb 29 is valid in 2024, while 2025-02-29 below is refused.
    EXPECT_EQ(instantFromIso8601DateText("2024-02-29T00:00:00Z"), sys_days{February / 29 / 2024});
}

TEST(Iso8601DateText, RefusesAnythingElse) {
    for (const char* text :
         {"", "2025-03-01T09:30:00", "2025-03-01T09:30:00.5Z", "2025-03-01T09:30:00.000Z", "2025-03-01 09:30:00Z",
          "2025-03-01T09:30Z", "2025-3-01T09:30:00Z", "2025-03-01T09:30:00z", "2025-03-01T09:30:00+0100",
          "2025-03-01T09:30:00+24:00", "2025-03-01T09:30:00+01:60", "2025-02-29T09:30:00Z", "2025-13-01T09:30:00Z",
          "2025-03-01T24:00:00Z", "2025-03-01T09:60:00Z", "2025-03-01T09:30:60Z", "2025-03-01T09:30:00Z ",
          "+025-03-01T09:30:00Z",
          // Past the four-digit years once in UTC, so never writable again.
          "9999-12-31T23:59:59-05:30", "0000-01-01T00:00:00+01:00"}) {
        EXPECT_EQ(instantFromIso8601DateText(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace tidewell::platform
