/*
 * Tests the routine-break panel and its host. The panel is a pure view of a state (eligible,
 * active, cooldown, Deep Work or hidden) plus an optional error, and its buttons call back into
 * the fixture, which records the names taken and counts ends. The tests read its texts, the clock
 * text with its accessibility label, and the progress bar's fraction. The host tests put the panel
 * over a real break store with a fake clock and check that clock wakes are scheduled only while a
 * break or cooldown counts down, and that the host's build does not read the time.
 */
#include "blocking/breaks/MacRoutineBreakStore.h"
#include "design/TidewellCardHeader.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/TreeBuilder.h"
#include "routines/MacRoutineBreakPanel.h"
#include "routines/MacRoutineBreakPanelHost.h"
#include "routines/support/RoutineViewTest.h"

#include "support/platform/foundation/InMemoryUserDefaults.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace tidewell::testing {
namespace {

using namespace std::chrono_literals;
using State = MacRoutineBreakPanelState;
namespace kind = platform::ui::kind;

// Wraps a fake-clock time point as an Instant for the break model.
platform::Instant at(platform::Clock::TimePoint time) {
    return platform::Instant(time);
}

// Builds a break with a fixed id and routine id; only the names and the two epoch-millisecond
// bounds vary.
MacRoutineBreak breakOf(std::vector<std::string> names, platform::Instant startedAt, platform::Instant endsAt) {
    return {.id = "break",
            .scheduledSessionIds = {"r1"},
            .routineNames = std::move(names),
            .startedAtEpochMs = epochMilliseconds(startedAt),
            .endsAtEpochMs = epochMilliseconds(endsAt)};
}

class RoutineBreakPanelTest : public RoutineViewTest {
protected:
    // Shows the panel against the fixture's fixed now, with callbacks that record into taken and
    // ends.
    void showPanel(State state, std::optional<std::string> errorMessage = std::nullopt) {
        show(MacRoutineBreakPanel{
            .state = std::move(state),
            .now = now,
            .errorMessage = std::move(errorMessage),
            .onTakeBreak = [this](const std::vector<std::string>& names) { taken.push_back(names); },
            .onEndBreak = [this] { ++ends; }});
    }
    // A break that started length before its end and ends left after now; the defaults give a
    // 600-second break.
    State activeFor(std::chrono::duration<double> left, std::chrono::duration<double> length = 600s) {
        return {State::Active{breakOf({"Study"}, now + left - length, now + left)}};
    }
    State cooldownFor(std::chrono::duration<double> left) { return {State::Cooldown{now + left}}; }

    // The fraction of the first progress view, or nullopt when the state draws none. Callers
    // compare value_or(-1), so a missing bar fails.
    std::optional<double> bar() {
        const Node* progress = tree().find<kind::ProgressView>();
        if (!progress) return std::nullopt;
        return progress->as<kind::ProgressView>()->fraction;
    }
    // Joins the visible remaining text with its accessibility label as "text | label", so one
    // comparison checks both.
    std::string clockText() {
        const Node* text = tree().find([](const Node& node) {
            return node.is<kind::Text>() && (node.as<kind::Text>()->text.ends_with(" remaining") ||
                                             node.as<kind::Text>()->text.ends_with(" min"));
        });
        return text ? text->as<kind::Text>()->text + " | " + text->accessibilityLabel() : "<none>";
    }

