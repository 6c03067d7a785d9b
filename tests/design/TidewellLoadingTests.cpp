/*
 * Checks Tidewell's loading visuals: the sweeping bar, the breathing glyph, the status card and
 * the focus card built from them, and the overlay modifier that covers and disables a screen. The
 * tests use DesignTest helpers to build trees at a given root size and read paints and shadows.
 * Switched lets a test flip a flag and then call setRootSize to make the host rebuild, which is
 * how they check that a bar keeps its first width while shown and starts over when shown again.
 * OverlayTest drives presentation the same way.
 */
#include "DesignTesting.h"
#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellFocusLoadingCard.h"
#include "design/TidewellLoadingBar.h"
#include "design/TidewellLoadingGlyph.h"
#include "design/TidewellLoadingOverlay.h"
#include "design/TidewellLoadingStatusCard.h"
#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tidewell {
namespace {

using namespace platform::ui;

using LoadingTest = DesignTest;

// A view that reads a flag owned by the test each time it is built; a new
// root size makes the host build it again.
struct Switched {
    // The flag belongs to the test and must outlive the host that builds this view.
    const bool* flag;
    std::function<View(bool)> make;

    // Reads the flag on every build, so a rebuild picks up a change made between builds.
    View body() const { return make(*flag); }
};

// The moving highlight of the first loading bar in the tree: the bar's second capsule.
const Node& highlight(const Node& root) {
    // The track is the first ZStack whose parent is a GeometryReader. Its second child is the
    // highlight, and at throws if that child is missing.
    const Node* track = root.find([](const Node& node) {
        return node.is<kind::ZStack>() && node.parent && node.parent->is<kind::GeometryReader>();
    });
    return track->children.at(1);
}

// The highlight is 34% of the track width with a minimum of 44, and it sweeps to 1.1 times the
// width. At 100, 34 is raised to 44 and the sweep ends at 110. At 300, the highlight is 102 and
// the sweep ends at 330.
TEST_F(LoadingTest, BarHighlightIsAThirdOfTheTrackAtLeast44WideAndSweepsPastBothEnds) {
    struct Case {
        double width;
        double highlightWidth;
        double sweptTo;
    };
    for (const auto& [width, highlightWidth, sweptTo] : {Case{100, 44, 110}, Case{300, 102, 330}}) {
        const Node& bar = tree(TidewellLoadingBar{}, {width, 400});
        EXPECT_EQ(bar.modifier<Frame>()->height, 6);
        EXPECT_EQ(bar.modifier<Frame>()->width, std::nullopt);
        // The GeometryReader takes the root's width and the bar's fixed height of 6.
        EXPECT_EQ(bar.as<kind::GeometryReader>()->size, (Size{width, 6}));
        const Node& track = bar.children.at(0);
        EXPECT_EQ(track.as<kind::ZStack>()->alignment, Alignment::leading());
        EXPECT_EQ(paint(track.children.at(0)).shape, Capsule());
        EXPECT_EQ(paint(track.children.at(0)).fill, tidewellMuted());

        const Node& moving = highlight(bar);
        EXPECT_EQ(paint(moving).fill, tidewellPrimaryText());
        EXPECT_DOUBLE_EQ(*moving.modifier<Frame>()->width, highlightWidth) << width;
        EXPECT_EQ(moving.modifier<Frame>()->height, 6);
        EXPECT_DOUBLE_EQ(moving.modifier<Offset>()->x, sweptTo) << width;
        const Animation& sweep = moving.modifier<AnimationModifier>()->animation;
        EXPECT_EQ(sweep, Animation::easeInOut(1.35).repeatForever(false));
        // No node in the bar clips, so the highlight can travel beyond both ends of the track.
        EXPECT_TRUE(bar.findAll([](const Node& node) { return node.modifier<ClipShape>() != nullptr; }).empty());
    }
}

// Resizing to 300 leaves the sweep end at 110, measured at the first width of 100, while the
// highlight's frame width follows the new width to 102. Hiding and then showing the bar again
// starts a new sweep measured at 300, which ends at 330.
TEST_F(LoadingTest, BarReadsItsWidthOnceAndStartsAfreshOnEachAppearance) {
    bool shown = true;
    const auto bar =
        host(Switched{&shown, [](bool isShown) { return isShown ? View(TidewellLoadingBar{}) : View(); }}, {100, 400});
    EXPECT_DOUBLE_EQ(highlight(bar->tree()).modifier<Offset>()->x, 110);

    bar->setRootSize({300, 400});  // the sweep keeps the width it started with; the highlight follows the bar
    EXPECT_DOUBLE_EQ(highlight(bar->tree()).modifier<Offset>()->x, 110);
    EXPECT_DOUBLE_EQ(*highlight(bar->tree()).modifier<Frame>()->width, 102);

    shown = false;
    // Reapplying a size rebuilds the view, so with the flag false the root becomes Empty.
    bar->setRootSize({300, 400});
    EXPECT_TRUE(bar->tree().is<kind::Empty>());
    shown = true;
    bar->setRootSize({300, 400});
    EXPECT_DOUBLE_EQ(highlight(bar->tree()).modifier<Offset>()->x, 330);
}

// The glyph has three layers from back to front: a 34-point halo at 10% primary-text opacity, a
// 9-point dot, and a 34-point ring stroked at 24% opacity.
TEST_F(LoadingTest, GlyphBreathesItsHaloBetweenTwoLooksForever) {
    const Node& glyph = tree(TidewellLoadingGlyph{});
    ASSERT_EQ(glyph.children.size(), 3u);
    const Node& halo = glyph.children[0];
    EXPECT_EQ(paint(halo).fill, tidewellPrimaryText().opacity(0.1));
    EXPECT_EQ(halo.modifier<Frame>()->width, 34);
    // Shown, it has started breathing: the grown look, animated back and forth.
    EXPECT_EQ(halo.modifier<Scale>()->x, 1.08);
    EXPECT_EQ(halo.modifier<Opacity>()->value, 1.0);
    EXPECT_EQ(halo.modifier<AnimationModifier>()->animation, Animation::easeInOut(1.2).repeatForever(true));
    const Node& dot = glyph.children[1];
    EXPECT_EQ(paint(dot).fill, tidewellPrimaryText());
    EXPECT_EQ(dot.modifier<Frame>()->width, 9);
    const Node& ring = glyph.children[2];
    EXPECT_EQ(paint(ring).stroke, tidewellPrimaryText().opacity(0.24));
    EXPECT_EQ(paint(ring).strokeStyle.lineWidth, 1);
    EXPECT_EQ(ring.modifier<Frame>()->height, 34);
}

// The card is a VStack with spacing 12 holding a heading row, the bar, and a row of chips. Title
// and message are styled, line-limited to 1 and 2 lines, and pushed left by a zero-minimum Spacer.
TEST_F(LoadingTest, StatusCardDrawsGlyphRowBarAndChipsOnItsMaterialCard) {
    const Node& card =
        tree(TidewellLoadingStatusCard{"Loading your account", "Fetching sessions", {"Timer", "Apps"}}, {320, 400});
    EXPECT_EQ(card.as<kind::VStack>()->spacing, 12);
    ASSERT_EQ(card.children.size(), 3u);
    const Node& heading = card.children[0];
    EXPECT_EQ(heading.as<kind::HStack>()->spacing, 12);
    const Node& title = *heading.findText("Loading your account");
    EXPECT_EQ(title.environment.font, tidewellSerif(TextStyle::subheadline, FontWeight::semibold));
    EXPECT_EQ(title.environment.foregroundColor, tidewellForeground());
    EXPECT_EQ(title.environment.lineLimit, 1);
    const Node& message = *heading.findText("Fetching sessions");
    EXPECT_EQ(message.environment.font, tidewellSerif(TextStyle::caption, FontWeight::regular));
    EXPECT_EQ(message.environment.foregroundColor, tidewellMutedForeground());
    EXPECT_EQ(message.environment.lineLimit, 2);
    EXPECT_EQ(heading.children.at(2).as<kind::Spacer>()->minLength, 0);
    EXPECT_TRUE(card.children[1].is<kind::GeometryReader>());

    const Node& chips = card.children[2];
    EXPECT_EQ(chips.as<kind::HStack>()->spacing, 8);
    ASSERT_EQ(chips.children.size(), 2u);
    const Node& chip = chips.children[0];
    EXPECT_EQ(chip.as<kind::Text>()->text, "Timer");
    EXPECT_EQ(chip.environment.font, font(TidewellTextStyle::meta));
    EXPECT_EQ(chip.environment.foregroundColor, tidewellSecondaryForeground());
    EXPECT_EQ(chip.environment.lineLimit, 1);
    // Order matters here: horizontal 9 comes first, then vertical 5.
    const auto paddings = chip.modifiersOf<Padding>();
    EXPECT_EQ(paddings.at(0)->insets, EdgeInsets::horizontal(9));
    EXPECT_EQ(paddings.at(1)->insets, EdgeInsets::vertical(5));
    EXPECT_EQ(layerPaint<Background>(chip).fill, tidewellSecondary());

    // The card's modifiers are checked by position: padding 16, regular material background, clip
    // to a 12-point rounded rectangle, overlay stroke, then the shadow.
    const auto& modifiers = card.modifiers;
    ASSERT_EQ(modifiers.size(), 5u);
    EXPECT_EQ(std::get<Padding>(modifiers[0]).insets, EdgeInsets::all(16));
    EXPECT_EQ(std::get<Background>(modifiers[1]).material, Material::regular);
    EXPECT_EQ(std::get<ClipShape>(modifiers[2]).shape, RoundedRectangle(12));
    EXPECT_EQ(layerPaint<Overlay>(card).stroke, tidewellPrimaryText().opacity(0.14));
    EXPECT_TRUE(std::holds_alternative<Shadow>(modifiers[4]));
    EXPECT_EQ(shadows(card), (std::vector<ShadowSpec>{{tidewellForeground().opacity(0.1), 16, 0, 8}}));
}

// With no chips, the card keeps its three rows and the chip row is empty. Repeated titles each
// draw, so "Apps", "Apps", "Timer" gives three chips.
TEST_F(LoadingTest, StatusCardWithoutChipsStillDrawsGlyphAndBarAndRepeatedChipsAllDraw) {
    const Node& empty = tree(TidewellLoadingStatusCard{"Loading", "", {}}, {320, 400});
    EXPECT_NE(empty.find<kind::GeometryReader>(), nullptr);
    // The path is card, then heading row, then glyph, which has three circles.
    EXPECT_EQ(empty.children.at(0).children.at(0).children.size(), 3u);  // the glyph's circles
    ASSERT_EQ(empty.children.size(), 3u);
    EXPECT_TRUE(empty.children[2].children.empty());

    const Node& repeated = tree(TidewellLoadingStatusCard{"Loading", "", {"Apps", "Apps", "Timer"}}, {320, 400});
    const Node& chips = repeated.children.at(2);
    ASSERT_EQ(chips.children.size(), 3u);
    EXPECT_EQ(chips.children[1].as<kind::Text>()->text, "Apps");
}

// The focus card supplies its own chips and is read by assistive technology as one element
// labelled with the title and valued with the message. Its outermost Frame stretches to infinite
// width, aligned leading.
TEST_F(LoadingTest, FocusLoadingCardIsOneElementWithItsOwnChips) {
    const Node& card = tree(TidewellFocusLoadingCard{"Loading focus", "One moment"}, {320, 400});
    std::vector<std::string> chips;
    for (const auto& chip : card.children.at(2).children) chips.push_back(chip.as<kind::Text>()->text);
    EXPECT_EQ(chips, (std::vector<std::string>{"Timer", "Routines", "Apps"}));
    EXPECT_EQ(card.modifier<AccessibilityElement>()->children, AccessibilityChildBehavior::combine);
    EXPECT_EQ(card.modifier<AccessibilityLabel>()->text, "Loading focus");
    EXPECT_EQ(card.modifier<AccessibilityValue>()->text, "One moment");
    const auto frames = card.modifiersOf<Frame>();
    EXPECT_EQ(frames.back()->maxWidth, infinity);
    EXPECT_EQ(frames.back()->alignment, Alignment::leading());
}

// Hosts a screen with two buttons under tidewellLoadingOverlay, which is driven by presented.
// saves and cancels count the actions that actually run.
class OverlayTest : public DesignTest {
protected:
    std::shared_ptr<ViewHost> screen() {
        return host(
            Switched{&presented,
                     [this](bool isPresented) {
                         return VStack({Button("Save routine", [this] { ++saves; }).modifier(tidewellPrimaryButton()),
                                        Button("Cancel", [this] { ++cancels; })})
                             .modifier(tidewellLoadingOverlay(isPresented, "Saving", "Sending your routine"));
                     }},
            rootSize);
    }
    // Reapplies the same rootSize so the host rebuilds and Switched reads the new flag.
    void setPresented(const std::shared_ptr<ViewHost>& shown, bool isPresented) {
        presented = isPresented;
        shown->setRootSize(rootSize);
    }
    static const Node& button(const std::shared_ptr<ViewHost>& shown, std::string_view title) {
        return *shown->tree().findText(title)->enclosing<kind::Button>();
    }

