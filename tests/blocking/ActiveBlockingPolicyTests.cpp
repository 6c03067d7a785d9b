#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "blocking/policy/ActiveBlockingPolicy.h"
#include "platform/foundation/TimeZoneProvider.h"

namespace tidewell {
namespace {

using namespace std::chrono_literals;
using platform::Instant;
using enum WebsiteBlockingWeekday;

// March 2024: the 10th is a Sunday, the 11th a Monday, the 12th a Tuesday, the 13th a Wednesday.
date::local_seconds march2024(unsigned day, int hour, int minute, int second = 0) {
    return date::local_days{date::year{2024} / 3 / day} + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

Instant inZone(const char* zone, date::local_seconds local) {
    return Instant(date::zoned_time(zone, local, date::choose::earliest).get_sys_time().time_since_epoch());
}

Instant utc(date::year_month_day day, std::chrono::minutes timeOfDay) {
    return Instant((date::sys_days{day} + timeOfDay).time_since_epoch());
}

ScheduledWebsiteBlockingSession routine(std::int64_t startHour, std::int64_t startMinute, std::int64_t endHour,
                                        std::int64_t endMinute, std::vector<WebsiteBlockingWeekday> days) {
    return {.id = "routine",
            .name = "Routine",
            .startTimeHour = startHour,
            .startTimeMinute = startMinute,
            .endTimeHour = endHour,
            .endTimeMinute = endMinute,
            .repeatOn = std::move(days),
            .blocklistIds = {"b"}};
}

ScheduledWebsiteBlockingSession permanent(std::vector<WebsiteBlockingWeekday> days) {
    auto session = routine(9, 0, 10, 0, std::move(days));
    session.isPermanent = true;
    return session;
}

struct WindowCase {
    const char* label;
    ScheduledWebsiteBlockingSession session;
    date::local_seconds at;
    bool active;
};

TEST(ActiveBlockingPolicy, RoutineWindowsInTheAccountZone) {
    const auto typedPermanent = [] {
        auto session = routine(9, 0, 17, 0, {monday});
        session.type = ScheduledWebsiteBlockingSessionType::permanentRoutine;
        return session;
    }();
    const std::vector<WindowCase> cases = {
        {"same day, before start", routine(9, 0, 17, 0, {monday}), march2024(11, 8, 59, 59), false},
        {"same day, at start", routine(9, 0, 17, 0, {monday}), march2024(11, 9, 0), true},
        {"same day, last second", routine(9, 0, 17, 0, {monday}), march2024(11, 16, 59, 59), true},
        {"same day, at end", routine(9, 0, 17, 0, {monday}), march2024(11, 17, 0), false},
        {"same day, day not listed", routine(9, 0, 17, 0, {monday}), march2024(12, 10, 0), false},
        {"same day, other day listed", routine(9, 0, 17, 0, {monday, tuesday}), march2024(12, 10, 0), true},
        {"overnight, before start", routine(22, 0, 6, 0, {monday}), march2024(11, 21, 59), false},
        {"overnight, at start", routine(22, 0, 6, 0, {monday}), march2024(11, 22, 0), true},
        {"overnight, next morning", routine(22, 0, 6, 0, {monday}), march2024(12, 5, 59, 59), true},
        {"overnight, at end next morning", routine(22, 0, 6, 0, {monday}), march2024(12, 6, 0), false},
        {"overnight, morning after unlisted day", routine(22, 0, 6, 0, {monday}), march2024(11, 3, 0), false},
        {"ends at midnight, last second", routine(20, 0, 0, 0, {monday}), march2024(11, 23, 59, 59), true},
        {"ends at midnight, after midnight", routine(20, 0, 0, 0, {monday}), march2024(12, 0, 0), false},
        {"starts at midnight, at start", routine(0, 0, 6, 0, {monday}), march2024(11, 0, 0), true},
        {"starts at midnight, at end", routine(0, 0, 6, 0, {monday}), march2024(11, 6, 0), false},
        {"starts at midnight, day before", routine(0, 0, 6, 0, {monday}), march2024(10, 23, 30), false},
        {"start equals end, before start", routine(9, 0, 9, 0, {monday}), march2024(11, 8, 59), false},
        {"start equals end, at start", routine(9, 0, 9, 0, {monday}), march2024(11, 9, 0), true},
        {"start equals end, next morning", routine(9, 0, 9, 0, {monday}), march2024(12, 8, 59, 59), true},
        {"start equals end, a day later", routine(9, 0, 9, 0, {monday}), march2024(12, 9, 0), false},
        {"start equals end, every day",
         routine(9, 0, 9, 0, {allWebsiteBlockingWeekdays.begin(), allWebsiteBlockingWeekdays.end()}),
         march2024(13, 8, 59), true},
        {"whole day, first second", routine(0, 0, 0, 0, {monday}), march2024(11, 0, 0), true},
        {"whole day, last second", routine(0, 0, 0, 0, {monday}), march2024(11, 23, 59, 59), true},
        {"whole day, next day", routine(0, 0, 0, 0, {monday}), march2024(12, 0, 0), false},
        {"whole day, day before", routine(0, 0, 0, 0, {monday}), march2024(10, 23, 59, 59), false},
        {"permanent, listed day", permanent({monday}), march2024(11, 23, 59, 59), true},
        {"permanent, listed day before its times", permanent({monday}), march2024(11, 0, 0), true},
        {"permanent, unlisted day", permanent({monday}), march2024(12, 9, 30), false},
        {"permanent, no days", permanent({}), march2024(11, 9, 30), false},
        {"permanent type alone keeps the window", typedPermanent, march2024(11, 18, 0), false},
    };
    for (const WindowCase& window : cases) {
        EXPECT_EQ(isScheduledSessionActive(inZone("Europe/Berlin", window.at), "Europe/Berlin", window.session),
                  window.active)
            << window.label;
    }
}

TEST(ActiveBlockingPolicy, SwitchedOffRoutinesAndRoutinesWithoutBlocklistsNeverBlock) {
    const Instant monday10 = inZone("Europe/Berlin", march2024(11, 10, 0));
    auto session = routine(9, 0, 17, 0, {monday});
    EXPECT_TRUE(isScheduledSessionActive(monday10, "Europe/Berlin", session)) << "activated absent counts as on";
    session.activated = true;
    EXPECT_TRUE(isScheduledSessionActive(monday10, "Europe/Berlin", session));
    session.activated = false;
    EXPECT_FALSE(isScheduledSessionActive(monday10, "Europe/Berlin", session));

    auto withoutIds = routine(9, 0, 17, 0, {monday});
    withoutIds.blocklistIds.clear();
    withoutIds.blocklists = {{.id = "b", .urls = {"example.com"}}};
    EXPECT_FALSE(isScheduledSessionActive(monday10, "Europe/Berlin", withoutIds));
}

TEST(ActiveBlockingPolicy, TimesTooLargeToAddUpLeaveTheRoutineInactive) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    constexpr auto smallest = std::numeric_limits<std::int64_t>::min();
    const Instant monday10 = inZone("Europe/Berlin", march2024(11, 10, 0));
    for (const auto& session : {routine(largest, 0, 17, 0, {monday}), routine(9, 0, smallest, 0, {monday}),
                                routine(1, largest, 17, 0, {monday}), routine(0, 0, -1, smallest, {monday}),
                                routine(smallest / 60, -60, 0, 0, {monday})}) {
        EXPECT_FALSE(isScheduledSessionActive(monday10, "Europe/Berlin", session))
            << session.startTimeHour << ":" << session.startTimeMinute << " - " << session.endTimeHour << ":"
            << session.endTimeMinute;
    }
    // Out-of-range values that still add up are compared as they are.
    EXPECT_TRUE(isScheduledSessionActive(monday10, "Europe/Berlin", routine(9, 0, 25, 0, {monday})));
}

TEST(ActiveBlockingPolicy, InstantsTheCalendarCannotPlaceLeaveTheRoutineInactive) {
    const auto always = permanent({allWebsiteBlockingWeekdays.begin(), allWebsiteBlockingWeekdays.end()});
    for (double seconds : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300}) {
        EXPECT_FALSE(isScheduledSessionActive(Instant(std::chrono::duration<double>(seconds)), "UTC", always))
            << seconds;
    }
    EXPECT_TRUE(isScheduledSessionActive(Instant(std::chrono::duration<double>(-1.5)), "UTC", always));
}

struct ZoneCase {
    const char* label;
    ScheduledWebsiteBlockingSession session;
    Instant at;
    bool active;
};

TEST(ActiveBlockingPolicy, DaylightSavingChangesInNewYork) {
    using date::March;
    using date::November;
    const auto marchTenth = date::year{2024} / March / 10;       // 02:00 EST becomes 03:00 EDT
    const auto novemberThird = date::year{2024} / November / 3;  // 02:00 EDT becomes 01:00 EST
    const std::vector<ZoneCase> cases = {
        {"spring, 01:59:59 EST", routine(1, 0, 3, 0, {sunday}), utc(marchTenth, 6h + 59min) + 59s, true},
        {"spring, 03:00 EDT is the end", routine(1, 0, 3, 0, {sunday}), utc(marchTenth, 7h), false},
        {"spring, start inside the skipped hour", routine(2, 30, 4, 0, {sunday}), utc(marchTenth, 7h), true},
        {"spring, overnight end in EDT", routine(22, 0, 6, 0, {saturday}), utc(marchTenth, 9h + 59min), true},
        {"spring, overnight end reached", routine(22, 0, 6, 0, {saturday}), utc(marchTenth, 10h), false},
        {"autumn, first 01:30 (EDT)", routine(1, 0, 2, 0, {sunday}), utc(novemberThird, 5h + 30min), true},
        {"autumn, second 01:30 (EST)", routine(1, 0, 2, 0, {sunday}), utc(novemberThird, 6h + 30min), true},
        {"autumn, 02:00 EST is the end", routine(1, 0, 2, 0, {sunday}), utc(novemberThird, 7h), false},
        {"autumn, 00:59 EDT is before the start", routine(1, 0, 2, 0, {sunday}), utc(novemberThird, 4h + 59min), false},
    };
    for (const ZoneCase& zoneCase : cases) {
        EXPECT_EQ(isScheduledSessionActive(zoneCase.at, "America/New_York", zoneCase.session), zoneCase.active)
            << zoneCase.label;
    }
}

TEST(ActiveBlockingPolicy, LocalWeekdayDiffersFromUtcWeekdayFarFromUtc) {
    // Monday 12:00 UTC is Tuesday 02:00 in Kiritimati (UTC+14);
    // Monday 05:00 UTC is Sunday 18:00 in Pago Pago (UTC−11).
    const Instant mondayNoonUtc = utc(date::year{2024} / 3 / 11, 12h);
    EXPECT_TRUE(isScheduledSessionActive(mondayNoonUtc, "Pacific/Kiritimati", routine(1, 0, 3, 0, {tuesday})));
    EXPECT_FALSE(isScheduledSessionActive(mondayNoonUtc, "Pacific/Kiritimati", routine(1, 0, 3, 0, {monday})));
    EXPECT_FALSE(isScheduledSessionActive(mondayNoonUtc, "Pacific/Kiritimati", routine(11, 0, 13, 0, {monday})));

    const Instant mondayMorningUtc = utc(date::year{2024} / 3 / 11, 5h);
    EXPECT_TRUE(isScheduledSessionActive(mondayMorningUtc, "Pacific/Pago_Pago", routine(17, 0, 19, 0, {sunday})));
    EXPECT_FALSE(isScheduledSessionActive(mondayMorningUtc, "Pacific/Pago_Pago", routine(17, 0, 19, 0, {monday})));
    // Yesterday is local too: Saturday there, while it is Sunday in UTC.
    EXPECT_FALSE(isScheduledSessionActive(mondayMorningUtc, "Pacific/Pago_Pago", routine(22, 0, 19, 30, {sunday})));
    EXPECT_TRUE(isScheduledSessionActive(mondayMorningUtc, "Pacific/Pago_Pago", routine(22, 0, 19, 30, {saturday})));
}

TEST(ActiveBlockingPolicy, AbsentOrUnknownZoneFallsBackToTheMachineZone) {
    const platform::TimeZoneProvider::CurrentOverride machine(*date::locate_zone("Asia/Tokyo"));
    // Monday 00:30 UTC is Monday 09:30 in Tokyo.
    const Instant at = utc(date::year{2024} / 3 / 11, 30min);
    const auto nineToTen = routine(9, 0, 10, 0, {monday});
    EXPECT_TRUE(isScheduledSessionActive(at, std::nullopt, nineToTen));
    EXPECT_TRUE(isScheduledSessionActive(at, "Mars/Olympus_Mons", nineToTen));
    EXPECT_TRUE(isScheduledSessionActive(at, "", nineToTen));
    EXPECT_TRUE(isScheduledSessionActive(at, "Asia/Tokyo", nineToTen));
    EXPECT_FALSE(isScheduledSessionActive(at, "Etc/UTC", nineToTen));

    const WebsiteBlockingSnapshot snapshot{.scheduledSessions = {nineToTen}, .timezone = "Not/A_Zone"};
    EXPECT_EQ(activeBlocklistIds(std::nullopt, snapshot, at, {}), std::vector<std::string>{"b"});
}

TEST(ActiveBlockingPolicy, CalendarWeekdayNumbers) {
    const std::vector<std::pair<unsigned, std::optional<WebsiteBlockingWeekday>>> cases = {
        {0, std::nullopt}, {1, sunday}, {2, monday},   {3, tuesday},      {4, wednesday},
        {5, thursday},     {6, friday}, {7, saturday}, {8, std::nullopt},
    };
    for (const auto& [number, weekday] : cases) {
        EXPECT_EQ(blockingWeekday(number), weekday) << number;
    }
}

struct FocusCase {
    const char* label;
    FocusSession session;
    bool blocking;
};

TEST(ActiveBlockingPolicy, FocusSessionBlocking) {
    const Instant now(std::chrono::seconds(1'700'000'000));
    const auto session = [&](FocusSessionState state, std::optional<bool> enabled, std::optional<Instant> end) {
        return FocusSession{.id = "s", .state = state, .periodEndTime = end, .blockingEnabled = enabled};
    };
    const std::vector<FocusCase> cases = {
        {"focus, end ahead", session(FocusSessionState::focus, true, now + 1ms), true},
        {"break, end ahead", session(FocusSessionState::breakSession, true, now + 60s), true},
        {"break, end is now", session(FocusSessionState::breakSession, true, now), false},
        {"focus, end passed", session(FocusSessionState::focus, true, now - 1s), false},
        {"idle, end ahead", session(FocusSessionState::idle, true, now + 60s), false},
        {"blocking flag absent", session(FocusSessionState::focus, std::nullopt, now + 60s), false},
        {"blocking off", session(FocusSessionState::focus, false, now + 60s), false},
        {"no end", session(FocusSessionState::focus, true, std::nullopt), false},
    };
    for (const FocusCase& focusCase : cases) {
        EXPECT_EQ(isFocusSessionBlocking(focusCase.session, now), focusCase.blocking) << focusCase.label;
    }
}

class ActiveBlocklistIds : public ::testing::Test {
protected:
    const Instant now = inZone("Europe/Berlin", march2024(11, 10, 0));

    static ScheduledWebsiteBlockingSession activeRoutine(std::string id, std::vector<std::string> blocklistIds) {
        auto session = routine(9, 0, 17, 0, {monday});
        session.id = std::move(id);
        session.blocklistIds = std::move(blocklistIds);
        return session;
    }

    FocusSession blockingSession(std::vector<std::string> blocklistIds) const {
        return {.id = "s",
                .state = FocusSessionState::focus,
                .periodEndTime = now + 25min,
                .blockingEnabled = true,
                .blocklistIds = std::move(blocklistIds)};
    }

    static WebsiteBlockingSnapshot snapshotOf(std::vector<ScheduledWebsiteBlockingSession> routines) {
        return {.scheduledSessions = std::move(routines), .timezone = "Europe/Berlin"};
    }
};

TEST_F(ActiveBlocklistIds, FocusSessionFirstThenRoutinesEachIdentifierOnce) {
    const auto snapshot = snapshotOf({activeRoutine("r1", {"B", "C"})});
    EXPECT_EQ(activeBlocklistIds(blockingSession({"A", "B"}), snapshot, now, {}),
              (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(activeBlocklistIds(blockingSession({"A", "B"}), snapshot, now, {"r1"}),
              (std::vector<std::string>{"A", "B"}));
    // A break never removes the focus session's own blocklists.
    EXPECT_EQ(activeBlocklistIds(blockingSession({"B"}), snapshot, now, {"r1"}), (std::vector<std::string>{"B"}));
}

TEST_F(ActiveBlocklistIds, RoutinesInSnapshotOrder) {
    auto inactive = activeRoutine("r3", {"Z"});
    inactive.repeatOn = {tuesday};
    const auto snapshot = snapshotOf({activeRoutine("r1", {"C"}), inactive, activeRoutine("r2", {"A", "C"})});
    EXPECT_EQ(activeBlocklistIds(std::nullopt, snapshot, now, {}), (std::vector<std::string>{"C", "A"}));
    EXPECT_EQ(activeBlocklistIds(std::nullopt, snapshot, now, {"r1"}), (std::vector<std::string>{"A", "C"}));

    FocusSession idle = blockingSession({"F"});
    idle.state = FocusSessionState::idle;
    EXPECT_EQ(activeBlocklistIds(idle, snapshot, now, {}), (std::vector<std::string>{"C", "A"}));
}

TEST_F(ActiveBlocklistIds, NothingActiveGivesNothing) {
    auto tuesdayOnly = activeRoutine("r1", {"A"});
    tuesdayOnly.repeatOn = {tuesday};
    const auto snapshot = snapshotOf({tuesdayOnly});
    EXPECT_TRUE(activeBlocklistIds(std::nullopt, snapshot, now, {}).empty());
    EXPECT_TRUE(activeBlocklistIds(std::nullopt, WebsiteBlockingSnapshot::empty(), now, {}).empty());
}

TEST(ActiveBlockingPolicy, UniqueBlocklistIdsKeepFirstOccurrences) {
    EXPECT_EQ(uniqueBlocklistIds({"b", "a", "b", "c", "a"}), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_TRUE(uniqueBlocklistIds({}).empty());
}

TEST(ActiveBlockingPolicy, BlockedDomainsFromOwnSitesAndSelectedCatalogueFilters) {
    const WebsiteBlockingSnapshot snapshot{
        .blocklists =
            {
                {.id = "social",
                 .urls = {"https://www.Facebook.com/feed", " x.com ", ""},
                 .selectedFilters = {"news", "missing"},
                 // Copies inside the blocklist are stale; the catalogue decides.
                 .filters = {{.id = "news", .urls = {"stale-copy.com"}}, {.id = "copy-only", .urls = {"copy.com"}}}},
                {.id = "video", .urls = {"youtube.com", "x.com"}},
                {.id = "social", .urls = {"reddit.com"}},
                {.id = "inactive", .urls = {"inactive.com"}},
            },
        .filters =
            {
                {.id = "news", .urls = {"cnn.com", "facebook.com"}},
                {.id = "news", .urls = {"bbc.co.uk"}},
                {.id = "copy-only", .urls = {"never.com"}},
            },
    };
    EXPECT_EQ(blockedDomains({"social", "video", "unknown"}, snapshot),
              (std::vector<std::string>{"bbc.co.uk", "cnn.com", "facebook.com", "reddit.com", "x.com", "youtube.com"}));
    EXPECT_TRUE(blockedDomains({}, snapshot).empty());
    EXPECT_TRUE(blockedDomains({"unknown"}, snapshot).empty());
}

TEST(ActiveBlockingPolicy, BlockedHostRule) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"  Example.COM/path  ", "example.com"},
        {"HTTP://Sub.Example.com:8080/path?q=1#top", "sub.example.com"},
        {"ftp://files.example.com/pub", "files.example.com"},
        {"https://user:secret@Example.com/", "example.com"},
        {"https://ex%41mple.com", "example.com"},
        {"*.example.com", "example.com"},
        {"..example.com..", "example.com"},
        {"www.example.com", "example.com"},
        {"www.www.example.com", "www.example.com"},
        {"www.*.example.com", "example.com"},
        {"*.www.example.com", "www.example.com"},
        {"*..example.com", "example.com"},
        {"www..example.com", "example.com"},
        {"www.", "www"},
        {"exa mple.com", "exa mple.com"},
        {" EXA MPLE.com/x ", "exa mple.com/x"},
        {"\u00a0\u3000example.com\u2028\n", "example.com"},
        {"BÜCHER.de", "bücher.de"},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"...", std::nullopt},
        {"https://", std::nullopt},
    };
    for (const auto& [text, host] : cases) {
        EXPECT_EQ(normalizedBlockedHost(text), host) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace tidewell
