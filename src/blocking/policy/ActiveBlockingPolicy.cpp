/*
 * Decides which blocklists apply at an instant and turns their sites into hosts. Routine windows
 * are read by converting the instant to a `LocalMoment` in a `date::time_zone`, and any calendar
 * failure makes the routine inactive. `routineBoundaryMinutes` and `routineSpan` summarize that
 * reading so callers can tell when the result could change. `activeBlocklistIds` feeds
 * `blockedSiteLists`, whose lists `blockedDomains` passes through `normalizedBlockedHost`.
 */
#include "blocking/policy/ActiveBlockingPolicy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include <date/tz.h>
#include <boost/url/parse.hpp>

#include "platform/foundation/FirstOfEach.h"
#include "platform/foundation/TimeZoneProvider.h"
#include "platform/foundation/UnicodeText.h"

namespace tidewell {
namespace {

using platform::Instant;
using platform::TimeZoneProvider;

// An absent or unresolvable name falls back to the machine's zone, so a misspelt identifier
// changes the zone rather than disabling routines.
const date::time_zone* calendarZone(const std::optional<std::string>& timeZoneIdentifier) {
    if (timeZoneIdentifier) {
        if (const date::time_zone* named = TimeZoneProvider::zone(*timeZoneIdentifier)) {
            return named;
        }
    }
    return TimeZoneProvider::current();
}

// Far beyond any clock reading, well inside the calendar's year range.
constexpr double latestCalendarSeconds = 1.0e11;

// One instant on the local calendar; `minuteOfDay` runs 0 to 1439 (13:45 is 825), and `yesterday`
// serves windows that began before midnight.
struct LocalMoment {
    WebsiteBlockingWeekday today;
    WebsiteBlockingWeekday yesterday;
    std::int64_t minuteOfDay;
    // Days since 1970-01-01 on the local calendar.
    std::int64_t day;
};

// `c_encoding` is 0 for Sunday through 6 for Saturday, so adding one gives the 1-to-7 numbering
// `blockingWeekday` takes.
std::optional<WebsiteBlockingWeekday> weekdayOf(date::local_days day) {
    return blockingWeekday(date::weekday(day).c_encoding() + 1);
}

std::optional<LocalMoment> localMoment(Instant now, const date::time_zone* zone) {
    const double seconds = now.time_since_epoch().count();
    // Rejects a null zone, NaN or infinity, and magnitudes past the limit before anything is
    // converted to an integer.
    if (zone == nullptr || !std::isfinite(seconds) || std::abs(seconds) > latestCalendarSeconds) {
        return std::nullopt;
    }
    try {
        // Flooring, not truncating, keeps an instant such as -0.5 s in the second before the
        // epoch.
        const date::sys_seconds instant{std::chrono::seconds(static_cast<std::int64_t>(std::floor(seconds)))};
        const auto local = zone->to_local(instant);
        const auto day = date::floor<date::days>(local);
        const auto today = weekdayOf(day);
        // The previous calendar day: the weekday does not depend on the wall-clock time.
        const auto yesterday = weekdayOf(day - date::days(1));
        if (!today || !yesterday) {
            return std::nullopt;
        }
        // The time since local midnight; seconds are dropped, so 09:59:59 is minute 599.
        const date::hh_mm_ss timeOfDay(local - day);
        return LocalMoment{*today, *yesterday, timeOfDay.hours().count() * 60 + timeOfDay.minutes().count(),
                           day.time_since_epoch().count()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool isActiveInZone(Instant now, const date::time_zone* zone, const ScheduledWebsiteBlockingSession& session) {
    // A routine with no blocklists, or whose `activated` equals false, is never active.
    if (session.activated == false || session.blocklistIds.empty()) {
        return false;
    }
    const std::optional<LocalMoment> moment = localMoment(now, zone);
    if (!moment) {
        return false;
    }
    const std::optional<std::int64_t> start = minuteOfDay(session.startTimeHour, session.startTimeMinute);
    const std::optional<std::int64_t> end = minuteOfDay(session.endTimeHour, session.endTimeMinute);
    if (!start || !end) {
        return false;
    }
    const auto isListed = [&](WebsiteBlockingWeekday weekday) {
        return std::ranges::find(session.repeatOn, weekday) != session.repeatOn.end();
    };
    // With 22:00–06:00 (start 1320, end 360) and Tuesday listed, Tuesday 23:00 matches through
    // today and Wednesday 05:00 through yesterday; an equal start and end spans a full 24 hours.
    const bool todayListed = isListed(moment->today);
    const bool yesterdayListed = isListed(moment->yesterday);
    const std::int64_t minute = moment->minuteOfDay;

    // A permanent routine covers every minute of each listed day, whatever its times.
    if (session.isPermanent == true) {
        return todayListed;
    }
    // A same-day window is half-open: 09:00–17:00 is active from minute 540 through 1019 and not
    // at 1020.
    if (*start < *end) {
        return todayListed && *start <= minute && minute < *end;
    }
    // Over midnight, and start equal to end: from the start on a listed day
    // until the end on the day after.
    return (todayListed && minute >= *start) || (yesterdayListed && minute < *end);
}

// Text of unreserved characters and "*" alone is a host by itself: with
// "https://" in front it parses to exactly that host, so parsing is skipped.
bool isPlainHost(std::string_view text) {
    // A URL with a scheme, path, port or percent escape contains some other character, so it goes
    // to the parser.
    return std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~' || c == '*';
    });
}

}  // namespace

bool isFocusSessionBlocking(const FocusSession& session, Instant now) {
    // The period must end strictly after `now`; at the end instant blocking stops.
    return session.blockingEnabled == true && session.state != FocusSessionState::idle && session.periodEndTime &&
           *session.periodEndTime > now;
}

bool isScheduledSessionActive(Instant now, const std::optional<std::string>& timeZoneIdentifier,
                              const ScheduledWebsiteBlockingSession& session) {
    return isActiveInZone(now, calendarZone(timeZoneIdentifier), session);
}

std::optional<WebsiteBlockingWeekday> blockingWeekday(unsigned calendarWeekday) {
    switch (calendarWeekday) {
        case 1:
            return WebsiteBlockingWeekday::sunday;
        case 2:
            return WebsiteBlockingWeekday::monday;
        case 3:
            return WebsiteBlockingWeekday::tuesday;
        case 4:
            return WebsiteBlockingWeekday::wednesday;
        case 5:
            return WebsiteBlockingWeekday::thursday;
        case 6:
            return WebsiteBlockingWeekday::friday;
        case 7:
            return WebsiteBlockingWeekday::saturday;
        default:
            return std::nullopt;
    }
}

std::vector<std::string> activeBlocklistIds(const std::optional<FocusSession>& focusSession,
                                            const WebsiteBlockingSnapshot& snapshot, Instant now,
                                            const std::set<std::string>& pausedScheduledSessionIds) {
    std::vector<std::string> ids;
    // Focus blocklists come first, so they keep the leading places after deduplication: focus [a,
    // b] and a routine [b, c] give [a, b, c].
    if (focusSession && isFocusSessionBlocking(*focusSession, now)) {
        ids = focusSession->blocklistIds;
    }
    // Every routine is read in the same zone, so it is looked up once.
    const date::time_zone* zone = calendarZone(snapshot.timezone);
    for (const ScheduledWebsiteBlockingSession& routine : snapshot.scheduledSessions) {
        // Paused routines are skipped by their identifier, whatever their window.
        if (pausedScheduledSessionIds.contains(routine.id) || !isActiveInZone(now, zone, routine)) {
            continue;
        }
        ids.insert(ids.end(), routine.blocklistIds.begin(), routine.blocklistIds.end());
    }
    return uniqueBlocklistIds(ids);
}

std::vector<std::int64_t> routineBoundaryMinutes(const WebsiteBlockingSnapshot& snapshot) {
    std::vector<std::int64_t> minutes;
    for (const ScheduledWebsiteBlockingSession& routine : snapshot.scheduledSessions) {
        // Every routine counts, activated, paused or not, on any weekday.
        for (const std::optional<std::int64_t> minute : {minuteOfDay(routine.startTimeHour, routine.startTimeMinute),
                                                         minuteOfDay(routine.endTimeHour, routine.endTimeMinute)}) {
            if (minute) {
                minutes.push_back(*minute);
            }
        }
    }
    std::ranges::sort(minutes);
    // Routines 09:00–17:00 and 17:00–22:00 give [540, 1020, 1320].
    minutes.erase(std::unique(minutes.begin(), minutes.end()), minutes.end());
    return minutes;
}

std::optional<RoutineSpan> routineSpan(Instant now, const WebsiteBlockingSnapshot& snapshot,
                                       const std::vector<std::int64_t>& boundaryMinutes) {
    const date::time_zone* zone = calendarZone(snapshot.timezone);
    const std::optional<LocalMoment> moment = localMoment(now, zone);
    if (!moment) {
        return std::nullopt;
    }
    // Counts the boundaries at or before the current minute, so a boundary is passed from its own
    // minute on: at 17:00 with [540, 1020, 1320] the value is 2, the same minute at which one
    // window stops and the next starts.
    const auto boundary = std::ranges::upper_bound(boundaryMinutes, moment->minuteOfDay) - boundaryMinutes.begin();
    // The zone pointer serves only equality, and the local day makes the same minute on another
    // day a different span.
    return RoutineSpan{zone, moment->day, boundary};
}

std::vector<std::string> uniqueBlocklistIds(const std::vector<std::string>& ids) {
    return platform::firstOfEach(ids);
}

std::vector<std::string> blockedDomains(const std::vector<std::string>& activeBlocklistIds,
                                        const WebsiteBlockingSnapshot& snapshot) {
    std::vector<std::string> hosts;
    for (const std::vector<std::string>* urls : blockedSiteLists(activeBlocklistIds, snapshot)) {
        for (const std::string& url : *urls) {
            if (std::optional<std::string> host = normalizedBlockedHost(url)) {
                hosts.push_back(std::move(*host));
            }
        }
    }
    std::ranges::sort(hosts);
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());
    return hosts;
}

std::vector<const std::vector<std::string>*> blockedSiteLists(const std::vector<std::string>& activeBlocklistIds,
                                                              const WebsiteBlockingSnapshot& snapshot) {
    if (activeBlocklistIds.empty()) {
        return {};
    }
    // Views into `activeBlocklistIds` and the snapshot, used only during this call; the returned
    // pointers point into `snapshot` and stay valid only while it is alive and unchanged.
    const std::unordered_set<std::string_view> active(activeBlocklistIds.begin(), activeBlocklistIds.end());
    // Filters that share an identifier all contribute their sites.
    std::unordered_map<std::string_view, std::vector<const std::vector<std::string>*>> catalogue;
    for (const WebsiteFilter& filter : snapshot.filters) {
        catalogue[filter.id].push_back(&filter.urls);
    }

    std::vector<const std::vector<std::string>*> lists;
    // A filter selected by several blocklists adds nothing new the second time.
    std::unordered_set<std::string_view> addedFilterIds;
    for (const WebsiteBlocklist& blocklist : snapshot.blocklists) {
        if (!active.contains(blocklist.id)) {
            continue;
        }
        // Each active blocklist contributes its own sites first, then its selected filters in
        // selection order.
        lists.push_back(&blocklist.urls.items());
        for (const std::string& filterId : blocklist.selectedFilters) {
            const auto group = catalogue.find(filterId);
            // An unknown filter identifier is skipped and not recorded; a known one is expanded
            // only the first time any blocklist selects it.
            if (group != catalogue.end() && addedFilterIds.insert(filterId).second) {
                lists.insert(lists.end(), group->second.begin(), group->second.end());
            }
        }
    }
    return lists;
}

std::optional<std::string> normalizedBlockedHost(std::string_view text) {
    const std::string_view trimmed = platform::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    std::string_view host = trimmed;
    std::string candidate;
    std::string decodedHost;
    if (!isPlainHost(trimmed)) {
        candidate = trimmed.contains("://") ? std::string() : std::string("https://");
        candidate += trimmed;
        const auto components = boost::urls::parse_uri_reference(candidate);
        // Text that fails to parse or has no authority falls back to the trimmed input itself.
        if (components && components->has_authority()) {
            const boost::urls::pct_string_view encodedHost = components->encoded_host();
            host = encodedHost;
            // Only a host with percent escapes is decoded, into a copy that `host` then views;
            // otherwise `host` views `candidate`, which must outlive it.
            if (encodedHost.decoded_size() != encodedHost.size()) {
                decodedHost = components->host();
                host = decodedHost;
            }
        }
    }

    std::string result = platform::lowercased(platform::trimmingWhitespaceAndNewlines(host));
    std::size_t start = result.find_first_not_of('.');
    if (start == std::string::npos) {
        return std::nullopt;
    }
    // Never npos here, since `start` found a non-dot.
    const std::size_t end = result.find_last_not_of('.') + 1;
    for (std::string_view prefix : {"www.", "*."}) {
        if (end - start >= prefix.size() && result.compare(start, prefix.size(), prefix) == 0) {
            start += prefix.size();
        }
    }
    // The browsers take the result as it is, and no host begins with a dot.
    while (start != end && result[start] == '.') {
        ++start;
    }
    if (start == end) {
        return std::nullopt;
    }
    // Erasing the tail first keeps `start` valid as an offset.
    result.erase(end).erase(0, start);
    return result;
}

}  // namespace tidewell
