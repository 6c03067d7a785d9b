#include "DesignTesting.h"
#include "design/TidewellCard.h"
#include "design/TidewellCardHeader.h"
#include "design/TidewellColors.h"
#include "design/TidewellDesign.h"
#include "design/TidewellSectionHeader.h"
#include "design/TidewellSemanticColorToken.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using namespace platform::ui;

using CardTest = DesignTest;

TEST_F(CardTest, CardPadsItsContentOnAShadowedRoundedFillUnderAHairlineBorder) {
    // Both ways onto a card draw the same.
    for (const View& card : {View(Text("Today").modifier(tidewellCard())), View(TidewellCard{Text("Today")})}) {
        const Node& content = *tree(card).findText("Today");
        ASSERT_EQ(content.modifiers.size(), 3u);
        EXPECT_EQ(content.modifier<Padding>()->insets, EdgeInsets::all(20));
        EXPECT_TRUE(std::holds_alternative<Padding>(content.modifiers[0]));
        EXPECT_TRUE(std::holds_alternative<Background>(content.modifiers[1]));
        EXPECT_TRUE(std::holds_alternative<Overlay>(content.modifiers[2]));
        EXPECT_TRUE(content.modifiersOf<Shadow>().empty());  // the content casts no shadow of its own

        const Node& fill = *content.attached<Background>();
        EXPECT_EQ(paint(fill).shape, RoundedRectangle(12));
        EXPECT_EQ(paint(fill).fill, tidewellCardColor());
        EXPECT_EQ(shadows(fill), (std::vector<ShadowSpec>{{tidewellPrimary().opacity(0.08), 10, 0, 4},
                                                          {Color::black().opacity(0.04), 2, 0, 1}}));

        const ShapePaint& border = layerPaint<Overlay>(content);
        EXPECT_EQ(border.shape, RoundedRectangle(12));
        EXPECT_EQ(border.stroke, tidewellBorder());
        EXPECT_EQ(border.strokeStyle.lineWidth, 1);
    }
}

TEST_F(CardTest, CardColoursFollowTheAppearanceButTheSecondShadowStaysBlack) {
    const Node& content = *tree(TidewellCard{Text("Today")}).findText("Today");
    const Node& fill = *content.attached<Background>();
    const auto cast = fill.modifiersOf<Shadow>();
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const bool dark = scheme == ColorScheme::dark;
        const auto& card = TidewellSemanticColorToken::of(TidewellColorRole::card);
        const auto& border = TidewellSemanticColorToken::of(TidewellColorRole::border);
        const auto& primary = TidewellSemanticColorToken::of(TidewellColorRole::primary);
        EXPECT_EQ(paint(fill).fill->resolve(scheme), rgba(dark ? card.darkRGB : card.lightRGB));
        EXPECT_EQ(layerPaint<Overlay>(content).stroke->resolve(scheme), rgba(dark ? border.darkRGB : border.lightRGB));
        EXPECT_EQ(cast[0]->color.resolve(scheme), rgba(dark ? primary.darkRGB : primary.lightRGB, 0.08));
        EXPECT_EQ(cast[1]->color.resolve(scheme), (Rgba{0, 0, 0, 0.04}));
    }
}

