/*
 * Drives the routines tab of the popover through PopoverFixture's fake stores, backends, clock and
 * host, rendering the tab either alone (tab()) or inside the whole popover (showPopover(),
 * contentView()). Each test first calls account() to sign in and answer the routine store's
 * queries, then moves the clock, the focus session or the backend's mutations, calls show() or
 * settle(), and reads the rendered tree through rows' "Edit <title>" buttons. The account's zone
 * is America/Los_Angeles, eight hours behind UTC on these dates, while the machine runs in Tokyo,
 * so each time below is written as UTC offsets from Monday midnight. The tab's presses write into
 * the fixture's `popover`, which the tests then compare.
 */
#include "app/popover/RoutinesTab.h"
#include "app/support/PopoverFixture.h"
#include "platform/foundation/TimeZoneProvider.h"
#include "platform/ui/HtmlPage.h"

#include <gtest/gtest.h>

#include <date/tz.h>
#include <fmt/format.h>

#include <stdexcept>

namespace tidewell::app {
namespace {

namespace kind = platform::ui::kind;
using namespace std::chrono;
using platform::ui::Node;

// March 2, 2026 is a Monday; on it and the next day Los Angeles is at UTC-8, so 09:00 there is
// monday + 17h.
constexpr auto monday = sys_days{March / 2 / 2026};  // before the zone below moves its clocks
constexpr auto tuesday = monday + days{1};

// An activated routine from `startHour` to `endHour` in the account's zone, on Mondays unless
// `days` says otherwise, whose id is "routine-" plus its name and whose blocklist is "reading".
ScheduledWebsiteBlockingSession routine(std::string name, std::int64_t startHour, std::int64_t endHour,
                                        std::vector<WebsiteBlockingWeekday> days = {WebsiteBlockingWeekday::monday}) {
    return {.id = "routine-" + name,
            .name = name,
            .activated = true,
            .startTimeHour = startHour,
            .endTimeHour = endHour,
            .repeatOn = std::move(days),
            .blocklistIds = {"reading"}};
}

class RoutinesTabTest : public testing::PopoverFixture {
protected:
    // The machine's zone differs from the account's, so a rule read in the
    // wrong zone shows.
    RoutinesTabTest() : machineZone_(*platform::TimeZoneProvider::zone("Asia/Tokyo")) {}

    // Signed in, set up, with the account's data in the routine store; the
    // blocklist the routines share has an application, so the popover shows
    // its tabs rather than the onboarding.
    void account(std::vector<ScheduledWebsiteBlockingSession> routines,
                 std::optional<std::string> zone = "America/Los_Angeles") {
        // Signs in only once, so a test can call account() again to replace the routines under the
        // same token.
        if (!authStore->token()) signIn();
        routineStore->start(*authStore->token(), true);
        // Settling lets the store send its queries, so the deliveries below have a query to
        // answer.
        settle();
        // Answers the newest query of each kind, which after a second account() call is the one
        // the restarted store is waiting on.
        routineBackend->blocklistQueries.back()->deliver(
            std::vector<WebsiteBlocklist>{{.id = "reading", .name = "Reading", .urls = {"news.example"}}});
        routineBackend->filterQueries.back()->deliver({});
        routineBackend->routineQueries.back()->deliver(std::move(routines));
        routineBackend->settingsQueries.back()->deliver(
            WebsiteBlockingUserSettings{.timezone = std::move(zone), .hasCompletedOnboarding = true});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "reading"));
        settle();
    }

    // Replaces the store's state with a loaded one; nullopt means loaded with no session, not
    // still loading.
    void focusSession(std::optional<FocusSession> session) {
        focusSessionStore->state = FocusSessionStore::State::loaded(std::move(session));
        settle();
    }

    // The tab by itself, writing the popover state this test reads.
    RoutinesTab tab() {
        // The binding reads and writes the fixture's `popover`, so whatever the tab sets on a
        // press can be checked there.
        return RoutinesTab{contentView().inputs.stores, services,
                           platform::ui::Binding<PopoverState>{[this] { return popover; },
                                                               [this](PopoverState changed) { popover = changed; }}};
    }
    // The whole popover, opened on the routines tab.
    void showPopover() { show(contentView({.selectedTab = PopoverTab::routines})); }

