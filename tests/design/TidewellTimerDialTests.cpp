/*
 * Tests TidewellCircularProgress and TidewellTimerDial, which places the ring under a stack of
 * texts. The ring stacks a full track under an arc that is trimmed to the progress fraction and
 * turned so it starts at the top. The dial's child 0 is the ring and child 1 is the texts stack,
 * and its accessibility label joins the detail, the time and the percent. The cases cover clamping
 * and NaN, per-tone colours with and without a colour override, and how the size and compact flag
 * pick the stroke and the clock font.
 */
#include "DesignTesting.h"
#include "design/TidewellCircularProgress.h"
#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellTimerDial.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace tidewell {
namespace {

using namespace platform::ui;

using TimerDialTest = DesignTest;

// The ring's track and arc: the two shapes of its layered stack.
const Node& track(const Node& ring) {
    // These helpers rely on the ring's child order, with the track first and the arc second.
    return ring.children.at(0);
}
const Node& arc(const Node& ring) {
    return ring.children.at(1);
}

TEST_F(TimerDialTest, ProgressRingInsetsTrimsAndTurnsItsArcToStartAtTwelve) {
    // With value 25, size 120 and line width 12, the circle is inset by 6, half the stroke, so the
    // stroke stays inside the 120 by 120 frame.
    const Node& ring = tree(TidewellCircularProgress{25, TidewellTimerDialTone::focus, 120, 12});
    EXPECT_EQ(ring.modifier<Frame>()->width, 120);
    EXPECT_EQ(ring.modifier<Frame>()->height, 120);
    EXPECT_EQ(ring.modifier<Frame>()->alignment, Alignment::center());

    const ShapePaint& trackPaint = paint(track(ring));
    EXPECT_EQ(trackPaint.shape, Circle().inset(6));
    EXPECT_EQ(trackPaint.stroke, tidewellMutedForeground().opacity(0.14));
    EXPECT_EQ(trackPaint.strokeStyle, (StrokeStyle{12, LineCap::round}));
    EXPECT_EQ(track(ring).modifier<AnimationModifier>(), nullptr);  // the track never changes

    const ShapePaint& arcPaint = paint(arc(ring));
    // Value 25 out of 100 trims the arc to the range 0 to 0.25.
    EXPECT_EQ(arcPaint.shape, Circle().inset(6).trim(0, 0.25));
    EXPECT_EQ(arcPaint.stroke, tidewellPrimaryText());
    EXPECT_EQ(arcPaint.strokeStyle, (StrokeStyle{12, LineCap::round}));
    // Turning by -90 degrees moves the trim's start to the top of the circle.
    EXPECT_EQ(arc(ring).modifier<Rotation>()->degrees, -90);
    // Only the arc animates, easing out over 0.3 seconds when the value changes.
    EXPECT_EQ(arc(ring).modifier<AnimationModifier>()->animation, Animation::easeOut(0.3));
}

TEST_F(TimerDialTest, ProgressIsClampedAndNotANumberCountsAsNone) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinite = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        double trimmedTo;
        std::string percent;
    };
    // The trim keeps the exact fraction, for example 57.9 gives 0.579, while the percent text
    // rounds down, so 99.99 reads "99 percent". Out-of-range values clamp to 0 or 1, and NaN
    // counts as 0.
    const Case cases[] = {
        {57.9, 0.579, "57 percent"}, {58, 0.58, "58 percent"},      {150, 1, "100 percent"},
        {-5, 0, "0 percent"},        {nan, 0, "0 percent"},         {infinite, 1, "100 percent"},
        {-infinite, 0, "0 percent"}, {99.99, 0.9999, "99 percent"},
    };
    for (const auto& testCase : cases) {
        // Here the ring is 100 points with a 10-point stroke. The trim expectation does not depend
        // on these values.
        const Node& ring = tree(TidewellCircularProgress{testCase.value, TidewellTimerDialTone::focus, 100, 10});
        EXPECT_DOUBLE_EQ(paint(arc(ring)).shape.trimTo(), testCase.trimmedTo) << testCase.value;
        EXPECT_EQ(ring.modifier<AccessibilityValue>()->text, testCase.percent) << testCase.value;
        // The dial uses the same value, so its spoken label ends with the same clamped,
        // rounded-down percent.
        const Node& dial = tree(TidewellTimerDial{.time = "12:00",
                                                  .detail = "Focus",
                                                  .tone = TidewellTimerDialTone::focus,
                                                  .value = testCase.value,
                                                  .size = 200,
                                                  .compact = false,
                                                  .foregroundColor = std::nullopt});
        EXPECT_EQ(dial.modifier<AccessibilityLabel>()->text, "Focus, 12:00, " + testCase.percent) << testCase.value;
    }
}

