/*
 * Tests the component board on the view host's node tree, without a browser: the section order and
 * fixed sheet frame, swatch and typography texts, fixed routine-break samples, the loading
 * overlay, sample controls, settings form validation and locale, stepper bounds, routine card
 * themes, that controls have no outside effects except copying and reporting error details, and
 * fresh state per presentation. Helpers walk the tree: textsIn collects drawn text, sections and
 * section locate cards inside the board's scroll view, and pressIn and typeInto act through the
 * host and then settle. board looks the sheet up again on each call, so every lookup after an
 * action sees the rebuilt tree.
 */
#include "app/board/ComponentRoutineRow.h"
#include "app/board/TidewellComponentBoardView.h"
#include "app/board/TidewellSettingsFormPreview.h"
#include "app/support/PopoverFixture.h"
#include "design/TidewellColors.h"
#include "design/TidewellRoutineCardTheme.h"
#include "design/TidewellSemanticColorToken.h"
#include "design/TidewellTextStyle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/TreeBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace tidewell::app {
namespace {

using namespace platform::ui;
using namespace std::chrono_literals;

// The thirteen section titles in the order the board's column must show them; the test compares
// the list exactly.
const std::vector<std::string> sectionTitles{
    "Semantic tokens", "Typography",      "Navigation", "Actions", "Badges",   "Circular progress", "Routine breaks",
    "Break takeover",  "Cards and forms", "Onboarding", "Loading", "Routines", "Feedback"};

// Every text and label title under `node`, in the order they are drawn.
std::vector<std::string> textsIn(const Node& node) {
    // A Text contributes its text and a Label its title, so both kinds of drawn string land in one
    // list.
    std::vector<std::string> texts;
    for (const Node* found : node.findAll(
             [](const Node& candidate) { return candidate.is<kind::Text>() || candidate.is<kind::Label>(); })) {
        texts.push_back(found->is<kind::Text>() ? found->as<kind::Text>()->text : found->as<kind::Label>()->title);
    }
    return texts;
}

// Every interactive node in findAll order; the walk over the board's controls takes the first
// unvisited one from this list.
std::vector<const Node*> controlsIn(const Node& node) {
    return node.findAll([](const Node& candidate) { return candidate.isInteractive(); });
}

// Returns the first TextField whose placeholder matches exactly, or null when there is none.
const Node* textFieldIn(const Node& node, std::string_view placeholder) {
    return node.find([&](const Node& candidate) {
        const auto* field = candidate.as<kind::TextField>();
        return field && field->placeholder == placeholder;
    });
}

// Walks recursively and records directories as well as files; a set makes the before and after
// comparison independent of iteration order.
std::set<std::filesystem::path> filesUnder(const std::filesystem::path& folder) {
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files.insert(entry.path());
    return files;
}

class ComponentBoardTest : public testing::PopoverFixture {
protected:
    // The board as the popover presents it while its flag is set.
    const Node& presentBoard() {
        // Replaces the shown content with the popover whose flag presents the board.
        show(contentView(PopoverState{.isComponentBoardPresented = true}));
        return board();
    }

    const Node& board() {
        // The sheet is the first presentation of the first node that has one; throwing makes a
        // test without a sheet fail instead of dereferencing null.
        const auto* presenter = tree().find([](const Node& node) { return !node.presentations().empty(); });
        if (!presenter) throw std::logic_error("no sheet is presented");
        return *presenter->presentations().front();
    }
    // The same search as board, returning whether any sheet is presented, for checks after Done.
    bool isBoardPresented() {
        return tree().find([](const Node& node) { return !node.presentations().empty(); }) != nullptr;
    }

    // The section cards, in the order the board's column shows them.
    std::vector<const Node*> sections() {
        std::vector<const Node*> cards;
        // Without a scroll view the list is empty; the cards are the children of the first VStack
        // inside it.
        const auto* scroll = board().find<kind::ScrollView>();
        if (!scroll) return cards;
        for (const Node& card : scroll->find<kind::VStack>()->children) cards.push_back(&card);
        return cards;
    }
    // The card of the section with that title.
    const Node& section(std::string_view title) {
        for (const Node* card : sections()) {
            // A card is matched by its first drawn text, which is its title.
            if (textsIn(*card).front() == title) return *card;
        }
        throw std::logic_error("no section " + std::string(title));
    }