    // Whether the routine's card carries its running marker.
    bool isMarked(std::string_view title) {
        // Throws rather than returning false, so a missing row fails the test instead of reading
        // as unmarked.
        const Node* row = button("Edit " + std::string(title));
        if (!row) throw std::runtime_error("no row " + std::string(title));
        // Any "On" text anywhere inside the row counts as the marker.
        return row->findText("On") != nullptr;
    }
    // The titles of every edit button in tree order, with the five characters of "Edit " cut off,
    // so "Edit Writing" gives "Writing".
    std::vector<std::string> rowTitles() {
        std::vector<std::string> titles;
        for (const Node* node : tree().findAll([](const Node& node) {
                 const auto* help = node.modifier<platform::ui::Help>();
                 return node.is<kind::Button>() && help && help->text.starts_with("Edit ");
             }))
            titles.push_back(node->modifier<platform::ui::Help>()->text.substr(5));
        return titles;
    }

    // Starts empty; detailScreen and routineBreakIntervention are what the tests check after a
    // press.
    PopoverState popover;

private:
    // Kept as a member so the Tokyo zone stays the machine's zone for the whole test.
    platform::TimeZoneProvider::CurrentOverride machineZone_;
};

TEST_F(RoutinesTabTest, ARoutineIsMarkedWhileItsWindowHoldsNowInTheAccountsZone) {
    // Writing runs 09:00–17:00 and Night 22:00–06:00, both listed for Mondays only.
    account({routine("Writing", 9, 17), routine("Night", 22, 6)});
    const struct {
        std::string name;
        sys_seconds now;
        bool writing;
        bool night;
    } cases[] = {
        {"Monday 08:30 there, inside the window when read in UTC", monday + 16h + 30min, false, false},
        {"Monday 09:30 there", monday + 17h + 30min, true, false},
        {"Monday 16:30 there, already Tuesday in UTC", tuesday + 30min, true, false},
        {"Monday 17:00 there, the window's end", tuesday + 1h, false, false},
        {"Monday 22:30 there", tuesday + 6h + 30min, false, true},
        {"Tuesday 05:00 there, the night before was listed", tuesday + 13h, false, true},
        {"Tuesday 06:30 there", tuesday + 14h + 30min, false, false},
        {"Monday 05:00 there, the night before was a Sunday", monday + 13h, false, false},
    };
    // The tab is built again after each clock change, so its markers are read at the new time.
    for (const auto& [name, now, writing, night] : cases) {
        clock.setNow(now);
        show(tab());
        EXPECT_EQ(isMarked("Writing"), writing) << name;
        EXPECT_EQ(isMarked("Night"), night) << name;
    }
}

// At Monday 09:30 in Los Angeles Writing is running, so the break is granted, and the row keeps
// its marker while paused.
TEST_F(RoutinesTabTest, ARoutinePausedByARoutineBreakStaysMarked) {
    account({routine("Writing", 9, 17)});
    clock.setNow(monday + 17h + 30min);
    ASSERT_TRUE(routineBreakStore->takeBreak(*routineStore->snapshot, std::nullopt, platform::Instant(clock.now())));
    show(tab());
    EXPECT_TRUE(shows("Break active on this Mac"));
    EXPECT_TRUE(isMarked("Writing"));
}

// The clock here is Monday 02:00 in Los Angeles; the Deep Work row depends on the focus session
// alone, not on any routine's window.
TEST_F(RoutinesTabTest, TheDeepWorkRowIsMarkedWhileTheFocusSessionBlocks) {
    account({});
    clock.setNow(monday + 10h);
    const platform::Instant now(clock.now());
    const FocusSession running{.id = "session-1",
                               .state = FocusSessionState::focus,
                               .periodStartTime = now - 5min,
                               .periodEndTime = now + 20min,
                               .blockingEnabled = true};
    // A copy of the running session with one field changed.
    const auto with = [&](auto change) {
        FocusSession session = running;
        change(session);
        return session;
    };
    // The period counts only while its end lies after now: an end equal to now leaves the row
    // unmarked.
    const struct {
        std::string name;
        FocusSession session;
        bool marked;
    } cases[] = {
        {"a focus period", running, true},
        {"a break", with([](FocusSession& s) { s.state = FocusSessionState::breakSession; }), true},
        {"idle", with([](FocusSession& s) { s.state = FocusSessionState::idle; }), false},
        {"blocking off", with([](FocusSession& s) { s.blockingEnabled = false; }), false},
        {"a period that has ended", with([&](FocusSession& s) { s.periodEndTime = now; }), false},
    };
    for (const auto& [name, session, marked] : cases) {
        focusSession(session);
        show(tab());
        EXPECT_EQ(isMarked("Deep Work"), marked) << name;
    }
}