TEST_F(TimerDialTest, EachToneColoursArcTextsAndNamesThePhase) {
    struct Case {
        TidewellTimerDialTone tone;
        Color arc;
        Color time;
        Color detail;
        std::string label;
    };
    // The arc colour and the ring's spoken label come from the tone alone. The time and detail
    // colours also default to the tone, for example complete gives success for the time but muted
    // foreground for the detail.
    const Case cases[] = {
        {TidewellTimerDialTone::setup, tidewellPrimaryText(), tidewellForeground(), tidewellMutedForeground(),
         "Setup progress"},
        {TidewellTimerDialTone::focus, tidewellPrimaryText(), tidewellForeground(), tidewellMutedForeground(),
         "Focus progress"},
        {TidewellTimerDialTone::breakSession, tidewellSuccess(), tidewellSuccess(), tidewellSuccess(),
         "Break progress"},
        {TidewellTimerDialTone::complete, tidewellSuccess(), tidewellSuccess(), tidewellMutedForeground(),
         "Complete progress"},
        {TidewellTimerDialTone::warning, tidewellWarningText(), tidewellWarningText(), tidewellWarningText(),
         "Warning progress"},
        {TidewellTimerDialTone::neutral, tidewellMutedForeground(), tidewellMutedForeground(),
         tidewellMutedForeground(), "Neutral progress"},
    };
    for (const auto& testCase : cases) {
        // Each tone is checked with no override and with white. When white is given, it replaces
        // both text colours.
        for (const auto& override : {std::optional<Color>{}, std::optional<Color>{Color::white()}}) {
            const Node& dial = tree(TidewellTimerDial{.time = "04:59",
                                                      .detail = "Left in this period",
                                                      .tone = testCase.tone,
                                                      .value = 40,
                                                      .size = 240,
                                                      .compact = false,
                                                      .foregroundColor = override});
            const Node& ring = dial.children.at(0);
            EXPECT_EQ(paint(arc(ring)).stroke, testCase.arc) << testCase.label;  // whatever the texts take
            EXPECT_EQ(ring.modifier<AccessibilityLabel>()->text, testCase.label);
            EXPECT_EQ(dial.findText("04:59")->environment.foregroundColor, override.value_or(testCase.time))
                << testCase.label;
            EXPECT_EQ(dial.findText("Left in this period")->environment.foregroundColor,
                      override.value_or(testCase.detail))
                << testCase.label;
        }
    }
}

TEST_F(TimerDialTest, SizeAndCompactChooseRingThicknessAndClockSize) {
    struct Case {
        double size;
        bool compact;
        double stroke;
        double fontSize;
    };
    // Below 300 points, a non-compact dial uses a 12-point ring and a 48-point clock, and from 300
    // upward it uses 14 and 60. A compact dial uses 10 and 36 at any size, as the compact case at
    // 300 shows.
    const Case cases[] = {
        {300, false, 14, 60}, {299, false, 12, 48}, {420, false, 14, 60}, {180, true, 10, 36}, {300, true, 10, 36},
    };
    for (const auto& testCase : cases) {
        const Node& dial = tree(TidewellTimerDial{.time = "25:00",
                                                  .detail = "Focus",
                                                  .tone = TidewellTimerDialTone::focus,
                                                  .value = 0,
                                                  .size = testCase.size,
                                                  .compact = testCase.compact,
                                                  .foregroundColor = std::nullopt});
        // The name labels failure messages by size and mode.
        const std::string name = std::to_string(testCase.size) + (testCase.compact ? " compact" : "");
        EXPECT_EQ(dial.modifier<Frame>()->width, testCase.size) << name;
        EXPECT_EQ(dial.modifier<Frame>()->height, testCase.size) << name;
        const Node& ring = dial.children.at(0);
        EXPECT_EQ(ring.modifier<Frame>()->width, testCase.size) << name;
        EXPECT_EQ(paint(track(ring)).strokeStyle.lineWidth, testCase.stroke) << name;
        // The track is inset by half its stroke, for example 7 for a 14-point stroke.
        EXPECT_EQ(paint(track(ring)).shape, Circle().inset(testCase.stroke / 2)) << name;
        EXPECT_EQ(dial.findText("25:00")->environment.font, tidewellMonoSized(testCase.fontSize, FontWeight::semibold))
            << name;
        // The texts are padded sideways by the stroke plus 10 points, so 24 at size 300, which
        // keeps them clear of the ring.
        EXPECT_EQ(dial.children.at(1).modifier<Padding>()->insets, EdgeInsets::horizontal(testCase.stroke + 10))
            << name;
    }
}

TEST_F(TimerDialTest, ClockAndDetailTakeTheirSizedFontsLimitsAndCentredLines) {
    // A 320-point, non-compact dial falls in the larger band, so the clock expects the 60-point
    // mono font.
    const Node& dial = tree(TidewellTimerDial{.time = "1:05:09",
                                              .detail = "Counting up since you started",
                                              .tone = TidewellTimerDialTone::focus,
                                              .value = 10,
                                              .size = 320,
                                              .compact = false,
                                              .foregroundColor = std::nullopt});
    const Node& texts = dial.children.at(1);
    EXPECT_EQ(texts.as<kind::VStack>()->alignment, HorizontalAlignment::center);
    EXPECT_EQ(texts.as<kind::VStack>()->spacing, 8);
    // The stack centres multi-line text for all its children, and the detail line repeats that
    // alignment itself.
    EXPECT_EQ(texts.environment.multilineTextAlignment, TextAlignment::center);

    const Node& clockText = *dial.findText("1:05:09");
    EXPECT_EQ(clockText.environment.font,
              tidewellMonoSized(60, FontWeight::semibold));  // not the timer style's bold 42
    EXPECT_EQ(clockText.environment.tracking, 0);
    EXPECT_TRUE(clockText.environment.monospacedDigit);
    EXPECT_EQ(clockText.environment.minimumScaleFactor, 0.75);
    EXPECT_EQ(clockText.environment.lineLimit, 1);

    const Node& detail = *dial.findText("Counting up since you started");
    EXPECT_EQ(detail.environment.font, tidewellSerif(TextStyle::footnote, FontWeight::regular));
    EXPECT_EQ(detail.environment.tracking, 0);
    EXPECT_EQ(detail.environment.multilineTextAlignment, TextAlignment::center);
    EXPECT_EQ(detail.environment.lineLimit, 2);

    // The dial merges its children into one accessibility element, whose label reads the detail,
    // then the time, then the percent.
    EXPECT_EQ(dial.modifier<AccessibilityElement>()->children, AccessibilityChildBehavior::combine);
    EXPECT_EQ(dial.modifier<AccessibilityLabel>()->text, "Counting up since you started, 1:05:09, 10 percent");
}

}  // namespace
}  // namespace tidewell