    bool presented = true;
    Size rootSize{400, 300};
    int saves = 0;
    int cancels = 0;
};

// The root carries two modifiers, an Overlay and then a 0.18-second easeInOut animation. The
// covered content gets Disabled and AccessibilityHidden, but the root itself is not hidden.
TEST_F(OverlayTest, PresentedOverlayDisablesTheScreenAndCoversItWithTheStatusCard) {
    const auto shown = screen();
    const Node& root = shown->tree();
    ASSERT_EQ(root.modifiers.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Overlay>(root.modifiers[0]));
    EXPECT_EQ(std::get<AnimationModifier>(root.modifiers[1]).animation, Animation::easeInOut(0.18));
    // The covered screen alone is disabled and hidden from assistive technology; the card over it is not.
    const Node& covered = root.children.at(0);
    EXPECT_TRUE(covered.modifier<Disabled>()->isDisabled);
    EXPECT_TRUE(covered.modifier<AccessibilityHidden>()->hidden);
    EXPECT_EQ(root.modifier<AccessibilityHidden>(), nullptr);

    const Node& cover = *root.attached<Overlay>();
    // The cover's layers are a rounded fill at 86% background opacity, a border stroke, and the
    // status card capped at 300 wide.
    EXPECT_EQ(paint(cover.children.at(0)).fill, tidewellBackground().opacity(0.86));
    EXPECT_EQ(paint(cover.children.at(0)).shape, RoundedRectangle(12));
    EXPECT_EQ(paint(cover.children.at(1)).stroke, tidewellBorder());
    const Node& card = cover.children.at(2);
    EXPECT_EQ(card.modifiersOf<Frame>().back()->maxWidth, 300);
    EXPECT_EQ(card.modifiersOf<Frame>().back()->alignment, Alignment::leading());
    // The overlay's card shows its own chips: Sessions, Blocklists and Apps.
    for (const auto* chip : {"Sessions", "Blocklists", "Apps"}) EXPECT_NE(card.findText(chip), nullptr) << chip;
    EXPECT_TRUE(cover.modifier<TransitionModifier>()->transition.fades);
    EXPECT_EQ(cover.modifier<AccessibilityElement>()->children, AccessibilityChildBehavior::combine);
    EXPECT_EQ(cover.modifier<AccessibilityLabel>()->text, "Saving");
    EXPECT_EQ(cover.modifier<AccessibilityValue>()->text, "Sending your routine");

    // The covered buttons refuse presses, and the primary one draws its disabled look.
    EXPECT_FALSE(shown->press(button(shown, "Save routine")));
    EXPECT_FALSE(shown->press(button(shown, "Cancel")));
    const Node& primary = button(shown, "Save routine").children.front();
    EXPECT_EQ(layerPaint<Background>(primary).fill, tidewellMuted());
    EXPECT_EQ(primary.environment.foregroundColor, tidewellMutedForeground());
    EXPECT_EQ(saves + cancels, 0);
}

TEST_F(OverlayTest, DismissalLeavesNothingOverAnEnabledScreen) {
    const auto shown = screen();
    // Builds the presented tree first, so dismissal changes a screen that was already shown.
    shown->tree();
    setPresented(shown, false);
    const Node& root = shown->tree();
    EXPECT_FALSE(root.children.at(0).modifier<Disabled>()->isDisabled);
    EXPECT_FALSE(root.children.at(0).modifier<AccessibilityHidden>()->hidden);
    // The Overlay modifier stays on the root but now holds an Empty node, and the animation
    // modifier stays too.
    EXPECT_TRUE(root.attached<Overlay>()->is<kind::Empty>());
    EXPECT_EQ(root.findText("Saving"), nullptr);
    EXPECT_EQ(std::get<AnimationModifier>(root.modifiers[1]).animation, Animation::easeInOut(0.18));

    // After dismissal both buttons run their actions, so the counters sum to 2, and the primary
    // button draws its enabled colours again.
    EXPECT_TRUE(shown->press(button(shown, "Save routine")));
    EXPECT_TRUE(shown->press(button(shown, "Cancel")));
    const Node& primary = button(shown, "Save routine").children.front();
    EXPECT_EQ(layerPaint<Background>(primary).fill, tidewellPrimary());
    EXPECT_EQ(primary.environment.foregroundColor, tidewellPrimaryForeground());
    EXPECT_EQ(saves + cancels, 2);
}

// At a 400-wide root, the card is capped at 300 and its bar is 268 wide, so the sweep ends at
// 294.8. After dismissing and presenting again at 200 wide, the bar is 168 wide and the sweep ends
// at 184.8.
TEST_F(OverlayTest, EachPresentationStartsANewStatusCard) {
    const auto shown = screen();
    // The card is at most 300 wide, its bar 16 in from each side.
    EXPECT_DOUBLE_EQ(highlight(shown->tree()).modifier<Offset>()->x, 268 * 1.1);
    setPresented(shown, false);
    // Builds the dismissed tree so the old card leaves the tree before the size changes.
    shown->tree();
    rootSize = {200, 300};
    setPresented(shown, true);
    // A kept bar would still sweep to its first width's end.
    EXPECT_DOUBLE_EQ(highlight(shown->tree()).modifier<Offset>()->x, 168 * 1.1);
}

}  // namespace
}  // namespace tidewell