// A window from 0 to 0 on every weekday is taken as running at the fixture's current time.
TEST_F(RoutinesTabTest, ARoutinesRowWithoutItsRoutineIsNeverMarked) {
    account({routine("Writing", 0, 0, {allWebsiteBlockingWeekdays.begin(), allWebsiteBlockingWeekdays.end()})});
    MacRoutine row = macRoutines(*routineStore->snapshot, std::nullopt).front();
    EXPECT_TRUE(tab().isRoutineCurrentlyActive(row, platform::Instant(clock.now())));
    // The same row with its routine removed is never active, whatever its times.
    row.scheduledSession.reset();
    EXPECT_FALSE(tab().isRoutineCurrentlyActive(row, platform::Instant(clock.now())));
}

// With no routines nothing runs, so there is no break button and the tab shows its empty-state
// text instead of rows.
TEST_F(RoutinesTabTest, RowsKeepTheRoutineOrderAndAnEmptyAccountSaysHowToGetSome) {
    account({});
    show(tab());
    EXPECT_TRUE(shows("Available blocking routines."));
    EXPECT_FALSE(shows("Take a 10-minute break")) << "no routine runs";
    EXPECT_TRUE(shows("No routines yet"));
    EXPECT_TRUE(shows("Finish onboarding to create your first routines."));
    EXPECT_EQ(rowTitles(), std::vector<std::string>{});

    auto rest = routine("rest", 22, 7);
    rest.type = ScheduledWebsiteBlockingSessionType::restRoutine;
    auto workday = routine("work", 9, 17);
    workday.type = ScheduledWebsiteBlockingSessionType::workdayRoutine;
    // The two typed routines show their type's title rather than their names "rest" and "work",
    // and come before the untyped ones.
    account({routine("Zebra", 1, 2), routine("apple", 1, 2), workday, rest});
    // A loaded session, even one with only an id, brings the Deep Work row, which comes first.
    focusSession(FocusSession{.id = "session-1"});
    show(tab());
    // The untyped routines follow ignoring case, so "apple" comes before "Zebra".
    EXPECT_EQ(rowTitles(),
              (std::vector<std::string>{"Deep Work", "Rest Routine", "Workday Routine", "apple", "Zebra"}));
    EXPECT_FALSE(shows("No routines yet"));
}

// A long list builds only the rows in reach of what the page shows: those
// further down come as the page scrolls to them, in the same order, and open
// their own routines.
TEST_F(RoutinesTabTest, ALongListBuildsTheRowsThePageScrollsTo) {
    std::vector<ScheduledWebsiteBlockingSession> routines;
    // Zero-padded to three digits, so the names sort in the same order as their indexes and
    // is_sorted below checks that order.
    for (int index = 0; index < 200; ++index) routines.push_back(routine(fmt::format("Routine {:03}", index), 1, 2));
    account(routines);
    show(tab());
    std::vector<std::string> titles = rowTitles();
    ASSERT_FALSE(titles.empty());
    // Fewer rows than routines means the rest of the list was not built.
    EXPECT_LT(titles.size(), routines.size());
    EXPECT_EQ(titles.front(), "Routine 000");

    const Node* list = tree().find([](const Node& node) { return node.is<kind::LazyVStack>(); });
    ASSERT_NE(list, nullptr);
    const double rowHeight = 130;
    // A viewport whose top is 196 rows down (196 × 130 = 25,480) and 600 high spans about 4.6
    // rows, reaching the last ones, 196 to 199.
    ASSERT_TRUE(host->showListViewport(
        list->path, {.top = 196 * rowHeight, .height = 600, .rowHeight = rowHeight, .focusedRow = std::nullopt}));
    titles = rowTitles();
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.back(), "Routine 199");
    EXPECT_TRUE(std::ranges::is_sorted(titles));
    // The built row opens the routine at its own place in macRoutines, index 198, not a row near
    // the top.
    EXPECT_TRUE(press("Edit Routine 198"));
    EXPECT_EQ(
        popover.detailScreen,
        PopoverDetailScreen{PopoverDetailScreen::Routine{macRoutines(*routineStore->snapshot, std::nullopt)[198]}});
}

