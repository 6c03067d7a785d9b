/*
 * Tests drive the deep-work settings detail screen of the popover. Each test signs in with a
 * deep-work and a routine blocklist, opens the screen with a draft of minimum hours, maximum hours
 * and days per week, and reads the fields, the stepper label and the feedback card from the node
 * tree. Typing and stepper presses go through the host, and each is followed by settle so that the
 * tree shows the new draft. The cases cover validation messages and Save, locale formatting,
 * stepper bounds, the draft surviving navigation, and the distractions list.
 */
#include "app/popover/DeepWorkSettingsScreen.h"
#include "app/support/PopoverFixture.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <limits>

namespace tidewell::app {
namespace {

namespace kind = platform::ui::kind;
using platform::ui::Node;

// Hours that are not a number, used to check that they fail the range rules.
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::string_view validMessage = "This follows the same bounds as the web Deep Work settings form.";

class DeepWorkSettingsScreenTest : public testing::PopoverFixture {
protected:
    // The routine blocklist is always appended with an app, so the desktop-apps gate is passed,
    // whatever deep-work list the caller passes.
    void account(std::vector<WebsiteBlocklist> blocklists = {{.id = "deep-work", .name = "Deep Work"}}) {
        signIn();
        blocklists.push_back({.id = "workday", .name = "Workday"});
        loadAccount(std::move(blocklists), {routineOver("workday")});
        ASSERT_TRUE(selectionStore->add(app("slack", "Slack"), "workday"));
        settle();
    }

    // The default draft of 2, 4 and 4 is valid.
    void open(DeepWorkSettingsDraft draft = {2, 4, 4}) {
        show(contentView({.detailScreen = PopoverDetailScreen{PopoverDetailScreen::DeepWorkSettings{}},
                          .deepWorkSettingsDraft = draft}));
    }

    // Finds a text field by its placeholder. A missing field records a test failure.
    const Node& field(std::string_view title) {
        const Node* found = tree().find([&](const Node& node) {
            const auto* field = node.as<kind::TextField>();
            return field && field->placeholder == title;
        });
        EXPECT_NE(found, nullptr) << title;
        return *found;
    }
    std::string text(std::string_view title) { return field(title).as<kind::TextField>()->text.get(); }
    void type(std::string_view title, std::string typed) {
        ASSERT_TRUE(host->type(field(title), std::move(typed)));
        settle();
    }
    const Node& stepper() { return *tree().find<kind::Stepper>(); }

