/*
 * Tests the functions that turn a WebsiteBlockingSnapshot and an optional focus session into Mac
 * routine rows. macRoutines builds one row per scheduled routine, plus a leading Deep Work row
 * when a session is given. Each row carries a title, status, schedule and distraction labels,
 * blocked sites and backing blocklists. Other functions resolve which blocklists Deep Work uses,
 * which blocklists app selections may target, and which blocklists back a row after the snapshot
 * changes. The last case turns per-blocklist app selections into sorted, deduplicated app rows.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blocking/routines/MacRoutine.h"
#include "blocking/routines/MacRoutineAppRowPresentation.h"

namespace tidewell {
namespace {

using enum WebsiteBlockingWeekday;
using Type = ScheduledWebsiteBlockingSessionType;

// A Monday 09:00–17:00 routine with the caller's type and blocklist ids, which default to b1.
ScheduledWebsiteBlockingSession mondayRoutine(std::string id, std::string name, std::optional<Type> type,
                                              std::vector<std::string> blocklistIds = {"b1"}) {
    return {.id = std::move(id),
            .name = std::move(name),
            .type = type,
            .startTimeHour = 9,
            .endTimeHour = 17,
            .repeatOn = {monday},
            .blocklistIds = std::move(blocklistIds)};
}

// A blocklist with an optional name. Its urls are wrapped in the shared list type the struct
// holds.
WebsiteBlocklist blocklist(std::string id, std::optional<std::string> name, std::vector<std::string> urls = {}) {
    return {.id = std::move(id), .name = std::move(name), .urls = platform::SharedList<std::string>(std::move(urls))};
}

// A session in the given state, focus by default, that names the blocklists Deep Work should use.
FocusSession focusSession(std::vector<std::string> blocklistIds, FocusSessionState state = FocusSessionState::focus) {
    return {.id = "session", .state = state, .blocklistIds = std::move(blocklistIds)};
}

std::vector<std::string> idsOf(const std::vector<MacRoutine>& rows) {
    std::vector<std::string> ids;
    for (const MacRoutine& row : rows) {
        ids.push_back(row.id);
    }
    return ids;
}

std::vector<std::string> idsOf(const std::vector<WebsiteBlocklist>& blocklists) {
    std::vector<std::string> ids;
    for (const WebsiteBlocklist& each : blocklists) {
        ids.push_back(each.id);
    }
    return ids;
}

// Replaces the base snapshot's routines with this one and passes no session, so the first row is
// this routine's row.
MacRoutine onlyRow(const ScheduledWebsiteBlockingSession& session, const WebsiteBlockingSnapshot& base = {}) {
    WebsiteBlockingSnapshot snapshot = base;
    snapshot.scheduledSessions = {session};
    return macRoutines(snapshot, std::nullopt).at(0);
}

TEST(MacRoutineRows, DeepWorkFirstThenBuiltInRoutinesThenOthersByName) {
    // Built-in types are mixed with custom ones, and two names differ only in case.
    const WebsiteBlockingSnapshot snapshot{.scheduledSessions = {
                                               mondayRoutine("workday", "Work", Type::workdayRoutine),
                                               mondayRoutine("rest", "Sleep", Type::restRoutine),
                                               mondayRoutine("bravo", "bravo", Type::goldenHour),
                                               mondayRoutine("permanent", "Quit", Type::permanentRoutine),
                                               mondayRoutine("alpha", "Alpha", std::nullopt),
                                               mondayRoutine("charlie-upper", "Charlie", Type::windDown),
                                               mondayRoutine("charlie-lower", "charlie", Type::morningFocus),
                                               mondayRoutine("rest-2", "Nap", Type::restRoutine),
                                           }};
    // Rest, workday and permanent types come first, in that order. The two rest routines keep
    // input order (Sleep before Nap) instead of name order. The remaining routines sort by name
    // ignoring case, as bravo before Charlie shows, and the two Charlie spellings stay in input
    // order.
    const std::vector<std::string> routineOrder = {"rest",  "rest-2", "workday",       "permanent",
                                                   "alpha", "bravo",  "charlie-upper", "charlie-lower"};
    EXPECT_EQ(idsOf(macRoutines(snapshot, std::nullopt)), routineOrder);

    std::vector<std::string> withDeepWork = {"session"};
    withDeepWork.insert(withDeepWork.end(), routineOrder.begin(), routineOrder.end());
    // A session adds the Deep Work row, carrying the session's id, ahead of every routine.
    EXPECT_EQ(idsOf(macRoutines(snapshot, focusSession({}))), withDeepWork);
}

TEST(MacRoutineRows, TitlesDescriptionsAndStatus) {
    struct Case {
        std::optional<Type> type;
        std::optional<bool> activated;
        const char* title;
        const char* description;
        const char* status;
    };
    const std::vector<Case> cases = {
        {Type::restRoutine, std::nullopt, "Rest Routine", "Protects wind-down, sleep, and wake-up.", "On"},
        {Type::workdayRoutine, true, "Workday Routine", "Protects work hours.", "On"},
        {Type::permanentRoutine, false, "Permanent Routine", "Always-on blocking for things you want to quit entirely.",
         "Off"},
        {Type::goldenHour, std::nullopt, "My routine", "Custom scheduled blocking routine.", "On"},
        {std::nullopt, false, "My routine", "Custom scheduled blocking routine.", "Off"},
    };
    for (const Case& expected : cases) {
        auto session = mondayRoutine("r", "My routine", expected.type);
        session.activated = expected.activated;
        const MacRoutine row = onlyRow(session);
        EXPECT_EQ(row.title, expected.title);
        EXPECT_EQ(row.description, expected.description) << expected.title;
        EXPECT_EQ(row.statusLabel, expected.status) << expected.title;
        // An unset activated counts as on, which matches the On status.
        EXPECT_EQ(row.activated, expected.activated.value_or(true)) << expected.title;
        EXPECT_EQ(row.kind, MacRoutine::Kind::scheduled);
        EXPECT_EQ(row.scheduledSession, session);
    }
}

TEST(MacRoutineRows, ScheduleLabels) {
    struct Case {
        std::vector<WebsiteBlockingWeekday> days;
        std::optional<bool> isPermanent;
        std::int64_t startHour, startMinute, endHour, endMinute;
        const char* label;
    };
    // Five weekdays, both weekend days or all seven collapse to one word, whatever their order or
    // repeats. Other sets are listed as abbreviations in Monday-first order. isPermanent replaces
    // the times with "all day", and an empty day list leaves only the leading comma. Times are
    // printed unchecked and padded to two digits, even when out of range.
    const std::vector<Case> cases = {
        {{monday, tuesday, wednesday, thursday, friday}, std::nullopt, 9, 0, 17, 0, "Weekdays, 09:00 - 17:00"},
        {{friday, monday, tuesday, wednesday, thursday, monday}, false, 9, 0, 17, 0, "Weekdays, 09:00 - 17:00"},
        {{saturday, sunday}, std::nullopt, 8, 0, 12, 30, "Weekends, 08:00 - 12:30"},
        {{sunday, saturday, sunday}, false, 22, 0, 7, 5, "Weekends, 22:00 - 07:05"},
        {{sunday, saturday, friday, thursday, wednesday, tuesday, monday},
         std::nullopt,
         0,
         0,
         0,
         0,
         "Every day, 00:00 - 00:00"},
        {{sunday, saturday, friday, thursday, wednesday, tuesday, monday}, true, 9, 0, 17, 0, "Every day, all day"},
        {{monday, friday, sunday}, true, 22, 0, 6, 0, "Mon, Fri, Sun, all day"},
        {{wednesday, monday, friday}, std::nullopt, 22, 0, 7, 0, "Mon, Wed, Fri, 22:00 - 07:00"},
        {{monday, tuesday, wednesday, thursday, friday, saturday},
         false,
         9,
         0,
         17,
         0,
         "Mon, Tue, Wed, Thu, Fri, Sat, 09:00 - 17:00"},
        {{sunday}, std::nullopt, 7, 5, 22, 30, "Sun, 07:05 - 22:30"},
        {{}, std::nullopt, 9, 0, 17, 0, ", 09:00 - 17:00"},
        {{}, true, 9, 0, 17, 0, ", all day"},
        {{monday}, std::nullopt, 25, 70, -1, 5, "Mon, 25:70 - -1:05"},
    };
    for (const Case& expected : cases) {
        auto session = mondayRoutine("r", "R", Type::goldenHour);
        session.repeatOn = expected.days;
        session.isPermanent = expected.isPermanent;
        session.startTimeHour = expected.startHour;
        session.startTimeMinute = expected.startMinute;
        session.endTimeHour = expected.endHour;
        session.endTimeMinute = expected.endMinute;
        EXPECT_EQ(onlyRow(session).scheduleLabel, expected.label);
    }
}

TEST(MacRoutineRows, DistractionLabelsCountCategoriesAndSites) {
    // The catalogue's news filter holds two sites and its video filter holds none.
    const WebsiteBlockingSnapshot catalogue{
        .filters = {{.id = "news", .urls = {"cnn.com", "bbc.co.uk"}}, {.id = "video", .urls = {}}}};
    struct Case {
        std::vector<WebsiteBlocklist> blocklists;
        const char* label;
    };
    // Categories count distinct selected filter ids, including ids the catalogue lacks: news,
    // video and gone make 3. Sites count the blocklists' URLs plus those of known filters, trimmed
    // and deduplicated, but X.com and x.com stay separate. Counts of one take the singular word.
    const std::vector<Case> cases = {
        {{blocklist("b1", "A", {"x.com"})}, "0 categories, 1 site"},
        {{blocklist("b1", "A")}, "0 categories, 0 sites"},
        {{{.id = "b1", .urls = {"x.com"}, .selectedFilters = {"news"}}}, "1 category, 3 sites"},
        {{{.id = "b1", .selectedFilters = {"news", "video"}}, {.id = "b2", .selectedFilters = {"video", "gone"}}},
         "3 categories, 2 sites"},
        {{{.id = "b1", .urls = {"x.com", " x.com", "X.com"}}}, "0 categories, 2 sites"},
    };
    for (const Case& expected : cases) {
        auto session = mondayRoutine("r", "R", Type::goldenHour);
        session.blocklists = expected.blocklists;
        EXPECT_EQ(onlyRow(session, catalogue).distractionLabel, expected.label);
    }
}

TEST(MacRoutineRows, BackingSetsComeFromTheRoutineOrTheSnapshotWithFiltersFilledIn) {
    const WebsiteFilter news{.id = "news", .name = "News", .urls = {"cnn.com"}};
    const WebsiteFilter video{.id = "video", .name = "Video", .urls = {"youtube.com"}};
    const WebsiteBlocklist social{
        .id = "b1", .name = "Social", .urls = {"x.com"}, .selectedFilters = {"video", "gone", "news"}};
    const WebsiteBlocklist unrelated{.id = "b2", .urls = {"unrelated.com"}};
    const WebsiteBlockingSnapshot snapshot{.blocklists = {unrelated, social}, .filters = {news, video}};

    // The routine has no copies, so b1 is looked up in the snapshot. Its filters are filled from
    // the snapshot in selectedFilters order, skipping the unknown id gone.
    const MacRoutine fromSnapshot = onlyRow(mondayRoutine("r", "R", Type::goldenHour, {"b1"}), snapshot);
    WebsiteBlocklist resolved = social;
    resolved.filters = {video, news};
    EXPECT_EQ(fromSnapshot.backingSets, std::vector{resolved});
    // Blocked sites merge the blocklist's own URLs with its filters' URLs, sorted.
    EXPECT_EQ(fromSnapshot.blockedSites, (std::vector<std::string>{"cnn.com", "x.com", "youtube.com"}));

    // Copies inside the routine win over the snapshot, and their own filter copies stay.
    auto withCopies = mondayRoutine("r", "R", Type::goldenHour, {"b1"});
    WebsiteBlocklist copy = social;
    copy.filters = {{.id = "stale", .urls = {"stale.com"}}};
    withCopies.blocklists = {copy};
    // The routine's own copy is used as it stands, stale filter included, and is not refreshed
    // from the snapshot.
    const MacRoutine fromCopies = onlyRow(withCopies, snapshot);
    EXPECT_EQ(fromCopies.backingSets, std::vector{copy});
    EXPECT_EQ(fromCopies.blockedSites, (std::vector<std::string>{"stale.com", "x.com"}));
    // Categories still count all three selected ids, while sites come from the copy's own URLs and
    // filters.
    EXPECT_EQ(fromCopies.distractionLabel, "3 categories, 2 sites");
}

TEST(MacRoutineRows, BlockedSitesAreTrimmedUniqueAndInAlphabeticalOrder) {
    const std::vector<WebsiteBlocklist> blocklists = {
        {.id = "b1", .urls = {" reddit.com ", "", "Apple.com", "\tbanana.org\n"}},
        {.id = "b2", .urls = {"reddit.com", "   "}, .filters = {{.id = "f", .urls = {"cherry.net", "banana.org"}}}},
    };
    // URLs are trimmed and blanks dropped. Duplicates across blocklists and filters are merged,
    // and the result is sorted.
    EXPECT_EQ(blockedSites(blocklists),
              (std::vector<std::string>{"Apple.com", "banana.org", "cherry.net", "reddit.com"}));

    const auto caseVariants = blockedSites({{.id = "b", .urls = {"X.com", "x.com"}}});
    // URLs that differ only in case are not merged.
    EXPECT_EQ(caseVariants.size(), 2u);
}

TEST(MacRoutineRows, DeepWorkNames) {
    // Names are trimmed and compared ignoring case. Each U+1F9E0 character counts only when
    // exactly one space follows it. Double inner spaces, a no-break space, trailing characters, an
    // empty name or a missing name all fail.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {"Deep Work", true},
        {"deep work", true},
        {"DEEP WORK", true},
        {"  Deep Work \n", true},
        {"\U0001F9E0 Deep Work", true},
        {"  \U0001F9E0 Deep Work", true},
        {"\U0001F9E0 \U0001F9E0 Deep Work", true},
        {"Deep \U0001F9E0 Work", true},
        {"\U0001F9E0Deep Work", false},
        {"\U0001F9E0  Deep Work", false},
        {"Deep Work \U0001F9E0", false},
        {"Deep  Work", false},
        {"Deep\u00a0Work", false},
        {"Deep Work!", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto& [name, isDeepWork] : cases) {
        const WebsiteBlockingSnapshot snapshot{.blocklists = {blocklist("b", name)}};
        // Without a session, matching is by blocklist name alone.
        EXPECT_EQ(deepWorkBlocklists(snapshot, std::nullopt).size(), isDeepWork ? 1u : 0u)
            << '"' << name.value_or("(none)") << '"';
    }
}

TEST(MacRoutineRows, DeepWorkRow) {
    const WebsiteBlockingSnapshot snapshot{
        .blocklists = {blocklist("b1", "Social", {"x.com"}), blocklist("dw", "\U0001F9E0 Deep Work", {"news.com"}),
                       blocklist("b2", "Games", {"steam.com"})},
    };
    // An idle session that names an unknown blocklist falls back to the name match, so the row is
    // backed by dw and reports Inactive.
    const MacRoutine named = macRoutines(snapshot, focusSession({"missing"}, FocusSessionState::idle)).at(0);
    // The Deep Work row has no activated value and no scheduled session, and its labels come from
    // the matched blocklist.
    EXPECT_EQ(named, (MacRoutine{
                         .id = "session",
                         .title = "Deep Work",
                         .description = "Select the distractions you want to block during your deep work session.",
                         .statusLabel = "Inactive",
                         .activated = std::nullopt,
                         .scheduleLabel = "Manual focus sessions",
                         .distractionLabel = "0 categories, 1 site",
                         .blockedSites = {"news.com"},
                         .kind = MacRoutine::Kind::manual,
                         .scheduledSession = std::nullopt,
                         .backingSets = {snapshot.blocklists[1]},
                     }));
    // A focus-state session with the same unknown id does not fall back, so it yields no
    // blocklists.
    EXPECT_TRUE(deepWorkBlocklists(snapshot, focusSession({"missing"})).empty());

    // A session in the break state still reports Active.
    const MacRoutine chosen = macRoutines(snapshot, focusSession({"b2", "b1"}, FocusSessionState::breakSession)).at(0);
    EXPECT_EQ(chosen.statusLabel, "Active");
    EXPECT_EQ(idsOf(chosen.backingSets), (std::vector<std::string>{"b1", "b2"})) << "snapshot order";
    EXPECT_EQ(idsOf(deepWorkBlocklists(snapshot, focusSession({"b2", "b1", "b2"}))),
              (std::vector<std::string>{"b2", "b1", "b2"}))
        << "the session's order, repeats kept";
    // A session with an empty id list falls back to the name match.
    EXPECT_EQ(idsOf(deepWorkBlocklists(snapshot, focusSession({}))), std::vector<std::string>{"dw"});
}

TEST(MacRoutineRows, AppSelectionTargets) {
    auto permanentRoutine = mondayRoutine("p", "Quit", Type::permanentRoutine, {"perm", "shared"});
    auto offRoutine = mondayRoutine("w", "Work", Type::workdayRoutine, {"work"});
    offRoutine.activated = false;
    auto untyped = mondayRoutine("u", "Untyped", std::nullopt, {"untyped"});
    auto withOwnCopy = mondayRoutine("c", "Copies", Type::goldenHour, {"copy-only"});
    withOwnCopy.blocklists = {blocklist("copy-only", "Copy"), blocklist("shared", "Shared")};
    const WebsiteBlockingSnapshot snapshot{
        .blocklists = {blocklist("shared", "Shared"), blocklist("untyped", "U"), blocklist("perm", "Perm"),
                       blocklist("dw", "deep work"), blocklist("work", "Work"), blocklist("focus", "Focus")},
        .scheduledSessions = {permanentRoutine, offRoutine, untyped, withOwnCopy},
    };
    // Results follow snapshot order. perm, used only by the permanent-type routine, is left out,
    // while the switched-off routine's work stays in. dw qualifies by name, and focus appears only
    // once a session names it. copy-only exists only as a routine's own copy and never appears.
    EXPECT_EQ(idsOf(appSelectionTargetBlocklists(snapshot, std::nullopt)),
              (std::vector<std::string>{"shared", "untyped", "dw", "work"}));
    EXPECT_EQ(idsOf(appSelectionTargetBlocklists(snapshot, focusSession({"focus"}))),
              (std::vector<std::string>{"shared", "untyped", "dw", "work", "focus"}));
}

TEST(MacRoutineRows, CurrentBackingSetsFollowTheSnapshot) {
    const WebsiteBlockingSnapshot before{
        .blocklists = {blocklist("b1", "Social", {"x.com"}), blocklist("b2", "Games")}};
    // The routine names b2, then b1.
    const MacRoutine row = onlyRow(mondayRoutine("r", "R", Type::goldenHour, {"b2", "b1"}), before);

    const WebsiteBlockingSnapshot edited{
        .blocklists = {blocklist("b2", "Games", {"steam.com"}), blocklist("b1", "Social", {"x.com", "y.com"})}};
    // Current sets are fetched from the edited snapshot by id, so their new URLs show. They come
    // out b1 then b2, although the edited snapshot lists b2 first.
    EXPECT_EQ(currentBackingSets(edited, row), (std::vector{edited.blocklists[1], edited.blocklists[0]}));

    const WebsiteBlockingSnapshot deleted{.blocklists = {blocklist("other", "Other")}};
    // When none of the row's ids remain in the snapshot, the row's own backing sets are returned.
    EXPECT_EQ(currentBackingSets(deleted, row), row.backingSets);
}

TEST(MacRoutineRows, ApplicationRows) {
    // All apps share one choice time, so rows differ only in the fields under test.
    const platform::Instant chosenAt = platform::instantFromEpochMilliseconds(1'700'000'000'000.0);
    const auto app = [&](std::string bundle, std::string name, std::optional<std::string> path) {
        return MacBlockedApp{std::move(bundle), std::move(name), std::move(path), std::nullopt, chosenAt};
    };
    // Firefox is selected in both used blocklists under two names. The key "unused" is not among
    // the blocklists passed.
    const SelectionsByBlocklistId selections = {
        {"b1",
         {app("org.zulip.Zulip", "Zulip", "  /usr/share/applications/zulip.desktop \n"),
          app("org.mozilla.firefox", "Firefox", "   ")}},
        {"b2",
         {app("org.mozilla.firefox", "Firefox (second)", std::nullopt), app("com.slack.Slack", "Slack", std::nullopt)}},
        {"unused", {app("com.valvesoftware.Steam", "Steam", std::nullopt)}},
    };
    const std::vector<WebsiteBlocklist> blocklists = {blocklist("b1", "One"), blocklist("b2", "Two")};
    const auto rows = appRowPresentations(blocklists, selections);
    // Steam, from the unused entry, is dropped. The second Firefox is merged into the first, which
    // keeps the name Firefox. Rows are sorted by display name.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].app.displayName, "Firefox");
    // A path of only whitespace gives no icon, and the Zulip path is trimmed.
    EXPECT_EQ(rows[0].iconPath, std::nullopt);
    EXPECT_EQ(rows[1].app.displayName, "Slack");
    EXPECT_EQ(rows[1].iconPath, std::nullopt);
    EXPECT_EQ(rows[2].app.displayName, "Zulip");
    EXPECT_EQ(rows[2].iconPath, "/usr/share/applications/zulip.desktop");

    std::vector<MacBlockedApp> apps;
    for (const auto& row : rows) {
        apps.push_back(row.app);
    }
    // blockedAppsForBlocklists returns the same apps in the same order as the rows.
    EXPECT_EQ(blockedAppsForBlocklists(blocklists, selections), apps);
}

}  // namespace
}  // namespace tidewell