TEST_F(RoutinesTabTest, ARoutineOpensItsEditorAndTheDeepWorkRowTheDeepWorkSettings) {
    account({routine("Writing", 9, 17)});
    focusSession(FocusSession{.id = "session-1"});
    show(tab());
    // The routine the row stands for, as macRoutines builds it from the store's snapshot.
    const MacRoutine writing = macRoutines(*routineStore->snapshot, std::nullopt).front();

    EXPECT_TRUE(press("Edit Writing"));
    EXPECT_EQ(popover.detailScreen, PopoverDetailScreen{PopoverDetailScreen::Routine{writing}});
    EXPECT_TRUE(press("Edit Deep Work"));
    EXPECT_EQ(popover.detailScreen, PopoverDetailScreen{PopoverDetailScreen::DeepWorkSettings{}});
}

TEST_F(RoutinesTabTest, TheTabBarOpensTheRoutines) {
    account({routine("Writing", 9, 17)});
    // The default content view opens on another tab, so the routines text appears only after the
    // tab bar's button is pressed.
    show(contentView());
    EXPECT_FALSE(shows("Available blocking routines."));
    EXPECT_TRUE(press("Routines"));
    EXPECT_TRUE(shows("Available blocking routines."));
    EXPECT_TRUE(button("Edit Writing"));
}

TEST_F(RoutinesTabTest, ABreakRequestStartsTheBreathingPauseWithoutTheLastError) {
    account({routine("Writing", 9, 17)});
    // Monday 08:00 in Los Angeles, an hour before Writing starts, so the store refuses and keeps
    // an error message.
    clock.setNow(monday + 16h);  // before the window: the break is refused
    ASSERT_FALSE(routineBreakStore->takeBreak(*routineStore->snapshot, std::nullopt, platform::Instant(clock.now())));
    ASSERT_TRUE(routineBreakStore->errorMessage());

    // Monday 09:30 there: Writing runs, so pressing the break button can start the pause.
    clock.setNow(monday + 17h + 30min);
    showPopover();
    EXPECT_TRUE(press("Take a 10-minute break"));
    // The new request clears the earlier refusal, so the pause does not show it.
    EXPECT_EQ(routineBreakStore->errorMessage(), std::nullopt);
    EXPECT_TRUE(shows("Take a breath first"));
    EXPECT_FALSE(shows("Break not started"));
}

TEST_F(RoutinesTabTest, EachBreakRequestIsANewOneForTheRunningRoutines) {
    // At Monday 09:30 in Los Angeles Writing (09:00–17:00) and Reading (08:00–18:00) run, while
    // Night does not.
    account({routine("Writing", 9, 17), routine("Reading", 8, 18), routine("Night", 22, 6)});
    clock.setNow(monday + 17h + 30min);
    show(tab());
    EXPECT_TRUE(press("Take a 10-minute break"));
    ASSERT_TRUE(popover.routineBreakIntervention);
    const MacRoutineBreakInterventionRequest first = *popover.routineBreakIntervention;
    // The running routines' names, sorted, rather than in the order the account listed them.
    EXPECT_EQ(first.routineNames, (std::vector<std::string>{"Reading", "Writing"}));
    EXPECT_TRUE(press("Take a 10-minute break"));
    // Each press makes a new request with its own id, even with the same routines.
    EXPECT_NE(popover.routineBreakIntervention->id, first.id);
    EXPECT_EQ(popover.routineBreakIntervention->routineNames, first.routineNames);
}

