/*
 * Checks the routine-break breathing pause in two ways. First the content view is rendered at
 * fixed elapsed times; then the full sheet is presented over real break, blocking-data and
 * focus-session stores driven by a fake clock. The fixture's helpers read the tree for the phase
 * word, the seconds countdown, the ring's accessibility value and whether the start button is
 * enabled. The sheet fixture first feeds a routine, settings and an idle focus session through the
 * fake backends and drains the main actor, so each test begins with data loaded and then advances
 * the clock and settles before reading the tree.
 */
#include "blocking/breaks/MacRoutineBreakStore.h"
#include "focus/FocusSessionStore.h"
#include "focus/support/InMemoryFocusSessionClient.h"
#include "platform/appkit/ApplicationNotices.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/Text.h"
#include "routines/MacRoutineBreakBreathingContent.h"
#include "routines/MacRoutineBreakBreathingSheet.h"
#include "routines/support/RoutineViewTest.h"

#include "support/platform/foundation/InMemoryUserDefaults.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

namespace tidewell::testing {
namespace {

using namespace std::chrono_literals;
namespace ui = platform::ui;
namespace kind = platform::ui::kind;

class BreathingTest : public RoutineStoreViewTest {
protected:
    // Finds the first text that starts with a digit and ends in "s", such as "7s", and returns
    // nullopt once no such text is drawn, as in the Ready phase.
    std::optional<std::string> countdown() {
        const Node* text = tree().find([](const Node& node) {
            // ends_with is tested first, so front() is only reached on a non-empty string, and the
            // unsigned char cast keeps isdigit defined for bytes above 127.
            return node.is<kind::Text>() && node.as<kind::Text>()->text.ends_with("s") &&
                   std::isdigit(static_cast<unsigned char>(node.as<kind::Text>()->text.front()));
        });
        if (!text) return std::nullopt;
        return text->as<kind::Text>()->text;
    }
    std::string word() {
        for (const char* candidate : {"Breathe in", "Breathe out", "Ready"})
            if (shows(candidate)) return candidate;
        return "<none>";
    }
    // What assistive technology reads as the ring's value.
    std::string ring() {
        // Takes the first node carrying an AccessibilityValue modifier as the ring.
        const Node* ringNode = tree().find([](const Node& node) { return node.modifier<ui::AccessibilityValue>(); });
        return ringNode ? ringNode->modifier<ui::AccessibilityValue>()->text : "<none>";
    }
    bool startEnabled() { return isEnabled(button("Still want to take a break?")); }
};

// The phase turns at 4 seconds. The countdown is 10 minus elapsed rounded up, so 3.99 gives 6.01,
// shown as 7s. The ring percent is elapsed over 10 rounded down, so 3.99 gives 39. Start is
// enabled only at 10 seconds, where the countdown disappears.
TEST_F(BreathingTest, WordCountdownRingAndButtonFollowTheElapsedTime) {
    const struct {
        double elapsed;
        std::string word;
        std::optional<std::string> countdown;
        std::string ring;
        bool canStart;
    } cases[] = {
        {0, "Breathe in", "10s", "0 percent", false},     {3.99, "Breathe in", "7s", "39 percent", false},
        {4.0, "Breathe out", "6s", "40 percent", false},  {9.0, "Breathe out", "1s", "90 percent", false},
        {9.99, "Breathe out", "1s", "99 percent", false}, {10.0, "Ready", std::nullopt, "100 percent", true},
    };
    for (const auto& testCase : cases) {
        // Each row shows a fresh content value with no-op callbacks, so only elapsedSeconds
        // differs between rows.
        show(MacRoutineBreakBreathingContent{.routineNames = {"Study"},
                                             .state = {.elapsedSeconds = testCase.elapsed},
                                             .errorMessage = std::nullopt,
                                             .onCancel = [] {},
                                             .onStartBreak = [] {}});
        EXPECT_EQ(word(), testCase.word) << testCase.elapsed;
        EXPECT_EQ(countdown(), testCase.countdown) << testCase.elapsed;
        EXPECT_EQ(ring(), testCase.ring) << testCase.elapsed;
        EXPECT_EQ(startEnabled(), testCase.canStart) << testCase.elapsed;
    }
}

// A Monday routine from 9 to 17 in UTC, used to seed the sheet's blocking store.
WebsiteBlockingSnapshot studyAllDay() {
    return {.scheduledSessions = {{.id = "r1",
                                   .name = "Study",
                                   .activated = true,
                                   .startTimeHour = 9,
                                   .endTimeHour = 17,
                                   .repeatOn = {WebsiteBlockingWeekday::monday},
                                   .blocklistIds = {"b1"}}},
            .timezone = "UTC"};
}

// The sheet as the popover presents it, over the real stores.
class BreathingSheetTest : public BreathingTest {
protected:
    // Starts the blocking store and the focus observer, then answers each one's latest query with
    // data. runUntilIdle lets those deliveries reach the stores before any view is built.
    BreathingSheetTest() {
        store->start(token, true);
        backend->routineQueries.back()->deliver(studyAllDay().scheduledSessions);
        backend->settingsQueries.back()->deliver(WebsiteBlockingUserSettings{.timezone = "UTC"});
        focusStore->observe(token, false);
        focusClient->sessionQueries.back()->deliver(FocusSession{.id = "session", .state = FocusSessionState::idle});
        mainActor.runUntilIdle();
    }

