/*
 * Tests for the break takeover screen, which counts a break down, fades in, draws growing edge
 * lines and offers a skip button. The pure timing helpers and segment-length math are called
 * directly on their own types. The rendered tests build the view through a ViewHost, driven by a
 * manual clock and main actor owned by the fixture. PendingSkips hands the view its skip operation
 * and lets each test answer every skip by hand.
 */
#include "design/TidewellColors.h"
#include "focus/BreakTakeoverFrame.h"
#include "focus/BreakTakeoverView.h"
#include "focus/support/PendingSkips.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace tidewell::testing {
namespace {

using namespace std::chrono_literals;
using namespace platform::ui;

// Fixed instant the fixture clock starts at; every case time is an offset in seconds from it, so
// "now" equals the break start until a test advances the clock.
const platform::Clock::TimePoint shownBreakStart = platform::Clock::TimePoint{} + 1'000'000s;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

// Takes seconds as a double so cases can use fractional, NaN and infinite offsets.
platform::Instant afterBreakStart(double secondsAfterStart) {
    return platform::Instant(shownBreakStart) + std::chrono::duration<double>(secondsAfterStart);
}

// Break running from the shown start for 600 seconds, so it reads 10:00 and 0 percent when first
// shown.
FocusSession tenMinuteBreak() {
    return {.id = "session-1",
            .state = FocusSessionState::breakSession,
            .periodStartTime = afterBreakStart(0),
            .periodEndTime = afterBreakStart(600),
            .timerMode = TimerMode::countdown};
}

class BreakTakeoverViewTest : public ::testing::Test {
protected:
    // The 1440x900 root matches the first segment-length cases, so the edge-line test can expect
    // the same 688 and 418 lengths.
    std::shared_ptr<ViewHost> show(FocusSession session = tenMinuteBreak()) {
        auto host = ViewHost::create(BreakTakeoverView{session, skips.operation(), mainActor}, mainActor, clock);
        host->setRootSize({1440, 900});
        return host;
    }
    // Runs queued main-actor work, such as the per-second tick or a skip's completion, before the
    // tree is inspected.
    void settle() { mainActor.runUntilIdle(); }

    // Looks the label up under both titles so the same button is found before and during a skip.
    static const Node* skipButton(ViewHost& host) {
        const Node& tree = host.tree();
        const Node* label = tree.findText(BreakTakeoverView::skipTitle);
        if (!label) label = tree.findText(BreakTakeoverView::skippingTitle);
        return label ? label->enclosing<kind::Button>() : nullptr;
    }
    // The layer whose opacity fades the whole content in.
    static const Node& fadingContent(ViewHost& host) {
        return *host.tree().find([](const Node& node) { return node.modifier<Opacity>() != nullptr; });
    }