    // Returns whether the host accepted the press: false when the button is missing, which also
    // records a failure, or when the host refuses it, as for a disabled or covered button.
    bool pressIn(std::string_view sectionTitle, std::string_view buttonText) {
        const auto* found = testing::findButton(section(sectionTitle), buttonText);
        EXPECT_NE(found, nullptr) << "no button " << buttonText;
        if (!found) return false;
        const bool pressed = host->press(*found);
        settle();
        return pressed;
    }

    // The ASSERTs end only this helper, so a caller goes on after a failed lookup or typing.
    void typeInto(std::string_view placeholder, std::string text) {
        const auto* field = textFieldIn(board(), placeholder);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(host->type(*field, std::move(text)));
        settle();
    }
};

TEST_F(ComponentBoardTest, ShowsItsThirteenSectionsInOrderInAFixedSheetThatDoneCloses) {
    const Node& sheet = presentBoard();

    // The first node whose Frame sets both width and height gives the sheet's fixed size.
    const auto* frame = sheet.find([](const Node& node) {
        const auto* fixed = node.modifier<Frame>();
        return fixed && fixed->width && fixed->height;
    });
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(*frame->modifier<Frame>()->width, 720);
    EXPECT_EQ(*frame->modifier<Frame>()->height, 760);
    EXPECT_NE(sheet.find<kind::ScrollView>(), nullptr);

    std::vector<std::string> titles;
    for (const Node* card : sections()) titles.push_back(textsIn(*card).front());
    EXPECT_EQ(titles, sectionTitles);

    EXPECT_TRUE(press("Done"));
    EXPECT_FALSE(isBoardPresented());
}

TEST_F(ComponentBoardTest, SwatchesListEveryRoleInOrderWithTheTokenTextOfTheAppearance) {
    // The board is presented afresh for each scheme before the scheme is set.
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        presentBoard();
        host->setColorScheme(scheme);
        std::vector<std::string> expected;
        // Each role contributes its CSS name and then its source for the scheme, in
        // allTidewellColorRoles order.
        for (const auto role : allTidewellColorRoles) {
            const auto& token = TidewellSemanticColorToken::of(role);
            expected.push_back(token.cssName);
            expected.push_back(scheme == ColorScheme::dark ? token.darkSource : token.lightSource);
        }
        const auto* grid = section("Semantic tokens").find<kind::LazyVGrid>();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->children.size(), 25U);
        EXPECT_EQ(textsIn(*grid), expected) << (scheme == ColorScheme::dark ? "dark" : "light");
    }
}

TEST_F(ComponentBoardTest, TypographyShowsEveryStyleInOrderWithItsFontAndSample) {
    presentBoard();
    // The first three entries are the font variable lines that follow the section title.
    std::vector<std::string> expected{"--font-heading: var(--font-lato)", "--theme-font-sans: var(--font-merriweather)",
                                      "--theme-font-mono: var(--font-roboto-mono)"};
    const std::map<TidewellTextStyle, std::string> samples{
        {TidewellTextStyle::tab, "Focus"}, {TidewellTextStyle::timer, "25:00"}, {TidewellTextStyle::button, "Start"}};
    for (const auto style : allTidewellTextStyles) {
        expected.emplace_back(displayName(style));
        expected.emplace_back(fontDescription(style));
        // Three styles have their own sample; every other style shows "Tidewell".
        expected.push_back(samples.contains(style) ? samples.at(style) : "Tidewell");
    }
    const auto texts = textsIn(section("Typography"));
    // The first text is the section title, so the comparison starts after it.
    EXPECT_EQ(std::vector(texts.begin() + 1, texts.end()), expected);

    // The timer's sample is the one drawn in the primary colour.
    const auto* timerSample = section("Typography").find([](const Node& node) {
        const auto* text = node.as<kind::Text>();
        return text && text->text == "25:00";
    });
    ASSERT_NE(timerSample, nullptr);
    EXPECT_EQ(timerSample->environment.foregroundColor, tidewellPrimaryText());
}

