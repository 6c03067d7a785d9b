/*
 * Checks the view trees built by the status components: the pill, the feedback block, the empty
 * state and the action row. Each test renders a component with the fixture's tree helper and
 * inspects the root node's kind, its environment values and its modifier list. Indexed modifier
 * checks fix the order in which modifiers are applied, not just that they are present.
 * Table-driven cases walk all four TidewellPillTone values for the pill and for the feedback
 * block.
 */
#include "DesignTesting.h"
#include "design/TidewellActionRow.h"
#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellEmptyState.h"
#include "design/TidewellFeedbackView.h"
#include "design/TidewellPill.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using namespace platform::ui;

using StatusTest = DesignTest;

// Each tone picks a text colour and a capsule fill. Three tones derive the fill from the text
// colour at low opacity, for example active uses tidewellSuccess for the text and tidewellSuccess
// at 0.12 for the fill, while neutral fills with a separate colour.
TEST_F(StatusTest, PillTakesItsTonesTextAndCapsuleColours) {
    struct Case {
        TidewellPillTone tone;
        Color text;
        Color capsule;
    };
    const Case cases[] = {
        {TidewellPillTone::active, tidewellSuccess(), tidewellSuccess().opacity(0.12)},
        {TidewellPillTone::neutral, tidewellForeground(), tidewellMuted()},  // opaque
        {TidewellPillTone::warning, tidewellWarningText(), tidewellWarningText().opacity(0.14)},
        {TidewellPillTone::destructive, tidewellDestructive(), tidewellDestructive().opacity(0.12)},
    };
    for (const auto& testCase : cases) {
        // The pill renders as a Label node, so its title and system image are read straight off
        // the root.
        const Node& pill = tree(TidewellPill{"Active now", "checkmark.circle", testCase.tone});
        const auto* label = pill.as<kind::Label>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->title, "Active now");
        EXPECT_EQ(label->systemImage, "checkmark.circle");
        EXPECT_EQ(pill.environment.font, font(TidewellTextStyle::caption));
        EXPECT_EQ(pill.environment.lineLimit, 1);
        EXPECT_EQ(pill.environment.foregroundColor, testCase.text);
        // modifiersOf returns the matching modifiers in application order, so index 0 is the
        // padding applied first.
        const auto paddings = pill.modifiersOf<Padding>();
        ASSERT_EQ(paddings.size(), 2u);
        EXPECT_EQ(paddings[0]->insets, EdgeInsets::horizontal(8));  // horizontal first, then vertical
        EXPECT_EQ(paddings[1]->insets, EdgeInsets::vertical(3));
        // layerPaint reads the shape paint of the background layer. The shape is a capsule for
        // every tone, and only the fill changes with the tone.
        EXPECT_EQ(layerPaint<Background>(pill).shape, Capsule());
        EXPECT_EQ(layerPaint<Background>(pill).fill, testCase.capsule);
    }
}

// One colour per tone drives three places: the badge fill at 0.12 opacity, the symbol at full
// strength, and the block's border at 0.18 opacity.
TEST_F(StatusTest, FeedbackBlockColoursBadgeSymbolAndBorderByTone) {
    struct Case {
        TidewellPillTone tone;
        Color color;
    };
    const Case cases[] = {
        {TidewellPillTone::active, tidewellSuccess()},
        {TidewellPillTone::neutral, tidewellMutedForeground()},  // not the neutral pill's foreground
        {TidewellPillTone::warning, tidewellWarningText()},
        {TidewellPillTone::destructive, tidewellDestructive()},
    };
    for (const auto& testCase : cases) {
        const Node& block = tree(TidewellFeedbackView{"Saved", "Your routine is live.", testCase.tone, "checkmark"});
        // The block's children are the badge, the stack of text lines and a trailing spacer.
        // Inside the 30 by 30 badge, child 0 is the rounded-rectangle fill and child 1 is the
        // symbol drawn over it.
        const Node& badge = block.children.at(0);
        EXPECT_EQ(badge.modifier<Frame>()->width, 30);
        EXPECT_EQ(badge.modifier<Frame>()->height, 30);
        EXPECT_EQ(paint(badge.children.at(0)).shape, RoundedRectangle(6));
        EXPECT_EQ(paint(badge.children.at(0)).fill, testCase.color.opacity(0.12));
        const Node& symbol = badge.children.at(1);
        EXPECT_EQ(symbol.as<kind::Image>()->systemName, "checkmark");
        EXPECT_EQ(symbol.environment.foregroundColor, testCase.color);
        EXPECT_EQ(symbol.environment.font, tidewellSerif(TextStyle::subheadline, FontWeight::semibold));
        // The overlay stroke belongs to the whole block and outlines the card, not the badge.
        EXPECT_EQ(layerPaint<Overlay>(block).stroke, testCase.color.opacity(0.18));
        EXPECT_EQ(layerPaint<Overlay>(block).strokeStyle.lineWidth, 1);
    }
}