TEST_F(RoutinesTabTest, ASaveWaitingForTheConnectionLeavesTheTabUsableAndSaysSo) {
    account({routine("Writing", 9, 17)});
    showPopover();
    const MacRoutine writing = macRoutines(*routineStore->snapshot, std::nullopt).front();
    // Held mutations stay pending until released, so the save remains in progress while the
    // connection changes.
    routineBackend->mutations.hold();
    // The coroutine takes its arguments by value and captures nothing, so the store, token and row
    // live in its frame after this statement ends.
    mainActor.spawn([](std::shared_ptr<WebsiteBlockingStore> store, AuthToken token,
                       MacRoutine row) -> boost::asio::awaitable<void> {
        // Saves a draft made from the routine's own session, so only the pending state matters,
        // not the change.
        const MacRoutineDraft draft = MacRoutineDraft::fromSession(*row.scheduledSession);
        co_await store->saveRoutine(std::move(token), std::move(row), draft);
    }(routineStore, *authStore->token(), writing));
    // Reporting the connection as down turns the progress cover into the waiting message.
    deploymentConnection->report(1, false);
    settle();

    EXPECT_FALSE(shows("Updating routine"));
    const std::string waits =
        "Tidewell cannot reach its server. Your routine change is saved once it is back, while Tidewell keeps running.";
    EXPECT_TRUE(shows(waits));
    // A screen reader announces it as a status, which waits for a pause rather than interrupting.
    ASSERT_NE(status(), nullptr);
    EXPECT_NE(status()->findText(waits), nullptr);
    EXPECT_NE(platform::ui::HtmlPage::render(tree(), {}).find(R"(role="status")"), std::string::npos);
    // Once the connection is back the held save shows as updating again, and the waiting text is
    // gone.
    deploymentConnection->report(1, true);
    settle();
    EXPECT_TRUE(shows("Updating routine"));
    EXPECT_FALSE(shows("Waiting for the connection"));
    routineBackend->mutations.release();
    settle();
    EXPECT_FALSE(shows("Updating routine"));
}

// The next update mutation fails, but only after the hold is released, so the tab can be checked
// while the update is still running.
TEST_F(RoutinesTabTest, AFailedRoutineUpdateCoversTheTabWhileItRunsThenShowsTheStoresMessage) {
    account({routine("Writing", 9, 17)});
    showPopover();
    const MacRoutine writing = macRoutines(*routineStore->snapshot, std::nullopt).front();
    routineBackend->mutations.failNext("scheduled_sessions:updateScheduledSession",
                                       std::make_exception_ptr(std::runtime_error("Server is unavailable")));
    routineBackend->mutations.hold();
    mainActor.spawn([](std::shared_ptr<WebsiteBlockingStore> store, AuthToken token,
                       MacRoutine row) -> boost::asio::awaitable<void> {
        const MacRoutineDraft draft = MacRoutineDraft::fromSession(*row.scheduledSession);
        co_await store->saveRoutine(std::move(token), std::move(row), draft);
    }(routineStore, *authStore->token(), writing));
    settle();

    EXPECT_TRUE(shows("Updating routine"));
    EXPECT_TRUE(shows("Syncing changes to Tidewell."));
    // The covered row refuses the press, and the tab stays where it was.
    EXPECT_FALSE(press("Edit Writing"));
    EXPECT_TRUE(shows("Available blocking routines.")) << "the row refused";

    routineBackend->mutations.release();
    settle();
    EXPECT_FALSE(shows("Updating routine"));
    EXPECT_TRUE(shows("Routine update failed."));
    // The details, and their copy button, are inside a disclosure group that starts closed.
    host->toggle(*tree().find<kind::DisclosureGroup>());
    settle();
    EXPECT_TRUE(press("Copy details"));
    // The copied text is the store's fixed message, a newline, then the backend's error text.
    EXPECT_EQ(pasteboard->string(),
              std::string(WebsiteBlockingStore::routineSaveFailedMessage) + "\nServer is unavailable");
}

}  // namespace
}  // namespace tidewell::app