TEST_F(ComponentBoardTest, RoutineBreakSamplesShowTheirFixedTimesWhateverTheClock) {
    // advance adds up, so the second pass runs 1000 hours after the first; the samples must read
    // the same both times.
    for (const auto offset : {0h, 1000h}) {
        clock.advance(offset);
        presentBoard();
        const auto texts = textsIn(section("Routine breaks"));
        for (const auto* expected : {"Workday Routine is active", "09:42 remaining", "55 min", "Deep Work is active",
                                     "Tidewell could not save this routine break on your Mac."}) {
            EXPECT_NE(std::ranges::find(texts, expected), texts.end()) << expected;
        }
    }
}

TEST_F(ComponentBoardTest, ItsBuildReadsTheTimeOnlyWhenFirstShown) {
    presentBoard();
    // A view whose build reads the time is built again at every tick of any timeline shown with it.
    EXPECT_EQ(board().find([](const Node& node) { return node.clockScope && node.clockScope->readsNow; }), nullptr);
}

TEST_F(ComponentBoardTest, ToggleLoadingCoversCardsAndFormsAndDisablesItsControlsUntilPressedAgain) {
    presentBoard();
    EXPECT_EQ(section("Cards and forms").findText("Updating timer"), nullptr);

    // ASSERT, since every later check depends on the overlay being on.
    ASSERT_TRUE(pressIn("Actions", "Toggle loading"));
    EXPECT_NE(board().findText("Updating timer"), nullptr);
    EXPECT_NE(board().findText("Syncing your focus state."), nullptr);
    // The covered section refuses the press, so pressIn returns false.
    EXPECT_FALSE(pressIn("Cards and forms", "Add apps"));
    EXPECT_TRUE(pressIn("Actions", "Secondary")) << "only that section is covered";

    ASSERT_TRUE(pressIn("Actions", "Toggle loading"));
    EXPECT_EQ(board().findText("Updating timer"), nullptr);
    EXPECT_TRUE(pressIn("Cards and forms", "Add apps"));
}

TEST_F(ComponentBoardTest, DisabledRefusesItsPressWhileTheOtherSampleButtonsTakeOne) {
    presentBoard();
    EXPECT_FALSE(pressIn("Actions", "Disabled"));
    EXPECT_TRUE(pressIn("Actions", "Primary"));
    EXPECT_TRUE(pressIn("Actions", "Secondary"));
}

TEST_F(ComponentBoardTest, LaunchAtLoginSamplesShowTheThreeStatesAndIgnoreTheirControls) {
    presentBoard();
    // Finds each state's heading, then the Toggle beside it under the heading's parent; a missing
    // heading ends the list early, which the comparison then reports.
    const auto toggleStates = [this] {
        std::vector<std::pair<std::string, bool>> states;
        for (const auto* title : {"Enabled", "Disabled", "Requires approval"}) {
            const Node* heading = section("Cards and forms").findText(title);
            if (!heading) return states;
            const auto* toggle = heading->parent->find<kind::Toggle>();
            // A heading without a toggle counts as off.
            states.emplace_back(title, toggle && toggle->as<kind::Toggle>()->isOn.get());
        }
        return states;
    };
    const std::vector<std::pair<std::string, bool>> expected{
        {"Enabled", true}, {"Disabled", false}, {"Requires approval", false}};
    EXPECT_EQ(toggleStates(), expected);
    EXPECT_EQ(section("Cards and forms").findAll([](const Node& node) { return node.is<kind::Toggle>(); }).size(), 3U);
    EXPECT_NE(section("Cards and forms").findText("Allow Tidewell in System Settings before it can open at login."),
              nullptr);

    // Paths are gathered first because toggling and settling rebuild the tree; host->node
    // re-resolves each path afterwards.
    std::vector<std::string> toggles;
    for (const auto* toggle :
         section("Cards and forms").findAll([](const Node& node) { return node.is<kind::Toggle>(); }))
        toggles.push_back(toggle->path);
    for (const auto& path : toggles) host->toggle(*host->node(path)), settle();
    // The settings button takes its press, yet the three states must stay as they were.
    EXPECT_TRUE(pressIn("Cards and forms", "Open Login Items Settings"));
    EXPECT_EQ(toggleStates(), expected);
}

