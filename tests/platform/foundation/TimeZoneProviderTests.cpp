/*
 * Checks TimeZoneProvider. It looks up zones by exact name in the system zone database and returns
 * date::time_zone pointers. current returns the zone named by TZ, with or without a leading colon,
 * when that zone is known, and date::current_zone otherwise. A scoped CurrentOverride replaces the
 * current zone for its lifetime. The MachineTimeZone fixture saves TZ before each test and
 * restores it afterwards.
 */
#include <cstdlib>
#include <optional>
#include <string>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "platform/foundation/TimeZoneProvider.h"

namespace tidewell::platform {
namespace {

// Puts TZ back after each test, so that changing it touches no other test.
class MachineTimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* value = std::getenv("TZ")) {
            savedTz_ = value;
        }
    }
    void TearDown() override {
        if (savedTz_) {
            setenv("TZ", savedTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
    }

private:
    // Stays empty when TZ was unset, so TearDown unsets it rather than setting it to an empty
    // value.
    std::optional<std::string> savedTz_;
};

TEST(TimeZoneProvider, KnowsTheZonesOfTheSystemDatabaseOnly) {
    for (const char* known : {"America/New_York", "Europe/Paris", "Pacific/Kiritimati", "UTC", "US/Eastern"}) {
        const date::time_zone* zone = TimeZoneProvider::zone(known);
        ASSERT_NE(zone, nullptr) << known;
        EXPECT_EQ(zone->name(), known);
    }
    for (const char* unknown :
         {"", "Mars/Olympus_Mons", "europe/paris", "Europe/Paris ", "../../etc/passwd", "zone.tab", "America"}) {
        // Lookup is exact: wrong case, a trailing space, a relative path, a database file name and
        // a bare region all give nullptr.
        EXPECT_EQ(TimeZoneProvider::zone(unknown), nullptr) << unknown;
    }
}

TEST_F(MachineTimeZone, TzNamesTheMachineZoneWhenItIsKnown) {
    setenv("TZ", "Asia/Kolkata", 1);
    EXPECT_EQ(TimeZoneProvider::current()->name(), "Asia/Kolkata");
    setenv("TZ", ":Europe/Lisbon", 1);
    EXPECT_EQ(TimeZoneProvider::current()->name(), "Europe/Lisbon");
}

TEST_F(MachineTimeZone, UnknownOrMissingTzFallsBackToLocaltime) {
    const date::time_zone* localtime = date::current_zone();
    setenv("TZ", "Nowhere/Special", 1);
    // Both an unknown name and an unset TZ give the same pointer as date::current_zone.
    EXPECT_EQ(TimeZoneProvider::current(), localtime);
    unsetenv("TZ");
    EXPECT_EQ(TimeZoneProvider::current(), localtime);
}

TEST_F(MachineTimeZone, AnOverrideWinsWhileItLives) {
    setenv("TZ", "Asia/Kolkata", 1);
    {
        const TimeZoneProvider::CurrentOverride pinned(*TimeZoneProvider::zone("Australia/Sydney"));
        // The override wins over TZ until the end of this block; after that, TZ decides again.
        EXPECT_EQ(TimeZoneProvider::current()->name(), "Australia/Sydney");
    }
    EXPECT_EQ(TimeZoneProvider::current()->name(), "Asia/Kolkata");
}

}  // namespace
}  // namespace tidewell::platform