TEST_F(StatusTest, FeedbackBlockLaysOutItsLinesAndFrameInOrder) {
    const Node& block =
        tree(TidewellFeedbackView{"Could not save", "  Check your connection.", TidewellPillTone::warning, "wifi"});
    EXPECT_EQ(block.as<kind::HStack>()->alignment, VerticalAlignment::center);
    EXPECT_EQ(block.as<kind::HStack>()->spacing, 12);
    const Node& lines = block.children.at(1);
    EXPECT_EQ(lines.as<kind::VStack>()->alignment, HorizontalAlignment::leading);
    EXPECT_EQ(lines.as<kind::VStack>()->spacing, 4);
    const Node& title = lines.children.at(0);
    EXPECT_EQ(title.environment.font, tidewellSerif(TextStyle::subheadline, FontWeight::semibold));
    EXPECT_EQ(title.environment.foregroundColor, tidewellForeground());
    EXPECT_EQ(title.environment.lineLimit, 1);
    const Node& message = lines.children.at(1);
    EXPECT_EQ(message.as<kind::Text>()->text, "  Check your connection.");  // shown as given
    EXPECT_EQ(message.environment.font, tidewellSerif(TextStyle::caption, FontWeight::regular));
    EXPECT_EQ(message.environment.foregroundColor, tidewellMutedForeground());
    // A nullopt line limit means the message may wrap to any number of lines. The scale factor
    // lets it shrink to 82 percent of its size first.
    EXPECT_EQ(message.environment.lineLimit, std::nullopt) << "the words are never cut";
    EXPECT_EQ(message.environment.minimumScaleFactor, 0.82);
    EXPECT_EQ(block.children.at(2).as<kind::Spacer>()->minLength, 0);

    // Paddings, frame, material over the card's colour, clip, border, shadow: in this order from the content
    // outwards.
    const auto& modifiers = block.modifiers;
    // Exactly eight modifiers are expected, and each is checked by index, so inserting or
    // reordering one fails here. Index 4 is a plain background with no material: the card colour,
    // applied outside the material.
    ASSERT_EQ(modifiers.size(), 8u);
    EXPECT_EQ(std::get<Padding>(modifiers[0]).insets, EdgeInsets::horizontal(14));
    EXPECT_EQ(std::get<Padding>(modifiers[1]).insets, EdgeInsets::vertical(12));
    EXPECT_EQ(std::get<Frame>(modifiers[2]).maxWidth, 420);
    EXPECT_EQ(std::get<Frame>(modifiers[2]).alignment, Alignment::leading());
    EXPECT_EQ(std::get<Background>(modifiers[3]).material, Material::regular);
    EXPECT_FALSE(std::get<Background>(modifiers[4]).material);
    EXPECT_EQ(std::get<ClipShape>(modifiers[5]).shape, RoundedRectangle(12));
    EXPECT_TRUE(std::holds_alternative<Overlay>(modifiers[6]));
    EXPECT_TRUE(std::holds_alternative<Shadow>(modifiers[7]));
    // shadows collects every shadow on the block, and exactly one spec is expected, tinted with
    // the foreground colour at 0.12.
    EXPECT_EQ(shadows(block), (std::vector<ShadowSpec>{{tidewellForeground().opacity(0.12), 18, 0, 10}}));
}