TEST_F(CardTest, CardHeaderDrawsBadgeTitlesSpacerAndActionsTopAligned) {
    const Node& header = tree(TidewellCardHeader{
        .title = "Routine break",
        .subtitle = "Pause every active routine for ten minutes.",
        .systemImage = "pause.circle",
        .actions = Button("Start", [] {}),
    });
    const auto* row = header.as<kind::HStack>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->alignment, VerticalAlignment::top);
    EXPECT_EQ(row->spacing, 12);
    EXPECT_EQ(header.modifier<Frame>()->maxWidth, infinity);
    EXPECT_EQ(header.modifier<Frame>()->alignment, Alignment::leading());
    ASSERT_EQ(header.children.size(), 4u);

    const Node& badge = header.children[0];
    EXPECT_EQ(badge.as<kind::Image>()->systemName, "pause.circle");
    EXPECT_EQ(badge.environment.font, tidewellSerif(TextStyle::subheadline, FontWeight::semibold));
    EXPECT_EQ(badge.environment.foregroundColor, tidewellPrimaryText());
    EXPECT_EQ(badge.modifier<Frame>()->width, 32);
    EXPECT_EQ(badge.modifier<Frame>()->height, 32);
    EXPECT_EQ(layerPaint<Background>(badge).shape, RoundedRectangle(6));
    EXPECT_EQ(layerPaint<Background>(badge).fill, tidewellAccent());

    const Node& titles = header.children[1];
    EXPECT_EQ(titles.as<kind::VStack>()->alignment, HorizontalAlignment::leading);
    EXPECT_EQ(titles.as<kind::VStack>()->spacing, 5);
    const Node& title = titles.children.at(0);
    EXPECT_EQ(title.environment.font, font(TidewellTextStyle::sectionTitle));
    EXPECT_EQ(title.environment.foregroundColor, tidewellForeground());
    EXPECT_EQ(title.environment.lineLimit, std::nullopt);  // long titles wrap
    const Node& subtitle = titles.children.at(1);
    EXPECT_EQ(subtitle.environment.font, font(TidewellTextStyle::caption));
    EXPECT_EQ(subtitle.environment.foregroundColor, tidewellMutedForeground());
    const auto* fixed = subtitle.modifier<FixedSize>();
    ASSERT_NE(fixed, nullptr);
    EXPECT_FALSE(fixed->horizontal);
    EXPECT_TRUE(fixed->vertical);

    EXPECT_EQ(header.children[2].as<kind::Spacer>()->minLength, 12);
    const Node& actions = header.children[3];
    EXPECT_TRUE(actions.is<kind::Button>());
    EXPECT_EQ(actions.modifier<Padding>()->insets, (EdgeInsets{2, 0, 0, 0}));
}

TEST_F(CardTest, HeadersLeaveNoNodeForWhatIsAbsentAndKeepTheSpacerForEmptyActions) {
    const Node& bare = tree(TidewellCardHeader{.title = "Routines", .subtitle = {}, .systemImage = {}, .actions = {}});
    ASSERT_EQ(bare.children.size(), 2u);
    EXPECT_TRUE(bare.children[0].is<kind::VStack>());
    EXPECT_EQ(bare.children[0].children.size(), 1u);
    EXPECT_EQ(bare.children[1].as<kind::Spacer>()->minLength, 12);

    const Node& badgeOnly =
        tree(TidewellCardHeader{.title = "Apps", .subtitle = {}, .systemImage = "app", .actions = Text("3")});
    ASSERT_EQ(badgeOnly.children.size(), 4u);
    EXPECT_EQ(badgeOnly.children[1].children.size(), 1u);

    const Node& section = tree(TidewellSectionHeader{.title = "Settings", .subtitle = {}});
    EXPECT_EQ(section.children.size(), 1u);
}

TEST_F(CardTest, SectionHeaderStacksTitleOverSubtitleAcrossTheWidth) {
    const Node& section = tree(TidewellSectionHeader{.title = "Focus", .subtitle = "Sessions and breaks"});
    EXPECT_EQ(section.as<kind::VStack>()->alignment, HorizontalAlignment::leading);
    EXPECT_EQ(section.as<kind::VStack>()->spacing, 3);
    EXPECT_EQ(section.modifier<Frame>()->maxWidth, infinity);
    EXPECT_EQ(section.modifier<Frame>()->alignment, Alignment::leading());
    ASSERT_EQ(section.children.size(), 2u);
    EXPECT_EQ(section.children[0].environment.font, font(TidewellTextStyle::sectionTitle));
    EXPECT_EQ(section.children[1].environment.font, font(TidewellTextStyle::caption));
    EXPECT_EQ(section.children[1].environment.foregroundColor, tidewellMutedForeground());
    EXPECT_TRUE(section.children[1].modifier<FixedSize>()->vertical);
}

}  // namespace
}  // namespace tidewell
