#include "DesignTesting.h"
#include "design/TidewellColors.h"
#include "design/TidewellRoutineCardTheme.h"
#include "design/TidewellSemanticColorToken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace tidewell {
namespace {

using platform::ui::Color;
using platform::ui::ColorScheme;
using platform::ui::Rgba;

TEST(TidewellColorRoleTest, RawValuesRoundTripAndNothingElseNamesARole) {
    for (const auto role : allTidewellColorRoles) EXPECT_EQ(tidewellColorRole(rawValue(role)), role);
    EXPECT_EQ(tidewellColorRole("background"), TidewellColorRole::background);
    for (const std::string text : {"Background", "--chart-3", "chart-3", "", "background "})
        EXPECT_EQ(tidewellColorRole(text), std::nullopt) << text;
    EXPECT_EQ(allTidewellColorRoles.front(), TidewellColorRole::background);
    EXPECT_EQ(allTidewellColorRoles.back(), TidewellColorRole::ring);
}

TEST(TidewellSemanticColorTokenTest, HoldsOneTokenPerRoleNamedAfterItsCssProperty) {
    ASSERT_EQ(TidewellSemanticColorToken::byRole().size(), 25U);
    for (const auto role : allTidewellColorRoles) {
        const auto& token = TidewellSemanticColorToken::of(role);
        EXPECT_EQ(token.id, rawValue(role));
        // "--", then the words in lower case joined by hyphens, a hyphen before a digit.
        std::string css = "--";
        for (const char letter : token.id) {
            if (std::isupper(static_cast<unsigned char>(letter)) || std::isdigit(static_cast<unsigned char>(letter)))
                css += '-';
            css += static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        }
        EXPECT_EQ(token.cssName, css);
    }
    EXPECT_EQ(TidewellSemanticColorToken::of(TidewellColorRole::chart3).cssName, "--chart-3");
    EXPECT_EQ(TidewellSemanticColorToken::of(TidewellColorRole::mutedForeground).lightSource, "oklch(0.49 0 0)");
    EXPECT_EQ(TidewellSemanticColorToken::of(TidewellColorRole::background).darkSource, "oklch(0.23 0.01 255.6)");
}

TEST(TidewellColorTest, EachRoleDrawsItsLightValueInLightAndItsDarkValueInDark) {
    struct Case {
        TidewellColorRole role;
        Rgba light;
        Rgba dark;
    };
    const Case cases[] = {
        {TidewellColorRole::background, {1, 1, 1, 1}, {0.1013, 0.1145, 0.1319, 1}},
        {TidewellColorRole::primary, {0.3791, 0.1082, 0.4117, 1}, {0.5466, 0.2559, 0.5483, 1}},
        {TidewellColorRole::primaryForeground, {1, 1, 1, 1}, {1, 1, 1, 1}},
        {TidewellColorRole::mutedForeground, {0.3775, 0.3775, 0.3775, 1}, {0.5965, 0.5965, 0.5965, 1}},
        {TidewellColorRole::destructive, {0.7511, 0.0697, 0.2922, 1}, {1, 0.4063, 0.5244, 1}},
        {TidewellColorRole::warning, {0.928, 0.7029, 0.1997, 1}, {0.928, 0.7029, 0.1997, 1}},
        {TidewellColorRole::success, {0, 0.4043, 0.2493, 1}, {0.1937, 0.7109, 0.4908, 1}},
        {TidewellColorRole::warningForeground, {0.113, 0.113, 0.113, 1}, {0.0599, 0.0405, 0.0123, 1}},
        // The chart roles change hue in dark: a routine card's surface, each dark enough under its white or pale text.
        {TidewellColorRole::chart3, {0.7511, 0.0697, 0.2922, 1}, {0, 0.4043, 0.2493, 1}},
        {TidewellColorRole::chart4, {0.2197, 0.7749, 0.9429, 1}, {0.5207, 0.0552, 0.1974, 1}},
        {TidewellColorRole::chart5, {0, 0.4043, 0.2493, 1}, {0.928, 0.7029, 0.1997, 1}},
        {TidewellColorRole::border, {0.8827, 0.8827, 0.8827, 1}, {0.1709, 0.1792, 0.2, 1}},
    };
    for (const auto& testCase : cases) {
        const Color color = tidewellColor(testCase.role);
        EXPECT_EQ(color.resolve(ColorScheme::light), testCase.light) << rawValue(testCase.role);
        EXPECT_EQ(color.resolve(ColorScheme::dark), testCase.dark) << rawValue(testCase.role);
    }
    for (const auto role : allTidewellColorRoles) {
        const auto& token = TidewellSemanticColorToken::of(role);
        EXPECT_EQ(tidewellColor(role).resolve(ColorScheme::light), rgba(token.lightRGB));
        EXPECT_EQ(tidewellColor(role).resolve(ColorScheme::dark), rgba(token.darkRGB));
    }
}

TEST(TidewellColorTest, SharedColorsAreMadeOnceAndFollowTheAppearanceWhereverTheyAreDrawn) {
    struct Case {
        const Color& (*shared)();
        TidewellColorRole role;
    };
    const Case cases[] = {
        {tidewellBackground, TidewellColorRole::background},
        {tidewellForeground, TidewellColorRole::foreground},
        {tidewellCardColor, TidewellColorRole::card},
        {tidewellPopover, TidewellColorRole::popover},
        {tidewellPrimary, TidewellColorRole::primary},
        {tidewellPrimaryForeground, TidewellColorRole::primaryForeground},
        {tidewellSecondary, TidewellColorRole::secondary},
        {tidewellSecondaryForeground, TidewellColorRole::secondaryForeground},
        {tidewellMuted, TidewellColorRole::muted},
        {tidewellMutedForeground, TidewellColorRole::mutedForeground},
        {tidewellAccent, TidewellColorRole::accent},
        {tidewellDestructive, TidewellColorRole::destructive},
        {tidewellWarning, TidewellColorRole::warning},
        {tidewellSuccess, TidewellColorRole::success},
        {tidewellSuccessForeground, TidewellColorRole::successForeground},
        {tidewellChart3, TidewellColorRole::chart3},
        {tidewellChart4, TidewellColorRole::chart4},
        {tidewellChart5, TidewellColorRole::chart5},
        {tidewellBorder, TidewellColorRole::border},
    };
    for (const auto& testCase : cases) {
        const auto& token = TidewellSemanticColorToken::of(testCase.role);
        const Color& color = testCase.shared();
        EXPECT_EQ(&color, &testCase.shared());
        EXPECT_EQ(color.name(), "Tidewell." + token.id);
        // The same colour object resolves to either value as the appearance changes.
        EXPECT_EQ(color.resolve(ColorScheme::light), rgba(token.lightRGB));
        EXPECT_EQ(color.resolve(ColorScheme::dark), rgba(token.darkRGB));
        EXPECT_EQ(color.resolve(ColorScheme::light), rgba(token.lightRGB));
    }
    EXPECT_EQ(tidewellColor(TidewellColorRole::chart3).name(), "Tidewell.chart3");
}

TEST(TidewellColorTest, WarningTextIsADarkAmberInLightAndALightOneInDark) {
    EXPECT_EQ(&tidewellWarningText(), &tidewellWarningText());
    EXPECT_EQ(tidewellWarningText().resolve(ColorScheme::light), (Rgba{0.5673, 0.3415, 0.0, 1.0}));
    EXPECT_EQ(tidewellWarningText().resolve(ColorScheme::dark), (Rgba{0.8957, 0.638, 0.2232, 1.0}));
}

TEST(TidewellColorTest, PrimaryTextIsThePrimaryInLightAndALighterToneInDark) {
    EXPECT_EQ(&tidewellPrimaryText(), &tidewellPrimaryText());
    EXPECT_EQ(tidewellPrimaryText().resolve(ColorScheme::light), tidewellPrimary().resolve(ColorScheme::light));
    EXPECT_EQ(tidewellPrimaryText().resolve(ColorScheme::dark), (Rgba{0.8406, 0.5734, 0.8364, 1.0}));
}

// The top band, the tab bar, the editor's header and the primary buttons are large fills: in dark they stay a
// deep purple under white labels, no lighter than the web theme's dark primary, rather than glaring pale slabs.
TEST(TidewellColorTest, TheDarkPrimaryIsADeepFillUnderWhiteLabels) {
    const Rgba fill = tidewellPrimary().resolve(ColorScheme::dark);
    EXPECT_LE(luminance(fill), luminance({0.646, 0.3487, 0.6459, 1}));  // oklch(0.58 0.14 327.21)
    EXPECT_GT(luminance(fill), luminance(tidewellPrimary().resolve(ColorScheme::light)));
    EXPECT_GT(fill.red, fill.green);
    EXPECT_GT(fill.blue, fill.green);
    EXPECT_EQ(tidewellPrimaryForeground().resolve(ColorScheme::dark), (Rgba{1, 1, 1, 1}));
    EXPECT_GT(luminance(tidewellPrimaryText().resolve(ColorScheme::dark)), luminance(fill));
}

// The design's text colours on what they are drawn on read at WCAG AA (4.5:1) in both appearances.
TEST(TidewellColorTest, TextColoursReadOnTheirBackgroundsInBothAppearances) {
    const Color clear = Color::clear();
    const struct {
        std::string what;
        Color ink;
        Color paper;
        Color below;
        double opacity = 1;
    } cases[] = {
        {"text", tidewellForeground(), clear, tidewellBackground()},
        {"secondary text on a card", tidewellMutedForeground(), clear, tidewellCardColor()},
        {"a primary button's label", tidewellPrimaryForeground(), clear, tidewellPrimary()},
        // The pending sign-in button is dimmed as a whole over its card.
        {"a busy primary button's label", tidewellPrimaryForeground(), tidewellPrimary(), tidewellCardColor(), 0.82},
        {"the routine editor header's description", tidewellPrimaryForeground().opacity(0.78), clear,
         tidewellPrimary()},
        {"a selected tab's label", tidewellPrimary(), clear, tidewellPrimaryForeground()},
        {"a destructive button's label", tidewellBackground(), clear, tidewellDestructive()},
        {"primary text on the background", tidewellPrimaryText(), clear, tidewellBackground()},
        {"primary text on a card", tidewellPrimaryText(), clear, tidewellCardColor()},
        {"a card header's symbol", tidewellPrimaryText(), clear, tidewellAccent()},
        {"the success pill", tidewellSuccess(), tidewellSuccess().opacity(0.12), tidewellCardColor()},
        {"the destructive pill", tidewellDestructive(), tidewellDestructive().opacity(0.12), tidewellCardColor()},
        {"the warning pill", tidewellWarningText(), tidewellWarningText().opacity(0.14), tidewellCardColor()},
        {"warning text", tidewellWarningText(), clear, tidewellBackground()},
    };
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark})
        for (const auto& pair : cases)
            EXPECT_GE(contrast(pair.ink.resolve(scheme), pair.paper.resolve(scheme), pair.below.resolve(scheme),
                               pair.opacity),
                      4.5)
                << pair.what << (scheme == ColorScheme::dark ? " in dark" : " in light");
}