    // Declared before skips because members are built in declaration order and PendingSkips is
    // constructed from this actor.
    platform::MainActor mainActor;
    platform::ManualClock clock{shownBreakStart};
    PendingSkips skips{mainActor};
};

// Remaining time is end minus now, floored to whole seconds; percent is elapsed over length, held
// to 0 through 100.
TEST(BreakTakeoverViewTimes, RemainingTimeIsFlooredAndProgressHeldToItsRange) {
    struct Case {
        const char* name;
        std::optional<platform::Instant> start;
        std::optional<platform::Instant> end;
        double now;
        std::string remaining;
        double percent;
    };
    // Example: 270.5 s in leaves 329.5 s, floored to 329 = 5:29, and 270.5/600×100 = 270.5/6
    // percent. At 534.1 s, 65.9 s left floors to 1:05. At -5 s, 605 s left gives 10:05 with
    // percent held at 0. 3725 s gives 62:05, so minutes are never carried into hours. With no
    // start, a NaN start or an infinitely early start, the time still counts to the end (590 s =
    // 9:50) but percent stays 0. An infinite end and a 1e300 end give the same text.
    const Case cases[] = {
        {"just started", afterBreakStart(0), afterBreakStart(600), 0, "10:00", 0},
        {"four and a half minutes in", afterBreakStart(0), afterBreakStart(600), 270.5, "5:29", 270.5 / 6},
        {"65.9 seconds left", afterBreakStart(0), afterBreakStart(600), 534.1, "1:05", 534.1 / 6},
        {"at its end", afterBreakStart(0), afterBreakStart(600), 600, "0:00", 100},
        {"past its end", afterBreakStart(0), afterBreakStart(600), 700, "0:00", 100},
        {"before its start", afterBreakStart(0), afterBreakStart(600), -5, "10:05", 0},
        {"an hour and more", afterBreakStart(0), afterBreakStart(3725), 0, "62:05", 0},
        {"no end", afterBreakStart(0), std::nullopt, 10, "0:00", 0},
        {"no start", std::nullopt, afterBreakStart(600), 10, "9:50", 0},
        {"end equals start", afterBreakStart(0), afterBreakStart(0), -10, "0:10", 0},
        {"end before start", afterBreakStart(0), afterBreakStart(-60), -90, "0:30", 0},
        {"end not a number", afterBreakStart(0), afterBreakStart(nan), 10, "0:00", 0},
        {"start not a number", afterBreakStart(nan), afterBreakStart(600), 10, "9:50", 0},
        {"end infinitely far", afterBreakStart(0), afterBreakStart(infinite), 10, "153722867280912930:07", 0},
        {"end beyond any count of seconds", afterBreakStart(0), afterBreakStart(1e300), 10, "153722867280912930:07", 0},
        {"start infinitely early", afterBreakStart(-infinite), afterBreakStart(600), 10, "9:50", 0},
    };
    for (const Case& c : cases) {
        // Only the pure time functions are called, so each view gets an empty skip operation and a
        // throwaway actor.
        platform::MainActor unused;
        FocusSession session = tenMinuteBreak();
        session.periodStartTime = c.start;
        session.periodEndTime = c.end;
        const BreakTakeoverView view{session, {}, unused};
        EXPECT_EQ(view.remainingTimeText(afterBreakStart(c.now)), c.remaining) << c.name;
        EXPECT_NEAR(view.progressPercent(afterBreakStart(c.now)), c.percent, 1e-9) << c.name;
    }
}

// 270 s into 600 gives 5:30 and 45 percent; a further 400 s overshoots the end, showing 0:00 and
// 100 percent.
TEST_F(BreakTakeoverViewTest, ShowsTheBreakInSuccessColoursAndCountsDownEverySecond) {
    const auto host = show();
    const Node& tree = host->tree();
    EXPECT_EQ(tree.find<kind::Image>()->as<kind::Image>()->systemName, "cup.and.saucer.fill");
    const Node* title = tree.findText("It’s time for a break.");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->environment.foregroundColor, tidewellSuccess());
    EXPECT_EQ(title->environment.multilineTextAlignment, TextAlignment::center);
    EXPECT_EQ(title->environment.colorScheme, ColorScheme::light);
    // Contained children mean assistive tools reach the labelled parts inside this one element.
    EXPECT_EQ(tree.modifier<AccessibilityElement>()->children, AccessibilityChildBehavior::contain);
    EXPECT_NE(tree.findAccessibilityLabel("Break remaining, 10:00, 0 percent"), nullptr);
    EXPECT_EQ(skipButton(*host)->modifier<AccessibilityHint>()->text,
              "Ends this break and returns Tidewell to its idle state.");

    clock.advance(1s);
    settle();
    EXPECT_NE(host->tree().findText("9:59"), nullptr);
    clock.advance(269s);
    settle();
    EXPECT_NE(host->tree().findAccessibilityLabel("Break remaining, 5:30, 45 percent"), nullptr);
    clock.advance(400s);
    settle();
    EXPECT_NE(host->tree().findAccessibilityLabel("Break remaining, 0:00, 100 percent"), nullptr);
}

// Opacity is already at its final value of 1; only the animation differs, lasting 5 seconds or 0
// when motion is reduced.
TEST_F(BreakTakeoverViewTest, FadesInOverFiveSecondsOrAtOnceWhenMotionIsReduced) {
    for (const bool reduceMotion : {false, true}) {
        const auto host = show();
        host->setReduceMotion(reduceMotion);
        const Node& content = fadingContent(*host);
        EXPECT_EQ(content.modifier<Opacity>()->value, 1) << reduceMotion;
        EXPECT_EQ(content.modifier<AnimationModifier>()->animation, Animation::easeInOut(reduceMotion ? 0 : 5))
            << reduceMotion;
    }
}

// The press returns false while a skip is pending, so skips.calls() shows whether a second request
// was sent.
TEST_F(BreakTakeoverViewTest, TheSkipButtonStaysDisabledFromItsPressUntilASkipFails) {
    const auto host = show();
    ASSERT_TRUE(host->press(*skipButton(*host)));
    settle();
    EXPECT_NE(host->tree().findText("Skipping break…"), nullptr);
    EXPECT_FALSE(host->press(*skipButton(*host))) << "a second press while skipping";
    EXPECT_EQ(skips.calls(), 1);

    // Answering false restores the "Skip break" title and lets the button be pressed again.
    skips.answer(false);
    EXPECT_NE(host->tree().findText("Skip break"), nullptr) << "a failed skip gives the button back";
    ASSERT_TRUE(host->press(*skipButton(*host)));
    settle();
    // A successful skip keeps the button in its skipping state, so a later press sends nothing
    // more.
    skips.answer(true);
    EXPECT_NE(host->tree().findText("Skipping break…"), nullptr);
    EXPECT_FALSE(host->press(*skipButton(*host)));
    EXPECT_EQ(skips.calls(), 2);
}