TEST_F(ComponentBoardTest, SettingsFormPreviewEditsTheBoardsDraftAndShowsItsValidation) {
    presentBoard();
    const auto& form = section("Cards and forms");
    // The draft starts at 2 and 4 hours, shown with two decimals, and 4 days a week.
    EXPECT_EQ(textFieldIn(form, "Minimum")->as<kind::TextField>()->text.get(), "2.00");
    EXPECT_EQ(textFieldIn(form, "Maximum")->as<kind::TextField>()->text.get(), "4.00");
    EXPECT_NE(form.findText("4 / week"), nullptr);
    EXPECT_NE(form.findText("Valid settings"), nullptr);

    // 5 as minimum exceeds the maximum of 4, which triggers the ordering message.
    typeInto("Minimum", "5");
    EXPECT_NE(board().findText("Maximum hours must be greater than or equal to minimum hours."), nullptr);
    typeInto("Maximum", "not a number");
    EXPECT_EQ(textFieldIn(board(), "Maximum")->as<kind::TextField>()->text.get(), "4.00")
        << "text that is no number leaves the draft as it was";
    // 6.5 is not below the minimum of 5, so the draft is valid again, and it is shown reformatted
    // as 6.50.
    typeInto("Maximum", "6.5");
    EXPECT_NE(board().findText("Valid settings"), nullptr);
    EXPECT_EQ(textFieldIn(board(), "Maximum")->as<kind::TextField>()->text.get(), "6.50");
}

TEST_F(ComponentBoardTest, HoursFollowTheLocalesDecimalSeparator) {
    presentBoard();
    // Switching the locale reformats existing values with a comma, and typed text is parsed with
    // the comma as decimal separator.
    host->setLocale("de_DE");
    EXPECT_EQ(textFieldIn(board(), "Minimum")->as<kind::TextField>()->text.get(), "2,00");
    typeInto("Minimum", "2,5");
    EXPECT_EQ(textFieldIn(board(), "Minimum")->as<kind::TextField>()->text.get(), "2,50");
}

TEST_F(ComponentBoardTest, TheStepperKeepsDaysWithinAWeek) {
    presentBoard();
    const auto days = [this] { return section("Cards and forms").find<kind::Stepper>(); };
    // Starting from 4 days, five increments would reach 9, but the board shows 7; nine decrements
    // from 7 would reach -2, but it stops at 1.
    for (int step = 0; step < 5; ++step) host->increment(*days()), settle();
    EXPECT_NE(board().findText("7 / week"), nullptr);
    for (int step = 0; step < 9; ++step) host->decrement(*days()), settle();
    EXPECT_NE(board().findText("1 / week"), nullptr);
    EXPECT_NE(board().findText("Valid settings"), nullptr);
}

// Shows the validation of a draft in the form, alone.
struct FeedbackCase {
    DeepWorkSettingsDraft draft;
    std::string title;
    std::string message;
};

class SettingsFormPreviewFeedbackTest : public testing::PopoverFixture,
                                        public ::testing::WithParamInterface<FeedbackCase> {};

TEST_P(SettingsFormPreviewFeedbackTest, ShowsTheDraftsValidation) {
    const auto& [draft, title, message] = GetParam();
    // An owning binding gives the preview its own draft, so it is tested alone, outside the board.
    show(TidewellSettingsFormPreview{Binding<DeepWorkSettingsDraft>::owning(draft)});
    EXPECT_NE(tree().findText(title), nullptr);
    EXPECT_NE(tree().findText(message), nullptr);
}

