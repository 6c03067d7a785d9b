/*
 * Tests tidewellGridSegments, which turns a canvas size and a spacing into full-length vertical
 * and horizontal segments, and TidewellWebGridBackground, which strokes them as one path. linesOf
 * sorts the segments into vertical x positions and horizontal y positions and fails on any segment
 * that does not span the canvas edge to edge. The cases cover exact and inexact multiples, a
 * zero-size canvas, spacings that can never finish a grid, and the path the canvas draws.
 */
#include "DesignTesting.h"
#include "design/TidewellColors.h"
#include "design/TidewellWebGridBackground.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using namespace platform::ui;

using GridTest = DesignTest;

// The defaulted equality compares the vectors in order, so the lines must come out in the order
// expected.
struct Lines {
    std::vector<double> xs;
    std::vector<double> ys;

    bool operator==(const Lines&) const = default;
};

// The x of each vertical line and the y of each horizontal one, checking each spans the whole canvas.
Lines linesOf(const std::vector<TidewellGridSegment>& segments, Size size) {
    Lines lines;
    for (const auto& segment : segments) {
        // A segment counts as a vertical line only when it runs at a fixed x from y 0 to the full
        // height. A horizontal line must likewise run at a fixed y from x 0 to the full width.
        if (segment.from.x == segment.to.x && segment.from.y == 0 && segment.to.y == size.height)
            lines.xs.push_back(segment.from.x);
        else if (segment.from.y == segment.to.y && segment.from.x == 0 && segment.to.x == size.width)
            lines.ys.push_back(segment.from.y);
        else
            ADD_FAILURE() << "a segment that is no grid line";
    }
    return lines;
}

TEST_F(GridTest, LinesStartOnTheEdgeAndReachTheFarEdgeOnlyOnAnExactMultiple) {
    struct Case {
        Size size;
        double spacing;
        Lines lines;
    };
    // At 100 by 50 with spacing 20, x reaches 100 because 100 is a multiple of 20, while y stops
    // at 40 because 60 would pass 50. With spacing 30, 90 is the last x. A zero-height canvas
    // still yields its line at y 0.
    const Case cases[] = {
        {{100, 50}, 20, {{0, 20, 40, 60, 80, 100}, {0, 20, 40}}},
        {{100, 50}, 30, {{0, 30, 60, 90}, {0, 30}}},
        {{44, 0}, 44, {{0, 44}, {0}}},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(linesOf(tidewellGridSegments(testCase.size, testCase.spacing), testCase.size), testCase.lines)
            << testCase.size.width << " by " << testCase.size.height << ", spacing " << testCase.spacing;
}

TEST_F(GridTest, AGridOfZeroSizeIsTwoZeroLengthSegmentsAtTheOrigin) {
    // A 0 by 0 canvas gives one vertical and one horizontal segment, both of zero length at the
    // origin.
    const auto segments = tidewellGridSegments({0, 0}, 20);
    EXPECT_EQ(segments, (std::vector<TidewellGridSegment>{{{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}}));
}

TEST_F(GridTest, ASpacingThatCannotEndTheGridDrawsNothing) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinite = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        Size size;
        double spacing;
    };
    // Zero, negative, NaN and infinite spacings give no segments. So do a canvas of 1e20 with
    // spacing 1, where adding 1 leaves the double unchanged, and an infinite width.
    const Case cases[] = {
        {"zero", {100, 50}, 0},
        {"negative", {100, 50}, -20},
        {"not a number", {100, 50}, nan},
        {"infinite", {100, 50}, infinite},
        {"too small to move on from a far line", {1e20, 50}, 1},
        {"an infinite canvas", {infinite, 50}, 20},
    };
    for (const auto& testCase : cases)
        EXPECT_TRUE(tidewellGridSegments(testCase.size, testCase.spacing).empty()) << testCase.name;

    // With spacing 0 and full opacity, the canvas is still built but strokes nothing.
    const Node& canvas = *tree(TidewellWebGridBackground{0, 1}, {100, 50}).find<kind::Canvas>();
    EXPECT_TRUE(canvas.as<kind::Canvas>()->strokes.empty());
}

TEST_F(GridTest, CanvasStrokesTheWholeGridOnceInTheBorderColourOverTheRoomOffered) {
    // Spacing 30 and opacity 0.38 are drawn in the 100 by 50 space offered. The geometry reader
    // reports that size, and the canvas is framed to it.
    const Node& reader = tree(TidewellWebGridBackground{30, 0.38}, {100, 50});
    EXPECT_EQ(reader.as<kind::GeometryReader>()->size, (Size{100, 50}));
    const Node& canvasNode = reader.children.at(0);
    EXPECT_EQ(canvasNode.modifier<Frame>()->width, 100);
    EXPECT_EQ(canvasNode.modifier<Frame>()->height, 50);
    const auto& canvas = *canvasNode.as<kind::Canvas>();
    EXPECT_EQ(canvas.size, (Size{100, 50}));
    ASSERT_EQ(canvas.strokes.size(), 1u);
    const CanvasStroke& stroke = canvas.strokes.front();
    EXPECT_EQ(stroke.stroke, tidewellBorder().opacity(0.38));
    EXPECT_EQ(stroke.fill, std::nullopt);
    EXPECT_EQ(stroke.style.lineWidth, 0.75);
    // The whole grid is a single stroke: every vertical line from top to bottom first, then every
    // horizontal line from left to right.
    EXPECT_EQ(stroke.path.svgData(), "M0 0L0 50M30 0L30 50M60 0L60 50M90 0L90 50M0 0L100 0M0 30L100 30");
}

}  // namespace
}  // namespace tidewell
