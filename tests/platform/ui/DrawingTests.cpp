/*
 * Checks that drawing and layout features reach the rendered HTML. A trimmed shape becomes an SVG
 * dash pattern over a path length of 100, and a `Path` writes SVG path data. A `Canvas` draws at
 * the size it is offered, and a `GeometryReader` receives the room its surrounding modifiers
 * leave. Further modifiers and accessibility settings become attributes. The fixture's `body`
 * hosts a view at a chosen root size and returns the page body; the other tests read the host's
 * tree directly.
 */
#include "platform/async/MainActor.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/Path.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tidewell::platform::ui {
namespace {

struct DrawingTest : ::testing::Test {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{}};

    // The root size is set before the tree is read, so layout uses it; the default `{}` is passed
    // unchanged.
    std::string body(View view, Size rootSize = {}) {
        const auto host = ViewHost::create(std::move(view), mainActor, clock);
        host->setRootSize(rootSize);
        return HtmlPage::body(host->tree()).html;
    }
};

const Color red = Color::rgb(1, 0, 0);

TEST_F(DrawingTest, ATrimmedShapeStrokesPartOfItsOwnOutlineFromWhereThatOutlineStarts) {
    struct Case {
        std::string name;
        View view;
        std::string svg;
    };
    // In each case, `trim(from, to)` becomes a dash of (to − from) × 100, with a gap of 100 and an
    // offset of −from × 100. For the second case, 0.25 to 0.5 gives "25 100" and offset -25. In
    // the third, the end of 2 is held to 1, giving 50. An inset of 5 appears as a radius of
    // calc(50% - 5px).
    const Case cases[] = {
        {"a quarter of a circle, from three o'clock", Circle().inset(5).trim(0, 0.25).stroke(red, {10, LineCap::round}),
         R"svg(<circle cx="50%" cy="50%" style="r:calc(50% - 5px)" fill="none" stroke="rgba(255,0,0,1)" )svg"
         R"x(stroke-width="10" stroke-linecap="round" pathLength="100" stroke-dasharray="25 100" stroke-dashoffset="0"/>)x"},
        {"the second quarter of a rounded rectangle", RoundedRectangle(12).trim(0.25, 0.5).stroke(red, {2}),
         R"svg(<rect x="0" y="0" style="width:calc(100% - 0px);height:calc(100% - 0px)" rx="12" fill="none" )svg"
         R"x(stroke="rgba(255,0,0,1)" stroke-width="2" stroke-linecap="butt" pathLength="100" )x"
         R"x(stroke-dasharray="25 100" stroke-dashoffset="-25"/>)x"},
        {"the second half of a rectangle, held to its end", Rectangle().trim(0.5, 2).stroke(red, {1, LineCap::square}),
         R"svg(<rect x="0" y="0" style="width:calc(100% - 0px);height:calc(100% - 0px)" fill="none" )svg"
         R"x(stroke="rgba(255,0,0,1)" stroke-width="1" stroke-linecap="square" pathLength="100" )x"
         R"x(stroke-dasharray="50 100" stroke-dashoffset="-50"/>)x"},
    };
    for (const auto& testCase : cases)
        EXPECT_NE(body(testCase.view).find(testCase.svg), std::string::npos) << testCase.name;
    // Nothing is left of an outline trimmed to nothing, not even a round cap's dot.
    EXPECT_EQ(body(Circle().trim(0.3, 0.3).stroke(red, {4, LineCap::round})).find("<circle"), std::string::npos);
}

TEST_F(DrawingTest, APathWritesItsSegmentsAndArcsAsSvgPathData) {
    struct Case {
        std::string name;
        std::function<void(Path&)> draw;
        std::string data;
    };
    // Angles are in degrees. With centre (50,50) and radius 40, 0° starts at (90,50) and 90° ends
    // at (50,90). The clockwise flag sets the sweep flag to 1. The opposite direction covers 270°,
    // so it is written as two arcs through (10,50). A path with no current point starts with a
    // move to the arc's start. A current point is joined to the arc's start by a line.
    const Case cases[] = {
        {"a line",
         [](Path& path) {
             path.move({0, 0});
             path.addLine({0, 50});
         },
         "M0 0L0 50"},
        {"a line from the origin",
         [](Path& path) {
             path.addLine({10, 10});
         },
         "M0 0L10 10"},
        {"a quarter arc clockwise",
         [](Path& path) {
             path.addArc({50, 50}, 40, 0, 90, true);
         },
         "M90 50A40 40 0 0 1 50 90"},
        {"three quarters the other way",
         [](Path& path) {
             path.addArc({50, 50}, 40, 0, 90, false);
         },
         "M90 50A40 40 0 0 0 10 50A40 40 0 0 0 50 90"},
        {"a whole circle in two halves",
         [](Path& path) {
             // A whole circle is written as two half arcs, because a single SVG arc whose start
             // and end are the same point draws nothing.
             path.addArc({50, 50}, 40, 0, 360, true);
         },
         "M90 50A40 40 0 0 1 10 50A40 40 0 0 1 90 50"},
        {"an arc joined to the pen by a line",
         [](Path& path) {
             path.move({0, 0});
             path.addArc({50, 50}, 10, 180, 270, true);
             path.closeSubpath();
         },
         "M0 0L40 50A10 10 0 0 1 50 40Z"},
    };
    for (const auto& testCase : cases) {
        Path path;
        testCase.draw(path);
        EXPECT_EQ(path.svgData(), testCase.data) << testCase.name;
    }
}