    // Taken once at construction. The panel tests never advance the clock, so every state is
    // measured from this instant.
    platform::Instant now = at(clock.now());
    std::vector<std::vector<std::string>> taken;
    int ends = 0;
};

// texts() lists the drawn strings in order. Two names are joined with "and", and three take commas
// with a final "and". The pill check needs both the cup image and an "Active" text, and Hidden
// draws nothing.
TEST_F(RoutineBreakPanelTest, EachStateShowsItsHeaderSubtitleAndBody) {
    const struct {
        std::string name;
        State state;
        std::vector<std::string> texts;
        bool activePill;
    } cases[] = {
        {"one eligible",
         {State::Eligible{{"Study"}}},
         {"Study is active", "Pause its blocking on this Mac for 10 minutes.", "Take a 10-minute break"},
         false},
        {"several eligible",
         {State::Eligible{{"Reading", "Study", "Writing"}}},
         {"3 routines are active", "Pause Reading, Study, and Writing blocking on this Mac for 10 minutes.",
          "Take a 10-minute break"},
         false},
        {"active, one name",
         {State::Active{breakOf({"Study"}, now - 120s, now + 480s)}},
         {"Break active on this Mac", "Study resumes automatically.", "08:00 remaining", "End break now"},
         true},
        {"active, several names",
         {State::Active{breakOf({"Reading", "Study"}, now, now + 600s)}},
         {"Break active on this Mac", "Reading and Study resume automatically.", "10:00 remaining", "End break now"},
         true},
        {"cooldown",
         {State::Cooldown{now + 1500s}},
         {"Next break available in", "You can take one break every 60 minutes.", "25 min"},
         false},
        {"deep work",
         {State::UnavailableDuringDeepWork{}},
         {"Deep Work is active", "Routine breaks are unavailable until this Deep Work period ends."},
         false},
        {"hidden", {State::Hidden{}}, {}, false},
    };
    for (const auto& testCase : cases) {
        showPanel(testCase.state);
        EXPECT_EQ(texts(), testCase.texts) << testCase.name;
        const Node* cup = tree().find([](const Node& node) {
            return node.is<kind::Image>() && node.as<kind::Image>()->systemName == "cup.and.saucer.fill";
        });
        EXPECT_EQ(cup != nullptr && shows("Active"), testCase.activePill) << testCase.name;
    }
}

// Take passes on the eligible names in the state's order, and End calls onEndBreak once.
TEST_F(RoutineBreakPanelTest, TakingABreakHandsOnTheEligibleNamesAndEndingOneEndsIt) {
    showPanel({State::Eligible{{"Reading", "Study"}}});
    ASSERT_TRUE(press("Take a 10-minute break"));
    EXPECT_EQ(taken, (std::vector<std::vector<std::string>>{{"Reading", "Study"}}));

    showPanel(activeFor(300s));
    ASSERT_TRUE(press("End break now"));
    EXPECT_EQ(ends, 1);
}

// Remaining seconds are rounded up and clamped at zero before both the text and the bar use them.
// 599.2 seconds becomes 600, showing 10:00 and a full bar; 0.4 becomes 1, giving 1/600; -30 shows
// 00:00 with an empty bar.
TEST_F(RoutineBreakPanelTest, RemainingTimeRoundsUpAndTheBarEmptiesAsTheBreakRunsOut) {
    const struct {
        std::chrono::duration<double> left;
        std::chrono::duration<double> length;
        std::string clock;
        double bar;
    } cases[] = {
        {599.2s, 600s, "10:00 remaining | 600 seconds remaining in routine break", 1},
        {300s, 600s, "05:00 remaining | 300 seconds remaining in routine break", 0.5},
        {0.4s, 600s, "00:01 remaining | 1 seconds remaining in routine break", 1.0 / 600},
        {0s, 600s, "00:00 remaining | 0 seconds remaining in routine break", 0},
        {-30s, 600s, "00:00 remaining | 0 seconds remaining in routine break", 0},
        // A break as long as nothing counts as one second long.
        {0.5s, 0s, "00:01 remaining | 1 seconds remaining in routine break", 1},
    };
    for (const auto& testCase : cases) {
        showPanel(activeFor(testCase.left, testCase.length));
        EXPECT_EQ(clockText(), testCase.clock) << testCase.left.count();
        EXPECT_NEAR(bar().value_or(-1), testCase.bar, 1e-9) << testCase.left.count();
    }
}

// Seconds left are rounded up and clamped at zero, and the bar is them over 3600 capped at 1, so
// 0.2 seconds gives 1/3600 and 5000 gives 1. The minute text rounds up with a floor of 1, so 61
// seconds shows 2 min and 5000 shows 84.
TEST_F(RoutineBreakPanelTest, CooldownMinutesRoundUpToAtLeastOneAndTheBarFillsOverAnHour) {
    const struct {
        std::chrono::duration<double> left;
        std::string text;
        double bar;
    } cases[] = {
        {61s, "2 min | 2 minutes until the next routine break", 61.0 / 3600},
        {60s, "1 min | 1 minutes until the next routine break", 60.0 / 3600},
        {30s, "1 min | 1 minutes until the next routine break", 30.0 / 3600},
        {0.2s, "1 min | 1 minutes until the next routine break", 1.0 / 3600},
        {0s, "1 min | 1 minutes until the next routine break", 0},
        {-5s, "1 min | 1 minutes until the next routine break", 0},
        {3600s, "60 min | 60 minutes until the next routine break", 1},
        {5000s, "84 min | 84 minutes until the next routine break", 1},
    };
    for (const auto& testCase : cases) {
        showPanel(cooldownFor(testCase.left));
        EXPECT_EQ(clockText(), testCase.text) << testCase.left.count();
        EXPECT_NEAR(bar().value_or(-1), testCase.bar, 1e-9) << testCase.left.count();
    }
}

// An infinite or enormous end shows a saturated remaining count with an empty bar. A NaN or
// minus-infinite start keeps the 01:30 text but empties the bar. An infinite cooldown end
// saturates the minute count and fills the bar.
TEST_F(RoutineBreakPanelTest, BreakTimesBeyondAnyCountSaturateInsteadOfOverflowing) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double startedAtEpochMs;
        double endsAtEpochMs;
        std::string clock;
        double bar;
    } cases[] = {
        // Counted against an endless break, what is left is no share of it.
        {epochMilliseconds(now), infinity, "153722867280912930:07 remaining", 0},
        {epochMilliseconds(now), 1e300, "153722867280912930:07 remaining", 0},
        {nan, epochMilliseconds(now + 90s), "01:30 remaining", 0},
        {-infinity, epochMilliseconds(now + 90s), "01:30 remaining", 0},
    };
    for (const auto& testCase : cases) {
        // Starts from a valid break, then overwrites both bounds directly with raw doubles,
        // bypassing breakOf.
        MacRoutineBreak routineBreak = breakOf({"Study"}, now, now);
        routineBreak.startedAtEpochMs = testCase.startedAtEpochMs;
        routineBreak.endsAtEpochMs = testCase.endsAtEpochMs;
        showPanel({State::Active{routineBreak}});
        EXPECT_TRUE(shows(testCase.clock)) << testCase.endsAtEpochMs;
        EXPECT_NEAR(bar().value_or(-1), testCase.bar, 1e-9) << testCase.endsAtEpochMs;
    }
    showPanel({State::Cooldown{platform::instantFromEpochMilliseconds(infinity)}});
    EXPECT_TRUE(shows("153722867280912931 min"));
    EXPECT_EQ(bar(), 1);
}

