/*
 * Table tests for the pure rules that turn a session and a moment into the controls state, the
 * advance action and the menu-bar timer text, plus the helpers they share for flooring seconds and
 * formatting minutes. One case list feeds all three rules at the same instant, so their boundaries
 * can be seen to agree. A countdown focus at or past its end waits and completes at its own end. A
 * count-up past ten minutes completes at now. Wire values such as NaN and infinities are included.
 * The remaining tests cover equality, flooring, formatting and the two timer presets.
 */
#include "focus/FocusPeriodTiming.h"
#include "focus/FocusSessionAdvanceAction.h"
#include "focus/FocusSessionControlsState.h"
#include "focus/FocusSessionTimerPreset.h"
#include "focus/MenuBarTimerDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using platform::Instant;
using Controls = FocusSessionControlsState;
using Action = FocusSessionAdvanceAction;
using Display = MenuBarTimerDisplay;

constexpr double noonSeconds = 1'798'804'800;  // 2027-01-01T12:00:00Z
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Offsets from the fixed noon instant, so at(-60) is a minute before now.
Instant at(double secondsFromNoon) {
    return Instant(std::chrono::duration<double>(noonSeconds + secondsFromNoon));
}

// Raw seconds from the epoch, for NaN and infinite instants that an offset from noon cannot
// express.
Instant absolute(double seconds) {
    return Instant(std::chrono::duration<double>(seconds));
}

const Instant now = at(0);

FocusSession session(FocusSessionState state, std::optional<Instant> start, std::optional<Instant> end,
                     std::optional<TimerMode> mode = TimerMode::countdown) {
    return FocusSession{.id = "s1", .state = state, .periodStartTime = start, .periodEndTime = end, .timerMode = mode};
}

FocusSession focus(std::optional<Instant> start, std::optional<Instant> end,
                   std::optional<TimerMode> mode = TimerMode::countdown) {
    return session(FocusSessionState::focus, start, end, mode);
}

FocusSession onBreak(std::optional<Instant> start, std::optional<Instant> end) {
    return session(FocusSessionState::breakSession, start, end);
}

Controls running(Controls::FocusAction action) {
    return {Controls::FocusRunning{action}};
}

Display timer(std::string text, Display::Phase phase = Display::Phase::focus) {
    return {Display::Timer{std::move(text), phase}};
}

const Display fallback{Display::Fallback{}};
const Action startFocus{Action::StartFocus{}};

// Completes focus with the end to record. Countdowns pass their own end, and count-ups past ten
// minutes pass now.
Action complete(Instant end) {
    return {Action::CompleteFocus{end}};
}

// One row holds the controls, the optional advance action and the menu-bar display expected for
// session at now.
struct RuleCase {
    std::string name;
    std::optional<FocusSession> session;
    Instant now;
    Controls controls;
    std::optional<Action> advance;
    Display display;
};