TEST_F(DrawingTest, ACanvasDrawsItsPathsAsSvgAtTheSizeItIsOffered) {
    // The callback gets the canvas's laid-out size: at 100 wide, x runs 0, 20, …, 100, giving six
    // vertical lines.
    const auto grid = Canvas([](CanvasContext& context, Size size) {
        Path lines;
        for (double x = 0; x <= size.width; x += 20) {
            lines.move({x, 0});
            lines.addLine({x, size.height});
        }
        context.stroke(lines, red, {0.75});
    });

    // Only the height is fixed, so the width comes from the 100-wide root and the viewBox is "0 0
    // 100 50".
    const std::string html = body(grid.frame(Frame::fixed(std::nullopt, 50)), {100, 400});
    EXPECT_NE(html.find(R"x(<svg style="overflow:visible;width:100px;height:50px;)x"), std::string::npos);
    EXPECT_NE(html.find(R"x( viewBox="0 0 100 50" aria-hidden="true"><path d="M0 0L0 50M20 0L20 50M40 0L40 50)x"
                        R"x(M60 0L60 50M80 0L80 50M100 0L100 50" fill="none" stroke="rgba(255,0,0,1)" )x"
                        R"x(stroke-width="0.75" stroke-linecap="butt"></path></svg>)x"),
              std::string::npos);
}

TEST_F(DrawingTest, AGeometryReaderIsBuiltFromTheRoomItIsOffered) {
    struct Case {
        std::string name;
        std::function<View(View)> place;
        std::string size;
    };
    // The root is 300×200. Padding of 32 on every side leaves 236×136. Insets of 10 and 20 take 30
    // from a 100 width. A background or overlay gets the size of the view it sits on: 100×50 plus
    // padding of 10 gives 120×70, and the outer padding of 5 does not shrink it.
    const Case cases[] = {
        {"at the root", [](View reader) { return reader; }, "300x200"},
        {"in a frame of fixed height", [](View reader) { return reader.frame(Frame::fixed(std::nullopt, 6)); },
         "300x6"},
        {"padded", [](View reader) { return reader.padding(32); }, "236x136"},
        {"padded inside a fixed frame",
         [](View reader) {
             return reader.padding(EdgeInsets{0, 10, 0, 20}).frame(Frame::fixed(100, 100));
         },
         "70x100"},
        {"in a frame of bounded width", [](View reader) { return reader.frame(Frame::flexible().withMaxWidth(120)); },
         "120x200"},
        {"in a stack in a fixed frame", [](View reader) { return VStack({reader}).frame(Frame::fixed(90, 40)); },
         "90x40"},
        {"behind a view of fixed height",
         [](View reader) { return View(Color::clear()).frame(Frame::fixed(std::nullopt, 60)).background(reader); },
         "300x60"},
        {"over a padded view of fixed size",
         [](View reader) {
             return View(Color::clear()).frame(Frame::fixed(100, 50)).padding(10).overlay(reader).padding(5);
         },
         "120x70"},
    };
    for (const auto& testCase : cases) {
        const auto host = ViewHost::create(testCase.place(GeometryReader([](Size size) {
            return Text(fmt::format("{}x{}", size.width, size.height));
        })),
                                           mainActor, clock);
        host->setRootSize({300, 200});
        EXPECT_NE(host->tree().findText(testCase.size), nullptr) << testCase.name;
    }
}