// The focus ring and the bars and arcs drawn in the primary text tone stand out (3:1) from the window and a card.
TEST(TidewellColorTest, PrimaryMarksStandOutOnTheWindowAndOnACardInBothAppearances) {
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark})
        for (const Color& mark : {tidewellColor(TidewellColorRole::ring), tidewellPrimaryText()})
            for (const Color& below : {tidewellBackground(), tidewellCardColor()})
                EXPECT_GE(contrast(mark.resolve(scheme), Rgba{0, 0, 0, 0}, below.resolve(scheme)), 3)
                    << mark.name() << " on " << below.name() << (scheme == ColorScheme::dark ? " in dark" : "");
}

// Each themed routine card's title and pills read on its surface and on the backgrounds drawn on it, its
// secondary text on the surface, and its status dot stands out from its status pill (3:1, as for any indicator).
TEST(TidewellRoutineCardThemeTest, EveryThemesTextReadsAndItsStatusDotStandsOutOnItsSurfaceAndItsPills) {
    for (const std::string title : {"Rest Routine", "Workday Routine", "Permanent Routine", "Deep Work", "Other"}) {
        const auto theme = TidewellRoutineCardTheme::forRoutineTitle(title);
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            const std::string where = title + (scheme == ColorScheme::dark ? " in dark" : " in light");
            const Rgba surface = theme.surface.resolve(scheme);
            for (const Color& paper :
                 {Color::clear(), theme.statusBackground, theme.pillBackground, theme.buttonBackground})
                EXPECT_GE(contrast(theme.foreground.resolve(scheme), paper.resolve(scheme), surface), 4.5) << where;
            EXPECT_GE(contrast(theme.mutedForeground.resolve(scheme), Rgba{0, 0, 0, 0}, surface), 4.5) << where;
            EXPECT_GE(contrast(theme.statusDot.resolve(scheme), theme.statusBackground.resolve(scheme), surface), 3)
                << where;
        }
    }
}