    // Presents the sheet over a routines tab that closes it as the popover does.
    struct Presenter {
        // Builds the sheet from a close callback that clears the presented flag.
        std::function<ui::View(std::function<void()> close)> sheet;

        ui::View body(ui::BuildContext& context) const {
            // The state starts true, so the sheet is up on the first build; close sets it false
            // and the sheet leaves the tree.
            const auto presented = context.state(ui::StateKey<bool>{"presented"}, true);
            return ui::View(ui::Text("Routines")).sheet(presented.binding(), [sheet = sheet, presented] {
                return sheet([presented] { presented.set(false); });
            });
        }
    };

    // startedAt is the instant the breathing timeline counts from. onBreakStarted counts started
    // breaks and then closes the sheet the way the popover does.
    void present(platform::Clock::TimePoint startedAt) {
        show(Presenter{[this, startedAt](std::function<void()> close) {
            return ui::View(MacRoutineBreakBreathingSheet{.routineBreakStore = breakStore,
                                                          .blockingDataStore = store,
                                                          .focusSessionStore = focusStore,
                                                          .routineNames = {"Study"},
                                                          .onBreakStarted =
                                                              [this, close] {
                                                                  ++breaksStarted;
                                                                  close();
                                                              },
                                                          .startedAt = startedAt,
                                                          .clock = clock});
        }});
    }
    // Settles first so that a pending dismissal is applied before the sheet's title is looked for.
    bool sheetShown() {
        settle();
        return shows("Take a breath first");
    }