// A message that is absent, empty or made only of spaces, newlines, tabs and carriage returns
// leaves the lines stack holding just the title. Blankness is therefore judged on the whole
// string, whatever whitespace it contains.
TEST_F(StatusTest, FeedbackBlockShowsNoDetailLineForAnAbsentOrBlankMessage) {
    for (const std::optional<std::string>& message :
         {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{" \n\t  \r\n"}}) {
        const Node& block = tree(TidewellFeedbackView{"Signed out", message, TidewellPillTone::neutral, "person"});
        // value_or prints "(absent)" in the failure output for the nullopt case.
        EXPECT_EQ(block.children.at(1).children.size(), 1u) << "message: \"" << message.value_or("(absent)") << "\"";
    }
}

// The empty state is a leading-aligned stack of a card title over a caption that may wrap to any
// number of lines.
TEST_F(StatusTest, EmptyStateIsATitleOverAMessageOnAMutedPanel) {
    const Node& empty = tree(TidewellEmptyState{"No routines yet", "Create one on the website."});
    EXPECT_EQ(empty.as<kind::VStack>()->alignment, HorizontalAlignment::leading);
    EXPECT_EQ(empty.as<kind::VStack>()->spacing, 4);
    EXPECT_EQ(empty.children.at(0).environment.font, font(TidewellTextStyle::cardTitle));
    EXPECT_EQ(empty.children.at(0).environment.foregroundColor, tidewellForeground());
    EXPECT_EQ(empty.children.at(1).environment.font, font(TidewellTextStyle::caption));
    EXPECT_EQ(empty.children.at(1).environment.foregroundColor, tidewellMutedForeground());
    EXPECT_EQ(empty.children.at(1).environment.lineLimit, std::nullopt);
    // The infinite-width frame comes first, so the padding and the muted rounded background are
    // laid over the full width offered.
    ASSERT_EQ(empty.modifiers.size(), 3u);
    EXPECT_EQ(std::get<Frame>(empty.modifiers[0]).maxWidth, infinity);
    EXPECT_EQ(std::get<Padding>(empty.modifiers[1]).insets, EdgeInsets::all(14));
    EXPECT_EQ(layerPaint<Background>(empty).shape, RoundedRectangle(12));
    EXPECT_EQ(layerPaint<Background>(empty).fill, tidewellMuted());
}

// The row lays out the leading content, a spacer of at least 12 points and the trailing content,
// on a rounded popover background with a one-point border.
TEST_F(StatusTest, ActionRowKeepsItsSpacerWhenTrailingIsEmpty) {
    const Node& row = tree(TidewellActionRow{Text("Deep Work apps"), Button("Choose", [] {})});
    EXPECT_EQ(row.as<kind::HStack>()->alignment, VerticalAlignment::center);
    EXPECT_EQ(row.as<kind::HStack>()->spacing, 12);
    ASSERT_EQ(row.children.size(), 3u);
    EXPECT_EQ(row.children[1].as<kind::Spacer>()->minLength, 12);
    EXPECT_TRUE(row.children[2].is<kind::Button>());
    EXPECT_EQ(row.modifier<Padding>()->insets, EdgeInsets::all(12));
    EXPECT_EQ(layerPaint<Background>(row).fill, tidewellPopover());
    EXPECT_EQ(layerPaint<Background>(row).shape, RoundedRectangle(12));
    EXPECT_EQ(layerPaint<Overlay>(row).stroke, tidewellBorder());
    EXPECT_EQ(layerPaint<Overlay>(row).strokeStyle.lineWidth, 1);

    // An empty View as trailing content drops out of the children, but the spacer stays, so the
    // leading content still sits at the row's start.
    const Node& bare = tree(TidewellActionRow{Text("Nothing to do"), View()});
    ASSERT_EQ(bare.children.size(), 2u);
    EXPECT_EQ(bare.children[1].as<kind::Spacer>()->minLength, 12);
}

}  // namespace
}  // namespace tidewell