TEST(TidewellRoutineCardThemeTest, PicksATitlesThemeByExactWholeTitle) {
    struct Case {
        std::string title;
        TidewellColorRole surface;
        Rgba statusBackgroundInLight;
    };
    const Rgba white{1, 1, 1, 1};
    const Case cases[] = {
        {"Rest Routine", TidewellColorRole::chart4, {1, 1, 1, 0.72}},
        {"Workday Routine", TidewellColorRole::chart5, {1, 1, 1, 0.16}},
        {"Permanent Routine", TidewellColorRole::chart3, {1, 1, 1, 0.16}},
        {"Deep Work", TidewellColorRole::accent, {1, 1, 1, 0.58}},
        {"rest routine", TidewellColorRole::card, {0.9606, 0.9606, 0.9606, 1}},
        {"Rest Routine ", TidewellColorRole::card, {0.9606, 0.9606, 0.9606, 1}},
        {"", TidewellColorRole::card, {0.9606, 0.9606, 0.9606, 1}},
    };
    for (const auto& testCase : cases) {
        const auto theme = TidewellRoutineCardTheme::forRoutineTitle(testCase.title);
        const auto& surface = TidewellSemanticColorToken::of(testCase.surface);
        EXPECT_EQ(theme.surface.resolve(ColorScheme::light), rgba(surface.lightRGB)) << testCase.title;
        EXPECT_EQ(theme.surface.resolve(ColorScheme::dark), rgba(surface.darkRGB)) << testCase.title;
        EXPECT_EQ(theme.statusBackground.resolve(ColorScheme::light), testCase.statusBackgroundInLight)
            << testCase.title;
    }
    const auto permanent = TidewellRoutineCardTheme::forRoutineTitle("Permanent Routine");
    EXPECT_EQ(permanent.foreground.resolve(ColorScheme::dark), white);
    EXPECT_EQ(permanent.buttonBackground.resolve(ColorScheme::dark), (Rgba{1, 1, 1, 0.18}));
    // The opacity applies on top of the dynamic colour, so it follows the appearance.
    const auto workday = TidewellRoutineCardTheme::forRoutineTitle("Workday Routine");
    EXPECT_EQ(workday.mutedForeground.resolve(ColorScheme::dark), (Rgba{0.0172, 0.0539, 0.0326, 0.85}));
    const auto fallback = TidewellRoutineCardTheme::forRoutineTitle("Morning Focus");
    EXPECT_EQ(fallback.border, tidewellBorder());
    EXPECT_EQ(fallback.buttonBackground, tidewellSecondary());
}

}  // namespace
}  // namespace tidewell