// For every drawn state, the error adds a title and the message as the last two texts; Hidden
// draws neither.
TEST_F(RoutineBreakPanelTest, AnErrorFollowsWhateverTheStateShows) {
    const State states[] = {
        {State::Eligible{{"Study"}}}, activeFor(60s), cooldownFor(60s), {State::UnavailableDuringDeepWork{}}};
    for (const auto& state : states) {
        showPanel(state, "A routine break is already active on this Mac.");
        const std::vector<std::string> shown = texts();
        // Guards the end() - 2 range below against a shorter list.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(
            std::vector(shown.end() - 2, shown.end()),
            (std::vector<std::string>{"Routine break unavailable", "A routine break is already active on this Mac."}));
    }
    showPanel({State::Hidden{}}, "A routine break is already active on this Mac.");
    EXPECT_TRUE(texts().empty()) << "a hidden panel draws nothing, not even its error";
}

// A Monday routine from 9 to the given end, with an id derived from its name.
ScheduledWebsiteBlockingSession weekdayRoutine(std::string name, int endHour, int endMinute) {
    return {.id = "r-" + name,
            .name = std::move(name),
            .activated = true,
            .startTimeHour = 9,
            .endTimeHour = endHour,
            .endTimeMinute = endMinute,
            .repeatOn = {WebsiteBlockingWeekday::monday},
            .blocklistIds = {"b1"}};
}

