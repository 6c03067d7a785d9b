/*
 * Renders a single routine card through the view test host and checks what it shows: whether the
 * "On" pill appears, the outline's colour and width, that the card is one edit button, how title
 * and schedule wrap and shrink, and the colours each title's theme gives. The helpers locate the
 * card by its 14-point rounded-rectangle background. The outline is the shape laid over that card,
 * and the surface is the filled shape of the same rectangle.
 */
#include "design/TidewellColors.h"
#include "design/TidewellRoutineCardTheme.h"
#include "platform/ui/Text.h"
#include "routines/RoutineRow.h"
#include "routines/support/RoutineViewTest.h"

#include <gtest/gtest.h>

namespace tidewell::testing {
namespace {

namespace ui = platform::ui;
namespace kind = platform::ui::kind;

// Only the title varies; the routine is always activated with a fixed weekday schedule label.
MacRoutine routineTitled(std::string title) {
    return {.id = "r1", .title = std::move(title), .activated = true, .scheduleLabel = "Mon-Fri, 9:00 AM - 5:00 PM"};
}

class RoutineRowTest : public RoutineViewTest {
protected:
    // Each press of the card's edit action increments edits.
    void showRow(MacRoutine routine, bool isCurrentlyActive) {
        show(RoutineRow{
            .routine = std::move(routine), .isCurrentlyActive = isCurrentlyActive, .onEdit = [this] { ++edits; }});
    }
    // The card's outline: the stroke laid over the card's rounded rectangle.
    const ui::ShapePaint& outline() {
        // The card is the first node whose attached background is the 14-point rounded rectangle;
        // its overlay is dereferenced without checks, so a card without an overlay would crash the
        // test.
        const Node* card = tree().find([](const Node& node) {
            const Node* background = node.attached<ui::Background>();
            return background && background->is<kind::ShapeView>() &&
                   background->as<kind::ShapeView>()->paint.shape == ui::RoundedRectangle(14);
        });
        return card->attached<ui::Overlay>()->as<kind::ShapeView>()->paint;
    }
    const Node& cardBackground() {
        // The first filled 14-point rounded rectangle in the tree, taken to be the card's surface.
        return *tree().find([](const Node& node) {
            return node.is<kind::ShapeView>() && node.as<kind::ShapeView>()->paint.shape == ui::RoundedRectangle(14) &&
                   node.as<kind::ShapeView>()->paint.fill;
        });
    }