// Both rules side by side, with the timer text of the same moment.
TEST(FocusSessionRulesTest, ControlsAdvanceAndTimerTextAgreeOverSessionsAndClockBoundaries) {
    using enum Controls::FocusAction;
    // Elapsed time picks the focus button. Under 10 s it is cancel, and 9.99 still cancels. From
    // 10 s it is stopFocusing, and a count-up from 600 s gives doneFocusing. The timer text floors
    // the time left: 1499.9 s reads 24:59 and 0.4 s reads 0:00. A break with no start still counts
    // as running but shows the fallback. An ended break waits with no action to advance.
    const std::vector<RuleCase> cases{
        {"no session", std::nullopt, now, {Controls::Unavailable{}}, std::nullopt, fallback},
        {"idle",
         session(FocusSessionState::idle, std::nullopt, std::nullopt),
         now,
         {Controls::Start{}},
         startFocus,
         fallback},
        {"idle with a future end",
         session(FocusSessionState::idle, at(-60), at(60)),
         now,
         {Controls::Start{}},
         startFocus,
         fallback},
        {"focus without start", focus(std::nullopt, at(60)), now, {Controls::Start{}}, startFocus, fallback},
        {"focus without end", focus(at(-60), std::nullopt), now, {Controls::Start{}}, startFocus, fallback},
        {"focus with an ended end and no start",
         focus(std::nullopt, at(-60)),
         now,
         {Controls::Start{}},
         startFocus,
         fallback},
        {"focus ending exactly now",
         focus(at(-1500), now),
         now,
         {Controls::WaitingForConvex{}},
         complete(now),
         fallback},
        {"focus ended a minute ago records its own end",
         focus(at(-1500), at(-60)),
         now,
         {Controls::WaitingForConvex{}},
         complete(at(-60)),
         fallback},
        {"focus ending one millisecond later", focus(at(-1500), at(0.001)), now, running(stopFocusing), std::nullopt,
         timer("0:00")},
        {"focus at elapsed 0", focus(now, at(1500)), now, running(cancel), std::nullopt, timer("25:00")},
        {"count-up at elapsed 9", focus(at(-9), at(1500), TimerMode::countUp), now, running(cancel), std::nullopt,
         timer("25:00")},
        {"count-up at elapsed 9.99", focus(at(-9.99), at(1500), TimerMode::countUp), now, running(cancel), std::nullopt,
         timer("25:00")},
        {"count-up at elapsed 10", focus(at(-10), at(1500), TimerMode::countUp), now, running(stopFocusing),
         std::nullopt, timer("25:00")},
        {"count-up at elapsed 599", focus(at(-599), at(1500), TimerMode::countUp), now, running(stopFocusing),
         std::nullopt, timer("25:00")},
        {"count-up at elapsed 600", focus(at(-600), at(1500), TimerMode::countUp), now, running(doneFocusing),
         complete(now), timer("25:00")},
        {"countdown two hours old", focus(at(-7200), at(1499.9)), now, running(stopFocusing), std::nullopt,
         timer("24:59")},
        {"no timer mode, early", focus(at(-5), at(65), std::nullopt), now, running(cancel), std::nullopt,
         timer("1:05")},
        {"no timer mode, long running", focus(at(-7200), at(6000), std::nullopt), now, running(stopFocusing),
         std::nullopt, timer("100:00")},
        {"start 30 seconds ahead", focus(at(30), at(1500)), now, running(cancel), std::nullopt, timer("25:00")},
        {"under a second left", focus(at(-1500), at(0.4)), now, running(stopFocusing), std::nullopt, timer("0:00")},
        {"break offered",
         onBreak(std::nullopt, std::nullopt),
         now,
         {Controls::BreakOffered{}},
         Action{Action::StartBreak{}},
         fallback},
        {"break offered with a start",
         onBreak(at(-30), std::nullopt),
         now,
         {Controls::BreakOffered{}},
         Action{Action::StartBreak{}},
         fallback},
        {"break running",
         onBreak(at(-55), at(245)),
         now,
         {Controls::BreakRunning{}},
         Action{Action::EndBreak{}},
         timer("4:05", Display::Phase::breakSession)},
        {"break judged by its end alone",
         onBreak(std::nullopt, at(245)),
         now,
         {Controls::BreakRunning{}},
         Action{Action::EndBreak{}},
         fallback},
        {"break ending exactly now",
         onBreak(at(-300), now),
         now,
         {Controls::WaitingForConvex{}},
         std::nullopt,
         fallback},
        {"break ended", onBreak(at(-300), at(-1)), now, {Controls::WaitingForConvex{}}, std::nullopt, fallback},
        // Instants as they may travel on the wire: NaN, infinite and huge.
        {"NaN start counts as elapsed zero", focus(absolute(nan), at(1500), TimerMode::countUp), now, running(cancel),
         std::nullopt, timer("25:00")},
        {"NaN end has ended",
         focus(at(-60), absolute(nan)),
         now,
         {Controls::WaitingForConvex{}},
         complete(absolute(nan)),
         fallback},
        {"NaN break end has ended",
         onBreak(at(-60), absolute(nan)),
         now,
         {Controls::WaitingForConvex{}},
         std::nullopt,
         fallback},
        {"infinite end runs for ever", focus(at(-60), absolute(infinity)), now, running(stopFocusing), std::nullopt,
         timer("153722867280912930:07")},
        {"end beyond any integer", focus(at(-60), absolute(1e300)), now, running(stopFocusing), std::nullopt,
         timer("153722867280912930:07")},
        {"start at minus infinity", focus(absolute(-infinity), at(60), TimerMode::countUp), now, running(doneFocusing),
         complete(now), timer("1:00")},
        {"start at plus infinity", focus(absolute(infinity), at(60), TimerMode::countUp), now, running(cancel),
         std::nullopt, timer("1:00")},
        {"infinite start and now",
         focus(absolute(infinity), absolute(infinity), TimerMode::countUp),
         absolute(infinity),
         {Controls::WaitingForConvex{}},
         complete(absolute(infinity)),
         fallback},
        {"start and end at minus infinity, now NaN",
         focus(absolute(-infinity), absolute(-infinity)),
         absolute(nan),
         {Controls::WaitingForConvex{}},
         complete(absolute(-infinity)),
         fallback},
    };
    // Every case is checked against all three rules at the same c.now.
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Controls::forSession(c.session, c.now), c.controls);
        const std::optional<Action> advance = Action::forSession(c.session, c.now);
        // ASSERT stops the case before an absent action would be dereferenced.
        ASSERT_EQ(advance.has_value(), c.advance.has_value());
        if (advance) {
            // NaN never equals itself, so a recorded end is compared by its bits' meaning.
            const auto* completed = std::get_if<Action::CompleteFocus>(&advance->action);
            const auto* expected = std::get_if<Action::CompleteFocus>(&c.advance->action);
            if (completed && expected && std::isnan(expected->periodEndTime.time_since_epoch().count())) {
                EXPECT_TRUE(std::isnan(completed->periodEndTime.time_since_epoch().count()));
            } else {
                EXPECT_EQ(*advance, *c.advance);
            }
        }
        // An infinite or 1e300 end floors the time left to the int64 maximum, 9223372036854775807
        // s. That formats as 153722867280912930 minutes and 7 seconds.
        EXPECT_EQ(Display::make(c.session, c.now), c.display);
    }
}