// The host picks the panel state from the snapshot, the focus session and its store; no focus
// session is passed here.
class RoutineBreakPanelHostTest : public RoutineViewTest {
protected:
    void showHost(WebsiteBlockingSnapshot snapshot) {
        show(MacRoutineBreakPanelHost{.store = store,
                                      .snapshot = std::move(snapshot),
                                      .focusSession = std::nullopt,
                                      .onTakeBreak = [](const std::vector<std::string>&) {},
                                      .clock = clock});
    }

    std::shared_ptr<platform::InMemoryUserDefaults> defaults = std::make_shared<platform::InMemoryUserDefaults>();
    std::shared_ptr<MacRoutineBreakStore> store = std::make_shared<MacRoutineBreakStore>(
        defaults, clock,
        platform::Logger("tests", "WebsiteBlockingStore", std::make_shared<platform::MemoryLogSink>()));
};

TEST_F(RoutineBreakPanelHostTest, AnOfferedBreakDoesNotTick) {
    // Active until 10:01; the panel keeps offering it after that, since its time stands still.
    showHost({.scheduledSessions = {weekdayRoutine("Study", 10, 1)}, .timezone = "UTC"});
    ASSERT_TRUE(shows("Study is active"));
    advance(120s);
    EXPECT_TRUE(shows("Study is active"));
    // pendingCount is the number of sleeps waiting on the fake clock.
    EXPECT_EQ(clock.pendingCount(), 0u) << "nothing sleeps while a break is only offered";
}

TEST_F(RoutineBreakPanelHostTest, ItsBuildLeavesTheClockToItsTask) {
    // Places the host beside an unrelated one-second timeline, so a host build that read the time
    // would be rebuilt and marked.
    show(platform::ui::VStack(
        {platform::ui::TimelineView(platform::Clock::TimePoint{}, 1s,
                                    [](platform::Clock::TimePoint) { return platform::ui::Text("Beside"); }),
         MacRoutineBreakPanelHost{
             .store = store,
             .snapshot = {.scheduledSessions = {weekdayRoutine("Study", 10, 1)}, .timezone = "UTC"},
             .focusSession = std::nullopt,
             .onTakeBreak = [](const std::vector<std::string>&) {},
             .clock = clock}}));
    advance(1s);
    ASSERT_TRUE(shows("Study is active"));
    // A view whose build reads the time is built again at every tick of any timeline shown with it;
    // one that took the time only as its first state is built once more, by the first tick.
    EXPECT_EQ(tree().find([](const Node& node) { return node.clockScope && node.clockScope->readsNow; }), nullptr);
}

// The break is taken through the store directly, then the host ticks each second: 10:00, 09:59,
// 09:58. Ending it 2 seconds in leaves a cooldown of 3598 seconds, that is 3600 from the break's
// start, which rounds up to 60 min.
TEST_F(RoutineBreakPanelHostTest, TimeMovesEverySecondThroughTheBreakAndItsCooldownThenStops) {
    const WebsiteBlockingSnapshot snapshot{.scheduledSessions = {weekdayRoutine("Study", 17, 0)}, .timezone = "UTC"};
    showHost(snapshot);
    ASSERT_TRUE(shows("Study is active"));
    ASSERT_TRUE(store->takeBreak(snapshot, std::nullopt, platform::Instant(clock.now())));
    settle();
    EXPECT_TRUE(shows("10:00 remaining"));
    advance(1s);
    EXPECT_TRUE(shows("09:59 remaining"));
    advance(1s);
    EXPECT_TRUE(shows("09:58 remaining"));

    ASSERT_TRUE(press("End break now"));
    EXPECT_TRUE(shows("60 min")) << "3,598 seconds left";
    advance(60s);
    // 3538 seconds left, 58.97 minutes, rounds up to 59.
    EXPECT_TRUE(shows("59 min"));
    // 3538 more seconds use up exactly what is left of the cooldown.
    advance(3600s - 62s);
    EXPECT_TRUE(shows("Study is active")) << "the cooldown is over and the routine still runs";
    EXPECT_EQ(clock.pendingCount(), 0u);
}

}  // namespace
}  // namespace tidewell::testing