// Each draft's three values match its messages as minimum hours, maximum hours and days a week;
// the cases cover one rule each, the range ends 0.25, 24 and 7 passing, and combined failures
// whose messages join in a fixed order.
INSTANTIATE_TEST_SUITE_P(
    Drafts, SettingsFormPreviewFeedbackTest,
    ::testing::Values(
        FeedbackCase{{2, 4, 4}, "Valid settings", "This matches the web settings validation."},
        FeedbackCase{{5, 4, 4}, "Validation", "Maximum hours must be greater than or equal to minimum hours."},
        FeedbackCase{{0.1, 30, 4},
                     "Validation",
                     "Minimum hours must be between 0.25 and 24. Maximum hours must be between 0.25 and 24."},
        FeedbackCase{{0.25, 24, 7}, "Valid settings", "This matches the web settings validation."},
        FeedbackCase{{3, 2, 0},
                     "Validation",
                     "Maximum hours must be greater than or equal to minimum hours. Days per week must be between 1 "
                     "and 7."}));

TEST_F(ComponentBoardTest, RoutineSamplesShowOnAndOffInTheirTitlesThemes) {
    // Each case pairs a row with its expected status text and the surface colour of its title's
    // theme.
    struct Case {
        ComponentRoutineRow row;
        std::string status;
        Color surface;
    };
    // The first two rows differ only in being on or off and in their themes' surfaces; the third
    // gets the plain card colour as its surface.
    for (const auto& [row, status, surface] : std::vector<Case>{
             {{"Workday Routine", "Weekdays, 09:00 - 17:00", "3 categories, 18 sites \u00B7 2 apps", true},
              "On",
              tidewellChart5()},
             {{"Rest Routine", "Every day, 22:00 - 08:00", "3 categories, 18 sites \u00B7 0 apps", false},
              "Off",
              tidewellChart4()},
             {{"Evening", "Every day, 18:00 - 20:00", "1 site", false}, "Off", tidewellCardColor()},
         }) {
        // Each row is shown on its own, outside the board.
        show(row);
        EXPECT_NE(tree().findText(status), nullptr) << row.title;
        EXPECT_NE(tree().find([&](const Node& node) {
            const auto* shape = node.as<kind::ShapeView>();
            return shape && shape->paint.fill == surface;
        }),
                  nullptr)
            << row.title << " is drawn on its theme's surface";
        // On or off, the dot is the theme's own: the success colour, or the card's ink where that would not show.
        const Color dot = TidewellRoutineCardTheme::forRoutineTitle(row.title).statusDot;
        EXPECT_NE(tree().find([&](const Node& node) {
            const auto* shape = node.as<kind::ShapeView>();
            // The dot is the circle filled with the theme's status-dot colour.
            return shape && shape->paint.shape.kind() == ShapeKind::circle && shape->paint.fill == dot;
        }),
                  nullptr)
            << row.title << " keeps its theme's dot";
    }

    presentBoard();
    const auto texts = textsIn(section("Routines"));
    // The board's Routines section shows exactly one row on and one off, with Workday before Rest.
    EXPECT_EQ(std::ranges::count(texts, "On"), 1);
    EXPECT_EQ(std::ranges::count(texts, "Off"), 1);
    EXPECT_LT(std::ranges::find(texts, "Workday Routine"), std::ranges::find(texts, "Rest Routine"));
}