    // Declared before focusStore because members are built in declaration order and the store is
    // created from this client.
    std::shared_ptr<InMemoryFocusSessionClient> focusClient = std::make_shared<InMemoryFocusSessionClient>(mainActor);
    std::shared_ptr<FocusSessionStore> focusStore = FocusSessionStore::create(focusClient, 2s, mainActor, clock);
    std::shared_ptr<platform::InMemoryUserDefaults> defaults = std::make_shared<platform::InMemoryUserDefaults>();
    // Persists breaks to in-memory defaults and logs to a memory sink, so each test starts with no
    // stored break.
    std::shared_ptr<MacRoutineBreakStore> breakStore = std::make_shared<MacRoutineBreakStore>(
        defaults, clock,
        platform::Logger("tests", "WebsiteBlockingStore", std::make_shared<platform::MemoryLogSink>()));
    int breaksStarted = 0;
};

TEST_F(BreathingSheetTest, RunsOnAQuarterSecondTimelineFromItsStartAndCountsTimeBeforeItAsNone) {
    // Starting 5 seconds ahead shows elapsed zero rather than a negative time.
    present(clock.now() + 5s);
    EXPECT_EQ(word(), "Breathe in");
    EXPECT_EQ(countdown(), "10s");
    EXPECT_EQ(ring(), "0 percent");

    // 8.9 seconds later is 3.9 seconds past the start, but the display holds the 3.75-second tick
    // until the 4-second one arrives.
    clock.advance(8900ms);
    settle();
    EXPECT_EQ(word(), "Breathe in");
    EXPECT_EQ(countdown(), "7s") << "the timeline's last tick was at 3.75 seconds";
    clock.advance(100ms);
    settle();
    EXPECT_EQ(word(), "Breathe out");
    // At 4 seconds elapsed the start button is still disabled, so the press does not go through.
    EXPECT_FALSE(press("Still want to take a break?"));
    clock.advance(6s);
    settle();
    EXPECT_EQ(word(), "Ready");
    EXPECT_EQ(countdown(), std::nullopt);
    // Well past the end the sheet stays at Ready with a full ring.
    clock.advance(60s);
    settle();
    EXPECT_EQ(word(), "Ready");
    EXPECT_EQ(ring(), "100 percent");
}

// Pressing start at 10 seconds writes an active break for the routine names, stamped with the
// clock's current time; it also calls onBreakStarted once and closes the sheet.
TEST_F(BreathingSheetTest, StartingAfterThePauseTakesTheBreakAndCloses) {
    present(clock.now());
    clock.advance(10s);
    settle();
    ASSERT_TRUE(press("Still want to take a break?"));
    EXPECT_EQ(breaksStarted, 1);
    ASSERT_TRUE(breakStore->activeBreak());
    EXPECT_EQ(breakStore->activeBreak()->routineNames, std::vector<std::string>{"Study"});
    EXPECT_EQ(breakStore->activeBreak()->startedAtEpochMs, epochMilliseconds(platform::Instant(clock.now())));
    EXPECT_FALSE(sheetShown());
}

TEST_F(BreathingSheetTest, DeepWorkStartedDuringThePauseRefusesTheBreakAndKeepsTheSheet) {
    present(clock.now());
    clock.advance(4s);
    settle();
    // Delivered on the focus client's latest query, which the focus store observes, halfway
    // through the pause.
    focusClient->sessionQueries.back()->deliver(FocusSession{.id = "session",
                                                             .state = FocusSessionState::focus,
                                                             .periodEndTime = platform::Instant(clock.now() + 25min),
                                                             .blockingEnabled = true});
    clock.advance(6s);
    settle();
    // The press itself succeeds, but the store refuses the break, so the error shows and the sheet
    // stays open.
    ASSERT_TRUE(press("Still want to take a break?"));
    EXPECT_EQ(breaksStarted, 0);
    EXPECT_FALSE(breakStore->activeBreak());
    EXPECT_TRUE(shows("Break not started"));
    EXPECT_TRUE(shows("Routine breaks are unavailable during Deep Work."));
    EXPECT_TRUE(sheetShown());
    EXPECT_EQ(word(), "Ready");
}

// Both the resign-active notice and Cancel dismiss the sheet without starting a break. Each loop
// turn presents a new sheet.
TEST_F(BreathingSheetTest, LeavingTheApplicationOrCancellingClosesItWithoutABreak) {
    for (const bool byCancel : {false, true}) {
        present(clock.now());
        clock.advance(12s);
        settle();
        ASSERT_TRUE(sheetShown());
        if (byCancel)
            ASSERT_TRUE(press("Cancel"));
        else
            platform::ApplicationNotices::shared().postDidResignActive();
        EXPECT_FALSE(sheetShown()) << byCancel;
        EXPECT_EQ(breaksStarted, 0);
        EXPECT_FALSE(breakStore->activeBreak());
        // No next-eligible time is recorded, so a dismissed pause starts no cooldown.
        EXPECT_FALSE(breakStore->nextEligibleAt());
    }
}

}  // namespace
}  // namespace tidewell::testing
