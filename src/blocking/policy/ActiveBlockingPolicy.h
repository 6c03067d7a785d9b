#pragma once

// What must be blocked now, decided from the account's data, the routine break
// and the clock. Pure functions: they read nothing but their arguments, the tz
// database and the machine's current time zone.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "blocking/records/FocusSession.h"
#include "blocking/records/ScheduledWebsiteBlockingSession.h"
#include "blocking/records/WebsiteBlockingSnapshot.h"
#include "blocking/records/WebsiteBlockingWeekday.h"
#include "platform/foundation/Instant.h"

namespace tidewell {

// Blocking is on, the session is in focus or in a break, and its period ends after now.
bool isFocusSessionBlocking(const FocusSession& session, platform::Instant now);

// Whether the routine's window contains `now`, read in the Gregorian calendar
// of the named zone (the machine's zone when the name is absent or unknown).
// Anything the calendar cannot give, including times too large to add up,
// leaves the routine inactive.
bool isScheduledSessionActive(platform::Instant now, const std::optional<std::string>& timeZoneIdentifier,
                              const ScheduledWebsiteBlockingSession& session);

// Maps a calendar weekday number (1 = Sunday … 7 = Saturday).
std::optional<WebsiteBlockingWeekday> blockingWeekday(unsigned calendarWeekday);

// The focus session's blocklists while it blocks, then those of each routine
// active now and not paused, in snapshot order, each identifier once.
std::vector<std::string> activeBlocklistIds(const std::optional<FocusSession>& focusSession,
                                            const WebsiteBlockingSnapshot& snapshot, platform::Instant now,
                                            const std::set<std::string>& pausedScheduledSessionIds);

// Where an instant falls among the routines' boundaries on the local calendar
// of their zone: the day, and how many start or end minutes of that day it has
// passed. At two instants with equal spans every routine is equally active.
struct RoutineSpan {
    const void* zone = nullptr;
    std::int64_t day = 0;
    std::int64_t boundary = 0;

    bool operator==(const RoutineSpan&) const = default;
};

// The minutes of the day at which a routine of the snapshot starts or ends, sorted, each once.
std::vector<std::int64_t> routineBoundaryMinutes(const WebsiteBlockingSnapshot& snapshot);

// The span of `now` for the snapshot's routines and their `routineBoundaryMinutes`;
// absent when the calendar cannot tell, as every routine is then inactive.
std::optional<RoutineSpan> routineSpan(platform::Instant now, const WebsiteBlockingSnapshot& snapshot,
                                       const std::vector<std::int64_t>& boundaryMinutes);

// Keeps the first occurrence of each identifier.
std::vector<std::string> uniqueBlocklistIds(const std::vector<std::string>& ids);

// The sorted hosts of the active blocklists' own sites and of the catalogue
// filters they select; filter copies inside a blocklist are not used.
std::vector<std::string> blockedDomains(const std::vector<std::string>& activeBlocklistIds,
                                        const WebsiteBlockingSnapshot& snapshot);

// The site lists `blockedDomains` reads: each active blocklist's own sites and
// every catalogue filter they select, each list once.
std::vector<const std::vector<std::string>*> blockedSiteLists(const std::vector<std::string>& activeBlocklistIds,
                                                              const WebsiteBlockingSnapshot& snapshot);

// A site as a lower-case host: the URL's host when the text parses as one
// (with "https://" assumed), else the text; outer dots, then one "www.", then
// one "*.", then dots left in front removed. Absent when nothing is left. The
// one rule for a blocked domain: the browsers block the result as it is.
std::optional<std::string> normalizedBlockedHost(std::string_view text);

}  // namespace tidewell
