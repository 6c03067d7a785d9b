/*
 * Checks the Tidewell design modifiers by hosting small view trees and reading back the nodes they
 * produce. It covers the text style's font and tracking, the disabled and pressed looks of each
 * button style, the icon button's frame and hit shape, and the font families written into the HTML
 * rendering. Each test builds a ViewHost through the fixture, which shares one MainActor and one
 * ManualClock across every host in that test. Lookups go from a title's Text node up to its
 * enclosing Button, so each title must be unique within a tree.
 */
#include "design/TidewellDesign.h"
#include "platform/async/MainActor.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonStyle.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace tidewell {
namespace {

using namespace platform::ui;
using platform::Clock;
using platform::MainActor;
using platform::ManualClock;

// Fixture whose helpers find a button's parts by title: the Button node itself, the body its style
// drew, and that body's background paint.
class TidewellDesignTest : public ::testing::Test {
protected:
    // Every host gets the fixture's mainActor and clock, so both must outlive any host a test
    // keeps.
    std::shared_ptr<ViewHost> host(View root) { return ViewHost::create(std::move(root), mainActor, clock); }

    // The body the button style drew: the button's only child.
    static const Node& body(const std::shared_ptr<ViewHost>& shown, std::string_view title) {
        // Walks from the title's Text node up to the nearest Button, then takes that Button's
        // first child.
        return shown->tree().findText(title)->enclosing<kind::Button>()->children.front();
    }
    static const Node& button(const std::shared_ptr<ViewHost>& shown, std::string_view title) {
        return *shown->tree().findText(title)->enclosing<kind::Button>();
    }
    // Reads the ShapeView attached as the body's Background; for the primary style this is the
    // rounded fill.
    static const ShapePaint& fill(const Node& body) {
        return body.attached<Background>()->as<kind::ShapeView>()->paint;
    }

