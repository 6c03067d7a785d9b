/*
 * Table-driven checks of FlowLayout, which lays children left to right and starts a new row when
 * the next child plus the spacing in front of it would pass the width. Rows and columns are
 * separated by the same spacing, here 8. measure returns the proposed width and the summed row
 * heights. place returns each child's origin and ideal size. A last test checks that the layout
 * renders as the UI layer's FlowStack with that spacing.
 */
#include "onboarding/FlowLayout.h"

#include "platform/async/MainActor.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/Text.h"
#include "platform/ui/ViewHost.h"
#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using platform::ui::Point;
using platform::ui::Size;
using Placement = FlowLayout::Placement;

TEST(FlowLayoutTest, MeasuresRowsAtTheProposedWidth) {
    struct Case {
        std::string name;
        std::optional<double> width;
        std::vector<Size> children;
        Size expected;
    };
    // Worked from spacing 8: 40+8+40=88 fits in 100, but 88+8+40=136 does not, so the height is
    // 20+8+20=48. Likewise 47+8+47=102 wraps, while 46+8+46=100 fits exactly. The width is the
    // proposed one even when a child is wider. With no width each child gets its own row, so
    // 20+8+10+8+30=76 and the width is 0.
    const Case cases[] = {
        {"no child", 100, {}, {100, 0}},
        {"one child", 100, {{40, 20}}, {100, 20}},
        {"three children, the third wrapping", 100, {{40, 20}, {40, 20}, {40, 20}}, {100, 48}},
        {"a row as tall as its tallest child", 100, {{40, 20}, {40, 30}, {40, 10}}, {100, 48}},
        {"the spacing in front of a child counts toward the fit", 100, {{47, 20}, {47, 20}}, {100, 48}},
        {"a child that ends exactly at the edge", 100, {{46, 20}, {46, 20}}, {100, 20}},
        {"an oversize child on its own row", 100, {{150, 20}, {40, 20}}, {100, 48}},
        {"no proposed width: a row per child", std::nullopt, {{40, 20}, {40, 10}, {40, 30}}, {0, 76}},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(FlowLayout{8}.measure(testCase.width, testCase.children), testCase.expected) << testCase.name;
}

TEST(FlowLayoutTest, PlacesChildrenAtTheirIdealSizeFromTheBoundsTopLeft) {
    struct Case {
        std::string name;
        Point origin;
        double width;
        std::vector<Size> children;
        std::vector<Placement> expected;
    };
    // Positions start at the bounds origin. In the offset case the second child sits at
    // x=10+40+8=58, and the next row starts at y=10+30+8=48 below the tallest child. The 150-wide
    // child cannot follow the 30-wide one, so it moves down to y=28 and the last child drops to
    // y=56. A child that is first on its row stays put even when too wide.
    const Case cases[] = {
        {"no child", {0, 0}, 100, {}, {}},
        {"one child at the top left", {10, 5}, 100, {{40, 20}}, {{{10, 5}, {40, 20}}}},
        {"the third child wraps below the taller first row",
         {0, 0},
         100,
         {{40, 20}, {40, 20}, {40, 20}},
         {{{0, 0}, {40, 20}}, {{48, 0}, {40, 20}}, {{0, 28}, {40, 20}}}},
        {"rows align at their tops; offset bounds",
         {10, 10},
         100,
         {{40, 30}, {40, 10}, {60, 20}},
         {{{10, 10}, {40, 30}}, {{58, 10}, {40, 10}}, {{10, 48}, {60, 20}}}},
        {"an oversize child keeps its size on its own row",
         {0, 0},
         100,
         {{30, 20}, {150, 20}, {30, 20}},
         {{{0, 0}, {30, 20}}, {{0, 28}, {150, 20}}, {{0, 56}, {30, 20}}}},
        {"an oversize first child is never moved", {0, 0}, 100, {{150, 20}}, {{{0, 0}, {150, 20}}}},
        {"no width: each child on a row of its own",
         {0, 0},
         0,
         {{40, 20}, {40, 10}},
         {{{0, 0}, {40, 20}}, {{0, 28}, {40, 10}}}},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(FlowLayout{8}.place(testCase.origin, testCase.width, testCase.children), testCase.expected)
            << testCase.name;
}

TEST(FlowLayoutTest, DrawsItsChildrenInTheUiLayersWrappingContainerWithItsSpacing) {
    // Creating a ViewHost needs a main actor and a clock. A manual clock keeps time from moving.
    platform::MainActor mainActor;
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    const auto host = platform::ui::ViewHost::create(
        FlowLayout{8}({platform::ui::Text("example.com"), platform::ui::Text("news.example")}), mainActor, clock);
    const auto& tree = host->tree();
    const auto* flow = tree.find<platform::ui::kind::FlowStack>();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->as<platform::ui::kind::FlowStack>()->spacing, 8);
    EXPECT_NE(flow->findText("news.example"), nullptr);
    // The wrapping shows up in the HTML as flex-wrap with a CSS gap of the spacing on both axes.
    EXPECT_NE(platform::ui::HtmlPage::body(tree).html.find("flex-wrap:wrap;gap:8px 8px"), std::string::npos);
}

}  // namespace
}  // namespace tidewell