    // The feedback's title and message, as the card shows them.
    std::pair<std::string, std::string> feedback() {
        // Walks up from the title to the first ancestor that holds at least two texts and takes
        // its last text as the message. The result is an empty pair when neither title is shown.
        for (const std::string title : {"Settings are valid", "Check these values"}) {
            const Node* shown = tree().findText(title);
            if (!shown) continue;
            const Node* card = shown->parent;
            while (card && card->findAll([](const Node& node) { return node.is<kind::Text>(); }).size() < 2)
                card = card->parent;
            const auto texts = card->findAll([](const Node& node) { return node.is<kind::Text>(); });
            return {title, texts.back()->as<kind::Text>()->text};
        }
        return {};
    }
    bool canSave() { return button("Save settings")->environment.isEnabled; }
    // The fields and the stepper as they read now.
    std::string shown() { return text("Minimum hours") + " " + text("Maximum hours") + " " + stepperLabel(); }
    std::string stepperLabel() {
        return stepper()
            .findAll([](const Node& node) { return node.is<kind::Text>(); })
            .front()
            ->as<kind::Text>()
            ->text;
    }
};

TEST_F(DeepWorkSettingsScreenTest, TheFeedbackAndSaveFollowTheRules) {
    account();
    const std::string minimumRange = "Minimum hours must be between 0.25 and 24.";
    const std::string maximumRange = "Maximum hours must be between 0.25 and 24.";
    const std::string order = "Maximum hours must be greater than or equal to minimum hours.";
    const std::string days = "Days per week must be between 1 and 7.";
    // Both hour bounds are inclusive: 0.25 and 24 pass, while 0.24 and 24.01 fail, and equal
    // minimum and maximum pass. Messages join with single spaces in the order minimum range,
    // maximum range, order, days, as the 30, 0, 0 case shows.
    const struct {
        DeepWorkSettingsDraft draft;
        std::string message;
    } cases[] = {
        {{2, 4, 4}, ""},
        {{0.25, 24, 1}, ""},
        {{24, 24, 7}, ""},
        {{5, 3, 4}, order},
        {{0, 30, 4}, minimumRange + " " + maximumRange},
        {{0.24, 4, 4}, minimumRange},
        {{2, 24.01, 4}, maximumRange},
        {{nan, 4, 4}, minimumRange},
        {{2, nan, 4}, maximumRange},
        {{30, 0, 0}, minimumRange + " " + maximumRange + " " + order + " " + days},
        {{2, 4, 8}, days},
    };
    for (const auto& [draft, message] : cases) {
        open(draft);
        const auto [title, shownMessage] = feedback();
        if (message.empty()) {
            EXPECT_EQ(title, "Settings are valid") << shown();
            EXPECT_EQ(shownMessage, validMessage);
        } else {
            EXPECT_EQ(title, "Check these values") << shown();
            EXPECT_EQ(shownMessage, message);
        }
        EXPECT_EQ(canSave(), message.empty()) << shown();
    }
}

TEST_F(DeepWorkSettingsScreenTest, HoursReadInTheLocaleWithTwoDigitsAndTextThatIsNoNumberChangesNothing) {
    account();
    open();
    EXPECT_EQ(shown(), "2.00 4.00 4 days");

    type("Maximum hours", "30");
    EXPECT_EQ(feedback().first, "Check these values");
    EXPECT_EQ(feedback().second, "Maximum hours must be between 0.25 and 24.");
    EXPECT_FALSE(canSave());
    // An out-of-range value is kept and shown with two digits.
    EXPECT_EQ(text("Maximum hours"), "30.00") << "kept as typed, not clamped";

    // Text that does not parse, including an empty string, leaves the last value unchanged.
    for (const std::string typed : {"abc", "", "4,5x", "--1"}) {
        type("Maximum hours", typed);
        EXPECT_EQ(text("Maximum hours"), "30.00") << typed;
    }

    // Surrounding spaces are accepted, so 4.5 makes the draft valid again.
    type("Maximum hours", " 4.5 ");
    EXPECT_EQ(feedback().first, "Settings are valid");

    // After the locale changes, the fields show commas as decimal marks and accept typed input
    // with commas.
    host->setLocale("de_DE");
    settle();
    EXPECT_EQ(shown(), "2,00 4,50 4 days");
    type("Minimum hours", "1,25");
    EXPECT_EQ(text("Minimum hours"), "1,25");
    EXPECT_TRUE(canSave());
}

TEST_F(DeepWorkSettingsScreenTest, TheStepperStaysWithinOneToSevenDays) {
    account();
    open({2, 4, 2});
    // Three decrements from 2 stop at 1, and eight increments from there stop at 7.
    for (int press = 0; press < 3; ++press) {
        host->decrement(stepper());
        settle();
    }
    EXPECT_EQ(stepperLabel(), "1 days");
    for (int press = 0; press < 8; ++press) {
        host->increment(stepper());
        settle();
    }
    EXPECT_EQ(stepperLabel(), "7 days");
    EXPECT_TRUE(canSave());
}

TEST_F(DeepWorkSettingsScreenTest, TheDraftOutlivesLeavingTheScreenEvenWhenInvalid) {
    account();
    show(contentView());
    const auto openFromFocusTab = [&] { ASSERT_TRUE(press("Open deep work settings")); };

    openFromFocusTab();
    type("Maximum hours", "30");
    // Cancel keeps the draft, even while it is invalid.
    ASSERT_TRUE(press("Cancel"));
    openFromFocusTab();
    EXPECT_EQ(shown(), "2.00 30.00 4 days") << "after Cancel";
    EXPECT_FALSE(canSave());

    ASSERT_TRUE(press("Back"));
    openFromFocusTab();
    EXPECT_EQ(text("Maximum hours"), "30.00") << "after Back";

    type("Maximum hours", "5");
    // Moves days per week from 4 to 5 before leaving for the app selection.
    host->increment(stepper());
    settle();
    ASSERT_TRUE(press("Select apps"));
    ASSERT_TRUE(shows("Deep Work apps"));
    ASSERT_TRUE(press("Back"));
    EXPECT_EQ(shown(), "2.00 5.00 5 days") << "after an app selection";

    // Going to the background and back, as closing the popover does, keeps the draft.
    host->setScenePhase(platform::ui::ScenePhase::background);
    settle();
    host->setScenePhase(platform::ui::ScenePhase::active);
    settle();
    EXPECT_EQ(shown(), "2.00 5.00 5 days") << "after closing the popover";

    ASSERT_TRUE(press("Save settings"));
    openFromFocusTab();
    EXPECT_EQ(shown(), "2.00 5.00 5 days") << "after Save";
}

TEST_F(DeepWorkSettingsScreenTest, DistractionsListTheDeepWorkAppsOrTheEditorsNotice) {
    account();
    ASSERT_TRUE(selectionStore->add(app("steam", "Steam"), "deep-work"));
    open();
    EXPECT_TRUE(shows("Steam"));
    EXPECT_FALSE(shows("Slack"));
    EXPECT_NE(button("Select apps"), nullptr);

    // The latest blocklist query gets a list without the deep-work blocklist, so the screen shows
    // the editor's notice and drops the Select apps button.
    routineBackend->blocklistQueries.back()->deliver(
        std::vector<WebsiteBlocklist>{{.id = "workday", .name = "Workday"}});
    settle();
    EXPECT_TRUE(shows("No app blocklist is attached to this routine."));
    EXPECT_EQ(button("Select apps"), nullptr);
}

}  // namespace
}  // namespace tidewell::app