// Equality compares both the variant case and its payload, such as the recorded end or the display
// phase.
TEST(FocusSessionRulesTest, EqualityTellsCasesAndPayloadsApart) {
    EXPECT_NE(complete(at(1)), complete(at(2)));
    EXPECT_EQ(complete(at(1)), complete(at(1)));
    EXPECT_NE(running(Controls::FocusAction::cancel), running(Controls::FocusAction::stopFocusing));
    EXPECT_NE(timer("24:59", Display::Phase::focus), timer("24:59", Display::Phase::breakSession));
    EXPECT_EQ(fallback, Display{Display::Fallback{}});
}

// Flooring rounds toward minus infinity, maps NaN to zero and clamps out-of-range values to the
// int64 limits. 9.2233720368547758e18 is 2^63, one past the maximum, so it clamps. The last
// literal cannot be held exactly by a double and reads as 2^53, 9007199254740992.
TEST(FocusSessionRulesTest, FloorsIntervalsToWholeSecondsWithinTheIntegerRange) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const std::vector<std::pair<double, std::int64_t>> cases{
        {0, 0},
        {0.999, 0},
        {-0.001, -1},
        {-30, -30},
        {599.5, 599},
        {nan, 0},
        {infinity, max},
        {-infinity, min},
        {1e300, max},
        {-1e300, min},
        {9.2233720368547758e18, max},
        {-9.2233720368547758e18, min},
        {9.007199254740993e15, 9007199254740992},
    };
    for (const auto& [seconds, expected] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(flooredWholeSeconds(std::chrono::duration<double>(seconds)), expected);
    }
}

// Minutes come from floor division by 60 with a remainder in 0..59. So -5 becomes -1 minute and 55
// seconds. The int64 minimum, -9223372036854775808, gives -153722867280912931 minutes and 52
// seconds.
TEST(FocusSessionRulesTest, FormatsMinutesUncappedAndSecondsWithTwoDigits) {
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {0, "0:00"},     {5, "0:05"},
        {65, "1:05"},    {1500, "25:00"},
        {3600, "60:00"}, {6000, "100:00"},
        {-5, "-1:55"},   {std::numeric_limits<std::int64_t>::min(), "-153722867280912931:52"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(Display::format(seconds), text) << seconds;
}

// Exactly two presets, each with a raw value and a label giving its focus and break minutes.
TEST(FocusSessionRulesTest, PresetsCarryTheirMinutesAndLabels) {
    ASSERT_EQ(allFocusSessionTimerPresets.size(), 2u);
    EXPECT_EQ(rawValue(FocusSessionTimerPreset::standard), "standard");
    EXPECT_EQ(label(FocusSessionTimerPreset::standard), "25 min focus, 5 min break");
    EXPECT_EQ(rawValue(FocusSessionTimerPreset::long_), "long");
    EXPECT_EQ(label(FocusSessionTimerPreset::long_), "50 min focus, 10 min break");
    EXPECT_EQ(rawValue(FocusSessionControlsAlert::stopConfirm), "stopConfirm");
}

}  // namespace
}  // namespace tidewell