// Each length is progress times half the side, capped at half the side after the 32-point inset on
// both ends. 1440x900 at 0.5 gives 360 and 225, and at 1 it gives 688 = (1440-64)/2 and 418 =
// (900-64)/2. 2560x1440 at 0.95 gives 1216 and 684, both under their caps. A 40-wide frame has no
// room after insets, so its width is 0. Negative or NaN progress gives 0, and progress above 1,
// infinity included, stops at the caps.
TEST(BreakTakeoverFrameSegments, GrowWithProgressAndNeverOverrunTheInsetEdge) {
    using Lengths = BreakTakeoverFrame::SegmentLengths;
    struct Case {
        Size size;
        double progress;
        Lengths lengths;
    };
    const Case cases[] = {
        {{1440, 900}, 1, {688, 418}}, {{1440, 900}, 0.5, {360, 225}},      {{1440, 900}, 0.25, {180, 112.5}},
        {{1440, 900}, 0, {0, 0}},     {{1440, 900}, -1, {0, 0}},           {{1440, 900}, nan, {0, 0}},
        {{1440, 900}, 2, {688, 418}}, {{1440, 900}, infinite, {688, 418}}, {{2560, 1440}, 0.95, {1216, 684}},
        {{40, 200}, 1, {0, 68}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BreakTakeoverFrame::segmentLengths(c.size, c.progress), c.lengths)
            << c.size.width << "x" << c.size.height << " at " << c.progress;
}

// The frame ignores hit testing so clicks pass through to what lies beneath the edge lines.
TEST_F(BreakTakeoverViewTest, TheEdgeLinesGlowAlongEveryEdgeAndLetClicksThrough) {
    const auto host = show();
    const Node& frame = *host->tree().find<kind::GeometryReader>();
    EXPECT_FALSE(frame.modifier<AllowsHitTesting>()->enabled);
    const Node& glowing = frame.children.at(0);
    EXPECT_EQ(glowing.modifier<Padding>()->insets, EdgeInsets::all(32));
    EXPECT_EQ(glowing.modifier<Shadow>()->color, tidewellSuccess().opacity(0.72));
    EXPECT_EQ(glowing.modifier<Shadow>()->radius, 12);

    // Eight segments form four lines of two. Horizontal ones are 2 points high and vertical ones 2
    // points wide, and at this size each has its full 688 or 418 length.
    const auto segments = frame.findAll([](const Node& node) { return node.is<kind::ShapeView>(); });
    ASSERT_EQ(segments.size(), 8u);
    int horizontal = 0;
    for (const Node* segment : segments) {
        const Frame& size = *segment->modifier<Frame>();
        const LinearGradient& gradient = *segment->as<kind::ShapeView>()->paint.gradient;
        const bool runsAcross = size.height == 2;
        horizontal += runsAcross;
        EXPECT_EQ(runsAcross ? size.width : size.height, runsAcross ? 688 : 418);
        EXPECT_EQ(gradient.start, runsAcross ? UnitPoint::leading() : UnitPoint::top());
        EXPECT_EQ(gradient.end, runsAcross ? UnitPoint::trailing() : UnitPoint::bottom());
    }
    EXPECT_EQ(horizontal, 4);
    // Each line is bright where its two segments meet and clear at the corners.
    const auto lines = frame.findAll([](const Node& node) {
        return (node.is<kind::HStack>() || node.is<kind::VStack>()) && node.children.size() == 3 &&
               node.children.front().is<kind::ShapeView>();
    });
    ASSERT_EQ(lines.size(), 4u);
    for (const Node* line : lines) {
        EXPECT_EQ(line->children.front().as<kind::ShapeView>()->paint.gradient->colors,
                  (std::vector<Color>{Color::clear(), tidewellSuccess()}));
        EXPECT_EQ(line->children.back().as<kind::ShapeView>()->paint.gradient->colors,
                  (std::vector<Color>{tidewellSuccess(), Color::clear()}));
    }
}

}  // namespace
}  // namespace tidewell::testing
