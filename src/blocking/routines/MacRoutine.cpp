/*
 * Builds the rows shown for a user's routines from one snapshot: an optional Deep Work row for the
 * focus session comes first, then every scheduled routine in a fixed order. Each row resolves its
 * blocklists, fills in catalogue filters for a blocklist that carries no copies, and derives its
 * site list and labels from them. RoutineRows shares that work between routines naming the same
 * blocklist identifiers. The remaining public functions pick blocklists for app selection and for
 * Deep Work, refresh a row's blocklists from a newer snapshot, and gather a sorted, repeat-free
 * site list.
 */
#include "blocking/routines/MacRoutine.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "blocking/breaks/MacRoutineBreakPanelState.h"
#include "platform/foundation/LocalizedCollation.h"
#include "platform/foundation/UnicodeText.h"

namespace tidewell {
namespace {

using Type = ScheduledWebsiteBlockingSessionType;

// Rest, workday and permanent routines lead, in that order, each group keeping snapshot order;
// every other routine follows, stably sorted by name with the current locale's collation.
std::vector<ScheduledWebsiteBlockingSession> orderedScheduledSessions(const WebsiteBlockingSnapshot& snapshot) {
    std::vector<ScheduledWebsiteBlockingSession> ordered;
    for (Type leading : {Type::restRoutine, Type::workdayRoutine, Type::permanentRoutine}) {
        std::ranges::copy_if(snapshot.scheduledSessions, std::back_inserter(ordered),
                             [&](const auto& routine) { return routine.type == leading; });
    }
    std::vector<ScheduledWebsiteBlockingSession> others;
    // An untyped routine compares unequal to every type, so it joins the name-sorted others rather
    // than being dropped.
    std::ranges::copy_if(snapshot.scheduledSessions, std::back_inserter(others), [](const auto& routine) {
        return routine.type != Type::restRoutine && routine.type != Type::workdayRoutine &&
               routine.type != Type::permanentRoutine;
    });
    platform::LocalizedCollation::current().stableSort(others, &ScheduledWebsiteBlockingSession::name);
    ordered.insert(ordered.end(), others.begin(), others.end());
    return ordered;
}

// A blocklist without filter copies gets the catalogue filters it selects.
std::vector<WebsiteBlocklist> blocklistsWithResolvedFilters(std::vector<WebsiteBlocklist> blocklists,
                                                            const std::vector<WebsiteFilter>& filters) {
    // try_emplace keeps the first filter of a repeated identifier; the keys view identifiers
    // inside filters, which outlives the map.
    std::unordered_map<std::string_view, const WebsiteFilter*> catalogue;
    for (const WebsiteFilter& filter : filters) {
        catalogue.try_emplace(filter.id, &filter);
    }
    for (WebsiteBlocklist& blocklist : blocklists) {
        // Carried copies win: the catalogue is consulted only for a blocklist with none, and
        // selected identifiers missing from it are skipped.
        if (!blocklist.filters.empty()) {
            continue;
        }
        for (const std::string& filterId : blocklist.selectedFilters) {
            if (auto found = catalogue.find(filterId); found != catalogue.end()) {
                blocklist.filters.push_back(*found->second);
            }
        }
    }
    return blocklists;
}

std::vector<WebsiteBlocklist> snapshotBlocklistsWithIds(const WebsiteBlockingSnapshot& snapshot,
                                                        const std::vector<std::string>& ids) {
    // Keeps snapshot order and every blocklist whose identifier is wanted, repeats included; the
    // order and repeats of ids have no effect.
    const std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
    std::vector<WebsiteBlocklist> blocklists;
    std::ranges::copy_if(snapshot.blocklists, std::back_inserter(blocklists),
                         [&](const WebsiteBlocklist& blocklist) { return wanted.contains(blocklist.id); });
    return blocklists;
}

// For each identifier in order, the first blocklist with it; unknown ones are skipped.
std::vector<WebsiteBlocklist> blocklistsForIds(const WebsiteBlockingSnapshot& snapshot,
                                               const std::vector<std::string>& ids) {
    std::vector<WebsiteBlocklist> blocklists;
    for (const std::string& id : ids) {
        // A linear search per identifier, so ids listing "a" twice yield two copies of the first
        // blocklist "a", in ids order.
        const auto found = std::ranges::find(snapshot.blocklists, id, &WebsiteBlocklist::id);
        if (found != snapshot.blocklists.end()) {
            blocklists.push_back(*found);
        }
    }
    return blocklists;
}

bool isDeepWorkBlocklistName(const std::optional<std::string>& name) {
    // The brain pictograph and the space that web clients put before the name.
    constexpr std::string_view brainAndSpace = "\U0001F9E0 ";
    // Trimming happens before the pictograph-and-space pairs are removed, so an extra space
    // between a pair and the words survives and fails the match; an absent name becomes empty and
    // never matches.
    std::string text = platform::lowercased(platform::trimmingWhitespaceAndNewlines(name.value_or("")));
    // The search resumes at the erase point, so back-to-back pairs are all removed.
    for (auto found = text.find(brainAndSpace); found != std::string::npos; found = text.find(brainAndSpace, found)) {
        text.erase(found, brainAndSpace.size());
    }
    return text == "deep work";
}

// The Deep Work fallback: every blocklist whose name passes isDeepWorkBlocklistName, in snapshot
// order.
std::vector<WebsiteBlocklist> deepWorkNamedBlocklists(const WebsiteBlockingSnapshot& snapshot) {
    std::vector<WebsiteBlocklist> blocklists;
    std::ranges::copy_if(snapshot.blocklists, std::back_inserter(blocklists),
                         [](const WebsiteBlocklist& blocklist) { return isDeepWorkBlocklistName(blocklist.name); });
    return blocklists;
}

// Two digits at least, as a clock shows them: 07, 22; the backend's numbers are not range-checked.
std::string twoDigits(std::int64_t value) {
    std::string text = std::to_string(value);
    // Only 0 to 9 are padded: 7 gives "07", while -3 and 123 stay as they are.
    if (value >= 0 && value < 10) {
        text.insert(0, 1, '0');
    }
    return text;
}

std::string formatRoutineTime(std::int64_t hour, std::int64_t minute) {
    return twoDigits(hour) + ":" + twoDigits(minute);
}

// Days come out Monday to Sunday whatever repeatOn's order, repeats collapsing; exactly Monday to
// Friday gives "Weekdays", Saturday and Sunday "Weekends", all seven "Every day", otherwise
// abbreviations such as "Mon, Wed". An empty repeatOn gives an empty string.
std::string dayPart(const std::vector<WebsiteBlockingWeekday>& repeatOn) {
    using enum WebsiteBlockingWeekday;
    std::vector<WebsiteBlockingWeekday> days;
    std::ranges::copy_if(allWebsiteBlockingWeekdays, std::back_inserter(days), [&](WebsiteBlockingWeekday day) {
        return std::ranges::find(repeatOn, day) != repeatOn.end();
    });
    if (days == std::vector{monday, tuesday, wednesday, thursday, friday}) {
        return "Weekdays";
    }
    if (days == std::vector{saturday, sunday}) {
        return "Weekends";
    }
    if (days.size() == allWebsiteBlockingWeekdays.size()) {
        return "Every day";
    }
    std::string text;
    for (WebsiteBlockingWeekday day : days) {
        static constexpr std::string_view abbreviations[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        if (!text.empty()) {
            text += ", ";
        }
        // Indexes by the enumerator's value, which relies on monday being 0 through sunday 6.
        text += abbreviations[static_cast<std::size_t>(day)];
    }
    return text;
}

std::string scheduleLabel(const ScheduledWebsiteBlockingSession& routine) {
    std::string label = dayPart(routine.repeatOn);
    // Compared with true so an absent isPermanent shows times: weekdays from 22:00 to 07:00 give
    // "Weekdays, 22:00 - 07:00".
    if (routine.isPermanent == true) {
        return label + ", all day";
    }
    return label + ", " + formatRoutineTime(routine.startTimeHour, routine.startTimeMinute) + " - " +
           formatRoutineTime(routine.endTimeHour, routine.endTimeMinute);
}

std::string counted(std::size_t count, std::string_view singular, std::string_view plural) {
    // Only exactly one takes the singular, so zero reads "0 sites".
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

// Categories count distinct selected filter identifiers, not the carried copies; sites is the
// already merged list.
std::string distractionLabel(const std::vector<WebsiteBlocklist>& blocklists, const std::vector<std::string>& sites) {
    return counted(selectedFilterCount(blocklists), "category", "categories") + ", " +
           counted(sites.size(), "site", "sites");
}

// An absent type gets the custom text, as does every type not named here.
std::string routineDescription(const std::optional<Type>& type) {
    if (type == Type::restRoutine) {
        return "Protects wind-down, sleep, and wake-up.";
    }
    if (type == Type::workdayRoutine) {
        return "Protects work hours.";
    }
    if (type == Type::permanentRoutine) {
        return "Always-on blocking for things you want to quit entirely.";
    }
    return "Custom scheduled blocking routine.";
}

// What a row shows of the blocklists behind it.
struct BackingParts {
    std::vector<WebsiteBlocklist> backingSets;
    std::vector<std::string> blockedSites;
    std::string distractionLabel;
};

// Sites are gathered after filters are resolved, so the sites of catalogue filters a blocklist
// selects are included.
BackingParts backingParts(std::vector<WebsiteBlocklist> blocklists, const std::vector<WebsiteFilter>& filters) {
    BackingParts parts;
    parts.backingSets = blocklistsWithResolvedFilters(std::move(blocklists), filters);
    parts.blockedSites = blockedSites(parts.backingSets);
    parts.distractionLabel = distractionLabel(parts.backingSets, parts.blockedSites);
    return parts;
}

// The rows of one snapshot. Routines often share their blocklists, whose
// sites are sorted once for all of them, and each is found by its identifier
// rather than by going through every blocklist: an account may hold thousands.
class RoutineRows {
public:
    // Records every position of each identifier, so repeated identifiers keep all their
    // blocklists; the keys view strings in the snapshot, which must outlive this object.
    explicit RoutineRows(const WebsiteBlockingSnapshot& snapshot) : snapshot_(snapshot) {
        for (std::size_t index = 0; index < snapshot.blocklists.size(); ++index)
            positions_[snapshot.blocklists[index].id].push_back(index);
    }

    MacRoutine row(const ScheduledWebsiteBlockingSession& routine) {
        // An absent activated counts as on.
        const bool activated = routine.activated.value_or(true);
        // Routines carrying their own blocklist copies are built afresh each time; the cached
        // parts for identifier-based ones are copied into parts, so moving from it below leaves
        // the cache intact.
        BackingParts parts = routine.blocklists.empty() ? sharedParts(routine.blocklistIds)
                                                        : backingParts(routine.blocklists, snapshot_.filters);
        return {
            .id = routine.id,
            .title = routineDisplayTitle(routine),
            .description = routineDescription(routine.type),
            .statusLabel = activated ? "On" : "Off",
            .activated = activated,
            .scheduleLabel = scheduleLabel(routine),
            .distractionLabel = std::move(parts.distractionLabel),
            .blockedSites = std::move(parts.blockedSites),
            .kind = MacRoutine::Kind::scheduled,
            .scheduledSession = routine,
            .backingSets = std::move(parts.backingSets),
        };
    }

private:
    // As `snapshotBlocklistsWithIds`: in snapshot order, each blocklist with one of the identifiers.
    const BackingParts& sharedParts(const std::vector<std::string>& ids) {
        // Keyed by the exact identifier vector, so ["a", "b"] and ["b", "a"] are computed
        // separately though they give the same parts.
        const auto [entry, isNew] = byIds_.try_emplace(ids);
        if (isNew) {
            std::vector<std::size_t> chosen;
            // The set drops repeated identifiers so no blocklist is taken twice; sorting the
            // positions restores snapshot order.
            for (const std::string_view id : std::set<std::string_view>(ids.begin(), ids.end()))
                if (const auto found = positions_.find(id); found != positions_.end())
                    chosen.insert(chosen.end(), found->second.begin(), found->second.end());
            std::ranges::sort(chosen);
            std::vector<WebsiteBlocklist> blocklists;
            blocklists.reserve(chosen.size());
            for (const std::size_t index : chosen) blocklists.push_back(snapshot_.blocklists[index]);
            entry->second = backingParts(std::move(blocklists), snapshot_.filters);
        }
        return entry->second;
    }

    const WebsiteBlockingSnapshot& snapshot_;
    std::unordered_map<std::string_view, std::vector<std::size_t>> positions_;
    // Map nodes never move, so the references sharedParts returns stay valid as entries are added.
    std::map<std::vector<std::string>, BackingParts> byIds_;
};

MacRoutine deepWorkRow(const WebsiteBlockingSnapshot& snapshot, const FocusSession& focusSession) {
    // The session's blocklists in snapshot order; when it names none, or none of them are in the
    // snapshot, the blocklists named Deep Work are used.
    std::vector<WebsiteBlocklist> chosen = snapshotBlocklistsWithIds(snapshot, focusSession.blocklistIds);
    if (chosen.empty()) {
        chosen = deepWorkNamedBlocklists(snapshot);
    }
    std::vector<WebsiteBlocklist> backingSets = blocklistsWithResolvedFilters(std::move(chosen), snapshot.filters);
    std::vector<std::string> sites = blockedSites(backingSets);
    // Any session state but idle reads Active.
    return {
        .id = focusSession.id,
        .title = "Deep Work",
        .description = "Select the distractions you want to block during your deep work session.",
        .statusLabel = focusSession.state == FocusSessionState::idle ? "Inactive" : "Active",
        .activated = std::nullopt,
        .scheduleLabel = "Manual focus sessions",
        .distractionLabel = distractionLabel(backingSets, sites),
        .blockedSites = std::move(sites),
        .kind = MacRoutine::Kind::manual,
        .scheduledSession = std::nullopt,
        .backingSets = std::move(backingSets),
    };
}

std::vector<std::string> idsOf(const std::vector<WebsiteBlocklist>& blocklists) {
    std::vector<std::string> ids;
    std::ranges::transform(blocklists, std::back_inserter(ids), &WebsiteBlocklist::id);
    return ids;
}

}  // namespace

// The RoutineRows cache lives only for this call, so each call starts from this snapshot alone.
std::vector<MacRoutine> macRoutines(const WebsiteBlockingSnapshot& snapshot,
                                    const std::optional<FocusSession>& focusSession) {
    std::vector<MacRoutine> rows;
    if (focusSession) {
        rows.push_back(deepWorkRow(snapshot, *focusSession));
    }
    RoutineRows routineRows(snapshot);
    for (const ScheduledWebsiteBlockingSession& routine : orderedScheduledSessions(snapshot)) {
        rows.push_back(routineRows.row(routine));
    }
    return rows;
}

std::vector<std::string> appSelectionTargetBlocklistIds(const WebsiteBlockingSnapshot& snapshot,
                                                        const std::optional<FocusSession>& focusSession) {
    // The identifiers behind every row but the permanent routine's, without
    // building the rows: only the snapshot's blocklists with them count, so
    // the Deep Work row's fallback to the blocklists named Deep Work needs no
    // case of its own.
    std::vector<std::string> targetIds;
    if (focusSession) {
        targetIds = focusSession->blocklistIds;
    }
    // Walks routines in snapshot order; the result is reordered to snapshot blocklist order below
    // anyway.
    for (const ScheduledWebsiteBlockingSession& routine : snapshot.scheduledSessions) {
        if (routine.type == Type::permanentRoutine) {
            continue;
        }
        // Mirrors RoutineRows::row: carried copies take the place of the identifier list.
        if (routine.blocklists.empty()) {
            targetIds.insert(targetIds.end(), routine.blocklistIds.begin(), routine.blocklistIds.end());
        } else {
            std::ranges::transform(routine.blocklists, std::back_inserter(targetIds), &WebsiteBlocklist::id);
        }
    }
    // The blocklists named Deep Work are always added, whether or not the session's identifiers
    // are found.
    std::ranges::transform(deepWorkNamedBlocklists(snapshot), std::back_inserter(targetIds), &WebsiteBlocklist::id);
    const std::unordered_set<std::string_view> wanted(targetIds.begin(), targetIds.end());
    std::vector<std::string> ids;
    // Identifiers absent from the snapshot are dropped, and each matching blocklist appears once,
    // in snapshot order.
    for (const WebsiteBlocklist& blocklist : snapshot.blocklists)
        if (wanted.contains(blocklist.id)) ids.push_back(blocklist.id);
    return ids;
}

std::vector<WebsiteBlocklist> appSelectionTargetBlocklists(const WebsiteBlockingSnapshot& snapshot,
                                                           const std::optional<FocusSession>& focusSession) {
    // The ids come back in snapshot order, so the copies do too.
    return snapshotBlocklistsWithIds(snapshot, appSelectionTargetBlocklistIds(snapshot, focusSession));
}

std::vector<WebsiteBlocklist> deepWorkBlocklists(const WebsiteBlockingSnapshot& snapshot,
                                                 const std::optional<FocusSession>& focusSession) {
    // Follows the session's identifier order, and falls back to the Deep Work names only when the
    // session lists no identifiers; naming only unknown ones yields an empty list.
    if (focusSession && !focusSession->blocklistIds.empty()) {
        return blocklistsForIds(snapshot, focusSession->blocklistIds);
    }
    return deepWorkNamedBlocklists(snapshot);
}

std::vector<WebsiteBlocklist> currentBackingSets(const WebsiteBlockingSnapshot& snapshot, const MacRoutine& row) {
    // Looks the row's identifiers up in the newer snapshot, keeping the row's copies only when
    // none are found; found copies come as the snapshot holds them, without resolved catalogue
    // filters.
    std::vector<WebsiteBlocklist> current = blocklistsForIds(snapshot, idsOf(row.backingSets));
    return current.empty() ? row.backingSets : current;
}

std::vector<std::string> blockedSites(const std::vector<WebsiteBlocklist>& blocklists) {
    std::vector<std::string> sites;
    // Views into the blocklists' strings, which outlive the call.
    std::set<std::string_view> seen;
    const auto add = [&](const std::vector<std::string>& urls) {
        for (const std::string& url : urls) {
            const std::string_view site = platform::trimmingWhitespaceAndNewlines(url);
            // Whitespace-only entries are dropped and repeats are judged after trimming, so "
            // a.com" and "a.com" count once, the first one kept.
            if (!site.empty() && seen.insert(site).second) {
                sites.emplace_back(site);
            }
        }
    };
    for (const WebsiteBlocklist& blocklist : blocklists) {
        add(blocklist.urls);
        for (const WebsiteFilter& filter : blocklist.filters) {
            add(filter.urls);
        }
    }
    // Stable, so sites that collate equal keep their first-seen order.
    platform::LocalizedCollation::current().stableSort(
        sites, [](const std::string& site) -> std::string_view { return site; });
    return sites;
}

}  // namespace tidewell