TEST_F(DrawingTest, NewKindsAndModifiersReachThePage) {
    // The two files are created in a temporary folder and removed at the end.
    const auto folder = std::filesystem::temp_directory_path() / "tidewell-drawing-images";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "icon.png") << "png";
    std::ofstream(folder / "tool.exe") << "exe";
    // The binding owns its value, so the checkbox case does not need outside state.
    auto isOn = Binding<bool>::owning(true);
    struct Case {
        std::string name;
        View view;
        std::string html;
    };
    // A gradient with no stated points runs top to bottom, written as 180deg; leading to trailing
    // is 90deg. The png file is inlined as a base64 data URL of its bytes, while the .exe gets an
    // empty src. Middle truncation splits the text into head and tail spans. A combined transition
    // lists both effects, each with the timing of the animation around it.
    const Case cases[] = {
        {"a gradient from leading to trailing",
         Rectangle().fill(LinearGradient{{Color::clear(), red}, UnitPoint::leading(), UnitPoint::trailing()}),
         "background:linear-gradient(90deg,rgba(0,0,0,0) 0%,rgba(255,0,0,1) 100%);"},
        {"a gradient from top to bottom", View(LinearGradient{{red, Color::clear()}}),
         "background:linear-gradient(180deg,rgba(255,0,0,1) 0%,rgba(0,0,0,0) 100%);"},
        {"an image file", Image::file(folder / "icon.png"),
         R"x(<img class="tw-image" alt="" src="data:image/png;base64,cG5n")x"},
        {"a file that is no image", Image::file(folder / "tool.exe"), R"x(<img class="tw-image" alt="" src="")x"},
        {"a checkbox", Toggle(Text("Social"), isOn).toggleStyle(ToggleStyle::checkbox),
         R"x(<label class="tw-toggle tw-checkbox")x"},
        {"middle truncation", Text("example.com/long").lineLimit(1).truncationMode(TruncationMode::middle),
         R"x(<span class="tw-head">example.</span><span class="tw-tail"><span>com/long</span></span>)x"},
        {"minimum scale factor", Text("25:00").minimumScaleFactor(0.75), R"x(data-minimum-scale="0.75")x"},
        {"no hit testing", Rectangle().fill(red).allowsHitTesting(false), "pointer-events:none;"},
        {"a round hit shape", Button("x", [] {}).contentShape(Circle()), "clip-path:circle(closest-side);"},
        {"an animation", Text("a").animation(Animation::easeOut(0.3), "20"),
         "--tw-animate:width 0.3s ease-out,height 0.3s ease-out,"},
        {"a transition timed by the animation around it",
         VStack({Text("a").transition(Transition::opacity().combined(Transition::move(Edge::bottom)))})
             .animation(Animation::easeInOut(0.18), "shown"),
         R"x(animation:tw-enter-fade 0.18s ease-in-out both,tw-enter-move-bottom 0.18s ease-in-out both;" )x"
         R"x(data-exit="tw-exit-fade 0.18s ease-in-out both,tw-exit-move-bottom 0.18s ease-in-out both")x"},
    };
    for (const auto& testCase : cases)
        EXPECT_NE(body(testCase.view).find(testCase.html), std::string::npos) << testCase.name;
    std::filesystem::remove_all(folder);
}

// The animation both repeats and carries a transition, so one render covers both kinds of output.
TEST_F(DrawingTest, ReducedMotionDrawsNoAnimationOrTransition) {
    const auto host = ViewHost::create(
        Text("a").transition(Transition::opacity()).animation(Animation::linear(1).repeatForever(true), "v"), mainActor,
        clock);
    host->setReduceMotion(true);
    const std::string html = HtmlPage::body(host->tree()).html;
    EXPECT_EQ(html.find("--tw-animate"), std::string::npos);
    EXPECT_EQ(html.find("animation:"), std::string::npos);
    // The descriptions stay for tests and views to read.
    EXPECT_TRUE(host->tree().modifier<AnimationModifier>()->animation.repeatsForever);
}

// A hint and a value paired with a label are both written as `aria-description`. A container that
// ignores its children gets `role="img"` with its own label.
TEST_F(DrawingTest, AccessibilityHintsDescribeAndIgnoredChildrenKeepTheElementsOwnLabel) {
    const std::string html = body(VStack({
        Button("Skip break", [] {}).accessibilityHint("Ends this break."),
        Text("57%").accessibilityLabel("Focus progress").accessibilityValue("57 percent"),
        VStack({Text("25:00"), Text("Focus")})
            .accessibilityElement(AccessibilityChildBehavior::ignore)
            .accessibilityLabel("Focus, 25:00"),
    }));
    EXPECT_NE(html.find(R"x(aria-description="Ends this break.")x"), std::string::npos);
    EXPECT_NE(html.find(R"x(aria-label="Focus progress" aria-description="57 percent")x"), std::string::npos);
    EXPECT_NE(html.find(R"x(aria-label="Focus, 25:00" role="img")x"), std::string::npos);
    EXPECT_EQ(html.find("aria-roledescription"), std::string::npos);
    // The labelled element is not hidden itself, so `aria-hidden` never comes right before a
    // label.
    EXPECT_EQ(html.find("aria-hidden=\"true\" aria-label"), std::string::npos);
}

}  // namespace
}  // namespace tidewell::platform::ui