    MainActor mainActor;
    // The manual clock starts at a default-constructed time point.
    ManualClock clock{Clock::TimePoint{}};
};

// The caption style sits inside the outer 30-point font, so it overrides that font for "styled".
// "own" sets a 9-point font on the Text itself, which is nearer still, so 9 wins. Tracking is
// checked as 0 because the style sets it.
TEST_F(TidewellDesignTest, TextStyleSetsItsFontWithNoTrackingUnlessATextSetsItsOwn) {
    const auto shown = host(VStack({Text("styled"), Text("own").font(Font::system(9))})
                                .modifier(tidewellText(TidewellTextStyle::caption))
                                .font(Font::system(30)));  // further out, so the style wins
    const Node& styled = *shown->tree().findText("styled");
    EXPECT_EQ(styled.environment.font, font(TidewellTextStyle::caption));
    EXPECT_EQ(styled.environment.tracking, 0);
    EXPECT_EQ(shown->tree().findText("own")->environment.font, Font::system(9));
}

// Both buttons are held down before either is released. This shows that pressing changes the
// enabled body's opacity from 1.0 to 0.82, while the disabled body keeps 1.0 and its muted fill
// and foreground.
TEST_F(TidewellDesignTest, PrimaryButtonDimsWhilePressedOnlyWhenEnabled) {
    const auto shown = host(VStack({Button("Start focus", [] {}), Button("Locked", [] {}).disabled(true)})
                                .modifier(tidewellPrimaryButton()));

    const Node& enabled = body(shown, "Start focus");
    EXPECT_EQ(fill(enabled).fill, tidewellPrimary());
    EXPECT_EQ(fill(enabled).shape, RoundedRectangle(6));
    EXPECT_EQ(enabled.environment.foregroundColor, tidewellPrimaryForeground());
    EXPECT_EQ(enabled.environment.font, font(TidewellTextStyle::button));
    EXPECT_EQ(enabled.modifier<Padding>()->insets, EdgeInsets::horizontal(14));
    EXPECT_EQ(enabled.modifier<Frame>()->minHeight, 36);
    EXPECT_EQ(enabled.modifier<ContentShape>()->shape, RoundedRectangle(6));
    EXPECT_EQ(enabled.modifier<Opacity>()->value, 1.0);

    shown->pressDown(button(shown, "Start focus"));
    shown->pressDown(button(shown, "Locked"));
    EXPECT_EQ(body(shown, "Start focus").modifier<Opacity>()->value, 0.82);
    const Node& disabled = body(shown, "Locked");
    EXPECT_EQ(disabled.modifier<Opacity>()->value, 1.0);
    EXPECT_EQ(fill(disabled).fill, tidewellMuted());
    EXPECT_EQ(disabled.environment.foregroundColor, tidewellMutedForeground());

    // release reports whether the press completed. It is true only for the enabled button, and
    // after release that button's body opacity returns to 1.0.
    EXPECT_TRUE(shown->release(button(shown, "Start focus")));
    EXPECT_FALSE(shown->release(button(shown, "Locked")));
    EXPECT_EQ(body(shown, "Start focus").modifier<Opacity>()->value, 1.0);
}

// Table-driven check of each button look, enabled and then disabled. It compares the body's
// background fill, its foreground colour and its opacity.
TEST_F(TidewellDesignTest, EveryButtonLookShowsWhenItIsDisabled) {
    struct Look {
        std::string name;
        std::function<View(bool disabled)> button;
        // What the drawn body shows enabled, then disabled.
        std::pair<std::optional<Color>, std::optional<Color>> fill;
        std::pair<Color, Color> foreground;
        std::pair<double, double> opacity;
    };
    // The look is applied outside the disabled modifier, so the style reads the disabled state
    // from its content instead of setting it.
    const auto titled = [](ViewModifier look) {
        return [look](bool disabled) { return View(Button("Sign out", [] {})).disabled(disabled).modifier(look); };
    };
    const Look looks[] = {
        {"primary",
         titled(tidewellPrimaryButton()),
         {tidewellPrimary(), tidewellMuted()},
         {tidewellPrimaryForeground(), tidewellMutedForeground()},
         {1.0, 1.0}},
        // A button at work refuses presses but is read: it keeps the primary look.
        {"busy primary",
         titled(tidewellBusyPrimaryButton()),
         {tidewellPrimary(), tidewellPrimary()},
         {tidewellPrimaryForeground(), tidewellPrimaryForeground()},
         {1.0, 1.0}},
        // Its label is cut out in the window's background, which stays readable on the lighter dark-appearance fill.
        {"destructive",
         titled(tidewellDestructiveButton()),
         {tidewellDestructive(), tidewellMuted()},
         {tidewellBackground(), tidewellMutedForeground()},
         {1.0, 1.0}},
        // Its colours stay; the whole button is dimmed instead.
        {"secondary",
         titled(tidewellSecondaryButton()),
         {tidewellBackground(), tidewellBackground()},
         {tidewellForeground(), tidewellForeground()},
         {1.0, disabledControlOpacity}},
        {"icon",
         [](bool disabled) {
             return View(Button(Image::system("xmark"), [] {}))
                 .disabled(disabled)
                 .modifier(tidewellIconButton(tidewellMutedForeground()));
         },
         {std::nullopt, std::nullopt},
         {tidewellMutedForeground(), tidewellMutedForeground()},
         {1.0, disabledControlOpacity}},
    };
    // Each look is hosted twice, with disabled false and then true. A body with no Background
    // counts as a nullopt fill, and one with no Opacity modifier counts as 1.0. The case name and
    // flag are streamed so a failure names the row.
    for (const auto& look : looks) {
        for (const bool disabled : {false, true}) {
            const auto shown = host(look.button(disabled));
            const Node& drawn = shown->tree().find<kind::Button>()->children.front();
            const Node* background = drawn.attached<Background>();
            const std::optional<Color> fill =
                background ? std::optional(background->as<kind::ShapeView>()->paint.fill) : std::nullopt;
            const Opacity* opacity = drawn.modifier<Opacity>();
            EXPECT_EQ(fill, disabled ? look.fill.second : look.fill.first) << look.name << disabled;
            EXPECT_EQ(drawn.environment.foregroundColor, disabled ? look.foreground.second : look.foreground.first)
                << look.name << disabled;
            EXPECT_EQ(opacity ? opacity->value : 1.0, disabled ? look.opacity.second : look.opacity.first)
                << look.name << disabled;
        }
    }
}

// The secondary style is applied nearest the buttons, disabled wraps it, and the primary style
// wraps both. The buttons therefore draw the secondary look in its dimmed form, with background
// fill, a 1-point border stroke and disabledControlOpacity.
TEST_F(TidewellDesignTest, ASecondaryButtonDisabledByAnAncestorIsDimmedAndNeverDrawsPressed) {
    int presses = 0;
    const auto shown =
        host(VStack({Button("Sign out", [&] { ++presses; }), Button("Quit Tidewell", [&] { ++presses; })})
                 .modifier(tidewellSecondaryButton())
                 .disabled(true)
                 .modifier(tidewellPrimaryButton()));  // further out, so the secondary look wins

    for (const auto* title : {"Sign out", "Quit Tidewell"}) {
        const Node& drawn = body(shown, title);
        EXPECT_EQ(fill(drawn).fill, tidewellBackground());
        EXPECT_EQ(drawn.environment.foregroundColor, tidewellForeground());
        const auto& outline = drawn.attached<Overlay>()->as<kind::ShapeView>()->paint;
        EXPECT_EQ(outline.stroke, tidewellBorder());
        EXPECT_EQ(outline.strokeStyle.lineWidth, 1);
        EXPECT_EQ(drawn.modifier<Opacity>()->value, disabledControlOpacity);
    }
    // A disabled button cannot be held down, so it never draws pressed.
    EXPECT_FALSE(shown->pressDown(button(shown, "Sign out")));
    EXPECT_EQ(body(shown, "Sign out").modifier<Opacity>()->value, disabledControlOpacity);
    EXPECT_FALSE(shown->release(button(shown, "Sign out")));
    EXPECT_EQ(presses, 0);
}

// The icon button is a 32×32 frame with a Circle content shape and a clear Background. Pressing
// anywhere in the circle counts, and press runs the action at once.
TEST_F(TidewellDesignTest, IconButtonIsAPlainThirtyTwoPointDiscThatTakesClicksEverywhereInIt) {
    bool closed = false;
    const auto shown = host(
        Button(Image::system("xmark"), [&] { closed = true; }).modifier(tidewellIconButton(tidewellMutedForeground())));
    const Node& icon = *shown->tree().find<kind::Button>();

    EXPECT_TRUE(icon.children.front().is<kind::Image>());  // the plain style adds no bezel
    EXPECT_EQ(icon.environment.foregroundColor, tidewellMutedForeground());
    EXPECT_EQ(icon.modifier<Frame>()->width, 32);
    EXPECT_EQ(icon.modifier<Frame>()->height, 32);
    EXPECT_EQ(icon.modifier<ContentShape>()->shape, Circle());
    // A clear fill still paints a shape the whole disc can be hit through.
    EXPECT_EQ(icon.attached<Background>()->as<kind::ShapeView>()->paint.fill, Color::clear());
    EXPECT_TRUE(shown->press(icon));
    EXPECT_TRUE(closed);
}

// The HTML rendering writes each face quoted, followed by its generic family. For example, the
// timer style yields font-family:"RobotoMono-Bold",monospace with the quotes escaped as &quot;.
TEST_F(TidewellDesignTest, EachFaceFallsBackToTheGenericFamilyOfItsDesign) {
    const auto shown = host(VStack({Text("25:00").modifier(tidewellText(TidewellTextStyle::timer)),
                                    Text("Body").modifier(tidewellText(TidewellTextStyle::body)),
                                    Text("Title").modifier(tidewellText(TidewellTextStyle::appTitle))}));
    const std::string html = HtmlPage::body(shown->tree()).html;
    for (const auto* family : {"&quot;RobotoMono-Bold&quot;,monospace", "&quot;Merriweather-Regular&quot;,serif",
                               "&quot;Lato-Bold&quot;,sans-serif"})
        EXPECT_NE(html.find(std::string("font-family:") + family), std::string::npos) << family;
}

}  // namespace
}  // namespace tidewell
