/*
 * Checks the CSS that LayoutRules writes for a node: how the node is placed along its parent's
 * axis, and how stacks and frames become flex rules. The fixture builds each view in its own host.
 * It hands the root node either to placementStyle, with the node's expansion, or to stackStyle
 * through a visit over the node's content. Each table row pairs a view or frame with the exact CSS
 * expected, so the order of declarations matters.
 */
#include "platform/async/MainActor.h"
#include "platform/ui/LayoutRules.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <string>

namespace tidewell::platform::ui {
namespace {

struct LayoutRulesTest : ::testing::Test {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{}};

    // The node a view builds to, in a host of its own.
    std::string placement(View view, ParentAxis axis) {
        // The host lives only for this call; the returned style is a plain string.
        const auto host = ViewHost::create(std::move(view), mainActor, clock);
        const Node& node = host->tree();
        // Placement depends on the parent's axis and on what expansionOf reports the node takes
        // along each axis.
        return placementStyle(node, axis, expansionOf(node));
    }
    std::string stack(View view) {
        const auto host = ViewHost::create(std::move(view), mainActor, clock);
        // Visits whatever the root node's content holds. A requires expression checks at compile
        // time whether stackStyle accepts that kind; kinds it does not accept give the text not a
        // stack.
        return std::visit(
            [](const auto& kind) -> std::string {
                if constexpr (requires { stackStyle(kind); })
                    return stackStyle(kind);
                else
                    return "not a stack";
            },
            host->tree().content);
    }
};

TEST_F(LayoutRulesTest, PlacesAViewInItsParentByWhatItTakesAlongEachAxis) {
    struct Case {
        std::string name;
        View view;
        ParentAxis axis;
        std::string css;
    };
    // Each case names a view, the axis of the parent it sits in, and the exact declarations
    // expected; an empty string means the view needs no placement rules. flex:1 1 0 lets a view
    // grow and shrink from a zero basis, and min-width:0 or min-height:0 lets it shrink below its
    // content.
    const Case cases[] = {
        {"text in a column", Text("a"), ParentAxis::column, ""},
        {"spacer in a row", Spacer(12), ParentAxis::row, "flex:1 1 0;min-width:12px;"},
        {"spacer in a column", Spacer(), ParentAxis::column, "flex:1 1 0;min-height:8px;"},
        {"divider in a row", Divider(), ParentAxis::row, "width:1px;align-self:stretch;"},
        {"divider in a column", Divider(), ParentAxis::column, "height:1px;align-self:stretch;"},
        {"shape in a column", Rectangle().fill(Color::black()), ParentAxis::column,
         "align-self:stretch;flex:1 1 0;min-height:0;"},
        {"shape in a row", Rectangle().fill(Color::black()), ParentAxis::row,
         "flex:1 1 0;min-width:0;align-self:stretch;"},
        {"shape in layers", Rectangle().fill(Color::black()), ParentAxis::layered,
         "justify-self:stretch;min-width:0;align-self:stretch;min-height:0;"},
        {"a capped card in layers, aligned by them",
         Rectangle().fill(Color::black()).frame(Frame::flexible().withMaxWidth(300)), ParentAxis::layered,
         "width:100%;min-width:0;align-self:stretch;min-height:0;"},
        {"a capped shape in a column, aligned by it",
         Rectangle().fill(Color::black()).frame(Frame::flexible().withMaxWidth(420)), ParentAxis::column,
         "width:100%;flex:1 1 0;min-height:0;"},
        {"a capped shape in a row", Rectangle().fill(Color::black()).frame(Frame::flexible().withMaxHeight(40)),
         ParentAxis::row, "flex:1 1 0;min-width:0;height:100%;"},
        {"a shape capped inside its padding, aligned by the layers",
         Rectangle().fill(Color::black()).frame(Frame::flexible().withMaxWidth(300)).padding(4), ParentAxis::layered,
         "width:100%;min-width:0;align-self:stretch;min-height:0;"},
        {"a shape capped inside its padding and background, aligned by its column",
         Rectangle()
             .fill(Color::black())
             .frame(Frame::flexible().withMaxWidth(300))
             .padding(4)
             .background(Color::black()),
         ParentAxis::column, "width:100%;flex:1 1 0;min-height:0;"},
        {"a capped shape in a frame of unlimited width fills it",
         Rectangle()
             .fill(Color::black())
             .frame(Frame::flexible().withMaxWidth(300))
             .frame(Frame::flexible().withMaxWidth(infinity)),
         ParentAxis::column, "align-self:stretch;flex:1 1 0;min-height:0;"},
        {"shape of fixed width in a row", Rectangle().fill(Color::black()).frame(Frame::fixed(10, std::nullopt)),
         ParentAxis::row, "flex-shrink:0;align-self:stretch;"},
        {"shape of fixed size", Rectangle().fill(Color::black()).fixedSize(), ParentAxis::column, ""},
        {"text of unlimited width in a column", Text("a").frame(Frame::flexible().withMaxWidth(infinity)),
         ParentAxis::column, "align-self:stretch;"},
        {"text of unlimited width in a row", Text("a").frame(Frame::flexible().withMaxWidth(infinity)), ParentAxis::row,
         "flex:1 1 0;min-width:0;"},
        {"text of unlimited height in a column", Text("a").frame(Frame::flexible().withMaxHeight(infinity)),
         ParentAxis::column, "flex:1 1 0;min-height:0;"},
        {"row with a spacer in a column", HStack({Text("a"), Spacer()}), ParentAxis::column, "align-self:stretch;"},
        {"column with a spacer in a row", VStack({Text("a"), Spacer()}), ParentAxis::row,
         "min-width:min-content;flex-shrink:10000;align-self:stretch;"},
        {"padded text in a row gives way by wrapping, never below its longest word", Text("a b").padding(4),
         ParentAxis::row, "min-width:min-content;flex-shrink:10000;"},
        {"one-line text in a row may be cut", Text("a b").lineLimit(1), ParentAxis::row, ""},
        {"a column holding a one-line text may be cut", VStack({Text("a").lineLimit(1), Text("b")}), ParentAxis::row,
         ""},
        {"one-line label in its capsule may be cut", Label("a b", "star").lineLimit(1).padding(8), ParentAxis::row, ""},
        {"one-line text in a fixed frame keeps the frame",
         Text("a b").lineLimit(1).frame(Frame::fixed(40, std::nullopt)).padding(4), ParentAxis::row, "flex-shrink:0;"},
        {"text of fixed size in a row never shrinks", Text("a b").fixedSize(), ParentAxis::row, "flex-shrink:0;"},
        {"column with a spacer in a column", VStack({Text("a"), Spacer()}), ParentAxis::column,
         "flex:1 1 0;min-height:0;"},
        {"text field in a row", TextField("Name", Binding<std::string>::constant("")), ParentAxis::row,
         "flex:1 1 0;min-width:0;"},
        {"wrapping row in a column", FlowStack({Text("a")}), ParentAxis::column, "align-self:stretch;"},
        {"shape in a wrapping row keeps its size", Rectangle().fill(Color::black()), ParentAxis::flow, "flex:none;"},
    };
    // A capped shape gets width:100% instead of align-self:stretch, so its max width caps it while
    // the parent aligns it. Wrapping text gets flex-shrink:10000 with a min-content floor, so in a
    // row it gives way far sooner than its neighbours, but never below its longest word.
    for (const auto& testCase : cases)
        EXPECT_EQ(placement(testCase.view, testCase.axis), testCase.css) << testCase.name;
}

TEST_F(LayoutRulesTest, WritesStacksAndFramesAsFlexRules) {
    struct StackCase {
        std::string name;
        View view;
        std::string css;
    };
    // Leading maps to flex-start and the first text baseline to baseline; a wrapping row writes
    // its one spacing as both gaps.
    const StackCase stacks[] = {
        {"column", VStack({}, HorizontalAlignment::leading, 12), "gap:12px;align-items:flex-start;"},
        {"row", HStack({}, VerticalAlignment::firstTextBaseline, 4), "gap:4px;align-items:baseline;"},
        {"layers", ZStack({}, Alignment::topLeading()), "place-items:flex-start flex-start;"},
        {"wrapping row", FlowStack({}, 8),
         "flex-wrap:wrap;gap:8px 8px;align-items:flex-start;align-content:flex-start;"},
    };
    for (const auto& testCase : stacks) EXPECT_EQ(stack(testCase.view), testCase.css) << testCase.name;

    struct FrameCase {
        std::string name;
        Frame frame;
        std::string css;
    };
    // A fixed size also gets flex-shrink:0, so a parent cannot squeeze it. An unlimited max width
    // writes no max-width at all, and each frame aligns its content, centred unless told
    // otherwise.
    const FrameCase frames[] = {
        {"fixed", Frame::fixed(32, 32),
         "width:32px;height:32px;flex-shrink:0;align-items:center;justify-content:center;"},
        {"unlimited width, leading", Frame::flexible(Alignment::leading()).withMaxWidth(infinity),
         "align-items:flex-start;justify-content:center;"},
        {"bounded", Frame::flexible().withMinHeight(36).withMaxWidth(420),
         "max-width:420px;min-height:36px;align-items:center;justify-content:center;"},
        {"fixed height, bottom trailing",
         Frame::fixed(std::nullopt, 6, {HorizontalAlignment::trailing, VerticalAlignment::bottom}),
         "height:6px;align-items:flex-end;justify-content:flex-end;"},
    };
    for (const auto& testCase : frames) EXPECT_EQ(frameStyle(testCase.frame), testCase.css) << testCase.name;
}

}  // namespace
}  // namespace tidewell::platform::ui