    int edits = 0;
};

TEST_F(RoutineRowTest, InactiveRowHasNoPillAndAHairlineInTheThemeBorder) {
    showRow(routineTitled("Evenings"), false);
    EXPECT_FALSE(shows("On"));
    // Inactive: a 1-point stroke in the border of the theme chosen by title.
    EXPECT_EQ(outline().stroke, TidewellRoutineCardTheme::forRoutineTitle("Evenings").border);
    EXPECT_EQ(outline().strokeStyle.lineWidth, 1);
    EXPECT_TRUE(shows("Evenings"));
    EXPECT_TRUE(shows("Mon-Fri, 9:00 AM - 5:00 PM"));
}

TEST_F(RoutineRowTest, ActiveRowShowsTheOnPillAndAThreePointPrimaryOutline) {
    showRow(routineTitled("Evenings"), true);
    ASSERT_TRUE(shows("On"));
    // The pill is the row stack around "On"; its dot is the first shape inside it.
    const Node* pill = tree().findText("On")->enclosing<kind::HStack>();
    const Node* dot = pill->find<kind::ShapeView>();
    EXPECT_EQ(dot->as<kind::ShapeView>()->paint.fill, tidewellSuccess());
    EXPECT_EQ(outline().stroke, tidewellPrimary());
    EXPECT_EQ(outline().strokeStyle.lineWidth, 3);
}

TEST_F(RoutineRowTest, TheWholeCardIsOneButtonThatEditsAndSaysWhatItEdits) {
    showRow(routineTitled("Workday Routine"), false);
    ASSERT_TRUE(press("Edit Workday Routine"));
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(tree().findAll([](const Node& node) { return node.is<kind::Button>(); }).size(), 1u);
}

TEST_F(RoutineRowTest, TitleWrapsToTwoLinesThenShrinksAndTheScheduleStaysOnOne) {
    showRow(routineTitled("A routine whose title runs on well past the width of one card"), false);
    const Node* title = tree().findText("A routine whose title runs on well past the width of one card");
    EXPECT_EQ(title->environment.lineLimit, 2);
    EXPECT_DOUBLE_EQ(title->environment.minimumScaleFactor, 0.82);
    EXPECT_EQ(title->environment.font->faceName, "Lato-Bold");
    EXPECT_EQ(title->environment.font->size, 23);
    const Node* schedule = tree().findText("Mon-Fri, 9:00 AM - 5:00 PM");
    EXPECT_EQ(schedule->environment.lineLimit, 1);
    EXPECT_DOUBLE_EQ(schedule->environment.minimumScaleFactor, 0.72);
}

TEST_F(RoutineRowTest, EachThemedTitleTakesItsOwnCardColoursAndEveryOtherTheDefault) {
    // The theme for an empty title serves as the default for comparison.
    const TidewellRoutineCardTheme fallback = TidewellRoutineCardTheme::forRoutineTitle("");
    const struct {
        std::string title;
        bool themed;
    } cases[] = {{"Rest Routine", true}, {"Workday Routine", true}, {"Permanent Routine", true},
                 {"Deep Work", true},    {"Evenings", false},       {"rest routine", false}};
    for (const auto& testCase : cases) {
        showRow(routineTitled(testCase.title), false);
        const TidewellRoutineCardTheme theme = TidewellRoutineCardTheme::forRoutineTitle(testCase.title);
        EXPECT_EQ(cardBackground().as<kind::ShapeView>()->paint.fill, theme.surface) << testCase.title;
        // A themed card's surface differs from the default surface, and an unthemed one equals it.
        EXPECT_EQ(theme.surface == fallback.surface, !testCase.themed) << testCase.title;
        EXPECT_EQ(tree().findText(testCase.title)->environment.foregroundColor, theme.foreground) << testCase.title;
    }
}

// The surface and title colours a person sees on each appearance; the chart
// roles change hue between them, so a themed card does too.
TEST_F(RoutineRowTest, EachThemedCardShowsItsRolesColoursInBothAppearances) {
    using ui::ColorScheme;
    using ui::Rgba;
    const struct {
        std::string title;
        ColorScheme appearance;
        Rgba surface;
        Rgba titleColor;
    } cases[] = {
        {"Rest Routine", ColorScheme::light, {0.2197, 0.7749, 0.9429, 1}, {0.113, 0.113, 0.113, 1}},
        {"Rest Routine", ColorScheme::dark, {0.5207, 0.0552, 0.1974, 1}, {0.9085, 0.9085, 0.9085, 1}},
        {"Workday Routine", ColorScheme::light, {0, 0.4043, 0.2493, 1}, {1, 1, 1, 1}},
        {"Workday Routine", ColorScheme::dark, {0.928, 0.7029, 0.1997, 1}, {0.0172, 0.0539, 0.0326, 1}},
        {"Permanent Routine", ColorScheme::light, {0.7511, 0.0697, 0.2922, 1}, {1, 1, 1, 1}},
        {"Permanent Routine", ColorScheme::dark, {0, 0.4043, 0.2493, 1}, {1, 1, 1, 1}},
        {"Deep Work", ColorScheme::light, {0.8715, 0.8286, 0.8753, 1}, {0.2955, 0.0836, 0.2995, 1}},
        {"Deep Work", ColorScheme::dark, {0.2419, 0.1886, 0.2419, 1}, {0.9085, 0.9085, 0.9085, 1}},
        {"Evenings", ColorScheme::light, {0.9737, 0.9737, 0.9737, 1}, {0.113, 0.113, 0.113, 1}},
        {"Evenings", ColorScheme::dark, {0.1288, 0.1424, 0.1604, 1}, {0.9085, 0.9085, 0.9085, 1}},
    };
    // Each fill and title colour is resolved for the case's appearance before comparing it with
    // the expected components.
    for (const auto& testCase : cases) {
        showRow(routineTitled(testCase.title), false);
        const auto shownIn = testCase.appearance == ColorScheme::dark ? "dark" : "light";
        EXPECT_EQ(cardBackground().as<kind::ShapeView>()->paint.fill->resolve(testCase.appearance), testCase.surface)
            << testCase.title << " " << shownIn;
        EXPECT_EQ(tree().findText(testCase.title)->environment.foregroundColor->resolve(testCase.appearance),
                  testCase.titleColor)
            << testCase.title << " " << shownIn;
    }
}

}  // namespace
}  // namespace tidewell::testing