TEST_F(ComponentBoardTest, NoBoardActionOpensAPageOrWritesAFileOnlyTheErrorDetailsCopyAndReport) {
    presentBoard();
    // A snapshot of every path under the folder, compared after all controls have been used.
    const auto before = filesUnder(folder.path());

    // Every control of the board once, those that appear on the way too,
    // except closing it; the overlay is switched on and off again so that
    // the section beneath it takes its presses.
    const std::string donePath = testing::findButton(board(), "Done")->path;
    const std::string overlayPath = testing::findButton(board(), "Toggle loading")->path;
    // Acts by kind: toggles and disclosure groups toggle, steppers step up once, text fields get
    // "3", buttons are pressed, and the tree settles after each.
    const auto act = [this](const std::string& path) {
        const Node& control = *host->node(path);
        if (control.is<kind::Toggle>() || control.is<kind::DisclosureGroup>()) host->toggle(control);
        if (control.is<kind::Stepper>()) host->increment(control);
        if (control.is<kind::TextField>()) host->type(control, "3");
        if (control.is<kind::Button>()) host->press(control);
        settle();
    };
    // Done is marked visited from the start, so the walk never closes the board.
    std::set<std::string> visited{donePath};
    // The optional starts engaged so the loop is entered; each pass rescans the controls, because
    // an action can reveal new ones, and acts on the first unvisited control, until none is left.
    for (std::optional<std::string> next = ""; next;) {
        next.reset();
        for (const Node* control : controlsIn(board())) {
            if (!visited.contains(control->path)) {
                next = control->path;
                break;
            }
        }
        if (!next) break;
        visited.insert(*next);
        act(*next);
        // The overlay is switched on and straight off, so the section beneath it keeps taking
        // presses.
        if (*next == overlayPath) act(*next);
    }
    // More than 20 visited controls shows the walk reached most of the board rather than stopping
    // early.
    EXPECT_GT(visited.size(), 20U);
    // Moving the clock on by 10 seconds and settling lets any delayed effects happen before the
    // checks.
    clock.advance(10s);
    settle();

    // Only one page may have been opened, and it must be the error details' report.
    ASSERT_EQ(opened.size(), 1U) << "only the error details' report";
    EXPECT_TRUE(opened.front().starts_with("https://tidewell.app/report-issue?")) << opened.front();
    // The pasteboard holds the copied error text.
    EXPECT_EQ(pasteboard->string(), "Tidewell could not update this routine.");
    EXPECT_EQ(filesUnder(folder.path()), before);
    // Using the board's controls must not create the selections file.
    EXPECT_FALSE(std::filesystem::exists(selectionsFile));
    EXPECT_TRUE(isBoardPresented());
}

// A popover that presents the board on a button, as the debug panel does.
struct BoardPresenter {
    // The sheet closure captures its own copy of this pointer, so the services outlive the body
    // that built it.
    std::shared_ptr<const PopoverServices> services;

    View body(BuildContext& context) const {
        // Held in the build context's state under "isPresented"; the button sets it, and the
        // sheet's binding clears it when Done closes the board.
        const auto isPresented = context.state(StateKey<bool>{"isPresented"}, false);
        return Button("Open component board", [isPresented] { isPresented.set(true); })
            .sheet(isPresented.binding(), [services = services] {
                return View(TidewellComponentBoardView{services->appSelection->mainActor, services->errorDetails});
            });
    }
};

TEST_F(ComponentBoardTest, EachPresentationStartsFromTheBoardsInitialState) {
    show(BoardPresenter{services});
    ASSERT_TRUE(press("Open component board"));
    ASSERT_TRUE(pressIn("Navigation", "Routines"));
    typeInto("Minimum", "3");
    ASSERT_TRUE(pressIn("Actions", "Toggle loading"));
    EXPECT_NE(board().findText("Updating timer"), nullptr);
    EXPECT_EQ(textFieldIn(board(), "Minimum")->as<kind::TextField>()->text.get(), "3.00");
    // The selected tab is the node in the Navigation section whose accessibility traits include
    // isSelected; its texts name it, and no such node gives an empty list.
    const auto selectedTab = [this] {
        const auto* selected = section("Navigation").find([](const Node& node) {
            const auto* traits = node.modifier<AccessibilityTraits>();
            return traits && std::ranges::find(traits->traits, AccessibilityTrait::isSelected) != traits->traits.end();
        });
        return selected ? textsIn(*selected) : std::vector<std::string>{};
    };
    EXPECT_EQ(selectedTab(), std::vector<std::string>{"Routines"});

    ASSERT_TRUE(press("Done"));
    ASSERT_TRUE(press("Open component board"));
    // After closing and reopening, the tab is back to Focus, the overlay is off and Minimum is
    // 2.00 again, so no edit carries over between presentations.
    EXPECT_EQ(selectedTab(), std::vector<std::string>{"Focus"});
    EXPECT_EQ(board().findText("Updating timer"), nullptr);
    EXPECT_EQ(textFieldIn(board(), "Minimum")->as<kind::TextField>()->text.get(), "2.00");
}

}  // namespace
}  // namespace tidewell::app
