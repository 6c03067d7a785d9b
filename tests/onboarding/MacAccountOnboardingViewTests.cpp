/*
 * Tests the onboarding screens on the fixture's view host. The fixture builds
 * MacAccountOnboardingView with callbacks that record completed drafts, desktop completions,
 * finishes and banner dismissals. completionAnswer decides what both completion callbacks return.
 * Helpers find the primary button, which is named differently in each step and mode, and count the
 * current step's cards starting from stepTitle. They also read picker values and find steppers by
 * caption. Tests press through the host and settle before reading the tree. The completion
 * screen's colours and the web-onboarding screen are checked last.
 */
#include "design/DesignTesting.h"
#include "design/TidewellColors.h"
#include "onboarding/MacAccountOnboardingCompletionView.h"
#include "onboarding/MacAccountOnboardingView.h"
#include "onboarding/MacWebOnboardingRequiredView.h"
#include "onboarding/OnboardingFixture.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <optional>

namespace tidewell {
namespace {

using platform::ui::Node;
namespace kind = platform::ui::kind;

// The blocklist id the view is given for its own app selection. chooseAnApp stores apps under it,
// and the view reads its app count there.
constexpr auto selectionId = "__mac_onboarding__.user_example";

class OnboardingViewTest : public testing::OnboardingFixture {
protected:
    // The full completion is a coroutine and the desktop one a plain call; both report
    // completionAnswer. The view is built with no preview and no setup error, and tests alter
    // those fields where needed.
    MacAccountOnboardingView onboarding(MacAccountOnboardingMode mode, std::vector<WebsiteFilter> filters = {}) {
        return MacAccountOnboardingView{
            .mode = mode,
            .filters = std::move(filters),
            .targetBlocklists = {{.id = "workday"}},
            .selectionBlocklistID = selectionId,
            .selectionStore = selectionStore,
            .isPreviewMode = false,
            .setupError = std::nullopt,
            .onDismissSetupError = [this] { ++dismissals; },
            .onCompleteFullOnboarding = [this](MacAccountOnboardingDraft draft) -> boost::asio::awaitable<bool> {
                completedDrafts.push_back(std::move(draft));
                co_return completionAnswer;
            },
            .onCompleteDesktopApps =
                [this] {
                    ++desktopCompletions;
                    return completionAnswer;
                },
            .onFinish = [this] { ++finishes; },
            .services = services,
        };
    }
    // settle lets the view pick up the new app count from the store.
    void chooseAnApp() {
        ASSERT_TRUE(selectionStore->add(chosen("org.example.Viewer", "Viewer"), selectionId));
        settle();
    }
    // Tries each possible title and returns the first button found, or null.
    const Node* primaryButton() {
        for (const char* title : {"Continue", "Create routines", "Set up this Mac"})
            if (const Node* found = button(title)) return found;
        return nullptr;
    }
    std::string primaryTitle() {
        const Node* found = primaryButton();
        return found ? found->find<kind::Text>()->as<kind::Text>()->text : "";
    }
    // The host returns false when it rejects a press, such as one on a disabled button.
    bool pressPrimary() {
        const bool pressed = host->press(*primaryButton());
        settle();
        return pressed;
    }
    // Climbs from stepTitle's text to the step column and takes its last child. A VStack without
    // modifiers there is a column of cards, and any other node counts as one card. stepTitle must
    // be set first.
    std::size_t cards() {
        // Each card's content sits in a column directly inside the scroll area's step column.
        const Node* title = tree().findText(stepTitle);
        const Node* stepColumn = title->enclosing<kind::VStack>()->parent->enclosing<kind::VStack>();
        const Node& content = stepColumn->children.back();
        return content.is<kind::VStack>() && content.modifiers.empty() ? content.children.size() : 1;
    }
    // Returns the selected option of each Picker in tree order.
    std::vector<std::string> pickerValues() {
        std::vector<std::string> values;
        for (const auto* node : tree().findAll([](const Node& node) { return node.is<kind::Picker>(); })) {
            const auto* picker = node->as<kind::Picker>();
            values.push_back(picker->options.at(static_cast<std::size_t>(picker->selectedIndex)));
        }
        return values;
    }
    // The Stepper sits in the same VStack as its caption.
    const Node* stepper(std::string_view caption) {
        return tree().findText(caption)->enclosing<kind::VStack>()->find<kind::Stepper>();
    }

    std::string stepTitle;
    bool completionAnswer = true;
    std::vector<MacAccountOnboardingDraft> completedDrafts;
    int desktopCompletions = 0;
    int finishes = 0;
    int dismissals = 0;
};

TEST_F(OnboardingViewTest, EachStepShowsItsTitleSubtitleButtonsAndCards) {
    struct Step {
        std::string title;
        std::string subtitle;
        std::string primary;
        bool back;
        std::size_t cards;
    };
    const Step steps[] = {
        {"Protect your time", "Let Tidewell block distractions when you want to focus, rest, or switch off.",
         "Continue", false, 1},
        {"What distracts you?", "Choose apps, sites, or categories you want to block.", "Continue", true, 3},
        {"Your day", "Set your usual sleep and work times.", "Continue", true, 1},
        {"Your deep work goal", "Choose a baseline and an ideal for each week.", "Continue", true, 1},
        {"Review your plan", "Check your choices, then create your routines.", "Create routines", true, 1},
    };
    show(onboarding(MacAccountOnboardingMode::full, {{.id = "social", .name = "Social"}}));
    chooseAnApp();
    // The progress fraction is the step's position over five, e.g. 3/5=0.6 on "Your day". The last
    // step is not pressed, so completion never starts. The app chosen beforehand lets the
    // distractions step pass.
    for (const auto& step : steps) {
        stepTitle = step.title;
        EXPECT_TRUE(shows(step.title));
        EXPECT_TRUE(shows(step.subtitle)) << step.title;
        EXPECT_EQ(primaryTitle(), step.primary) << step.title;
        EXPECT_EQ(button("Back") != nullptr, step.back) << step.title;
        EXPECT_EQ(cards(), step.cards) << step.title;
        const auto* progress = tree().find<kind::ProgressView>();
        EXPECT_DOUBLE_EQ(*progress->as<kind::ProgressView>()->fraction, (&step - steps + 1) / 5.0) << step.title;
        // With one filter, the distractions step holds three cards: apps, sites and categories.
        if (&step != &steps[4]) pressPrimary();
    }
    press("Back");
    EXPECT_TRUE(shows("Your deep work goal"));
}

TEST_F(OnboardingViewTest, DistractionsShowTwoCardsWithoutFiltersAndTheAppsLineFollowsTheCount) {
    show(onboarding(MacAccountOnboardingMode::full));
    pressPrimary();
    stepTitle = "What distracts you?";
    // With no filters the categories card is left out.
    EXPECT_EQ(cards(), 2u);
    EXPECT_FALSE(shows("Categories"));
    EXPECT_TRUE(shows("Select at least one app."));
    EXPECT_NE(button("Select apps"), nullptr);

    chooseAnApp();
    // The app line uses the singular for one app.
    EXPECT_TRUE(shows("1 app selected."));
    EXPECT_NE(button("Change apps"), nullptr);
    ASSERT_TRUE(selectionStore->add(chosen("org.example.Atlas", "Atlas"), selectionId));
    settle();
    EXPECT_TRUE(shows("2 apps selected."));
}

TEST_F(OnboardingViewTest, SitesBecomeChipsThatRemoveThemselvesAndReturnAddsNothing) {
    show(onboarding(MacAccountOnboardingMode::full));
    pressPrimary();
    // The field is read by its card's title; its placeholder is only an example.
    const std::string page = platform::ui::HtmlPage::body(tree()).html;
    const auto input = page.find(R"(placeholder="example.com")");
    ASSERT_NE(input, std::string::npos);
    // Cuts out the tag from the last "<input" before the placeholder up to the next '>'. This
    // checks the label of that field alone.
    const std::string tag =
        page.substr(page.rfind("<input", input), page.find('>', input) - page.rfind("<input", input));
    EXPECT_NE(tag.find(R"(aria-label="Blocked sites")"), std::string::npos) << tag;
    EXPECT_EQ(tag.find(R"(aria-label="example.com")"), std::string::npos) << tag;
    const Node* field = tree().find<kind::TextField>();
    host->type(*field, "  example.com ");
    settle();
    // Submitting the field with Return must not add the site.
    host->submit(*tree().find<kind::TextField>());
    settle();
    EXPECT_EQ(tree().find<kind::FlowStack>(), nullptr) << "Return adds nothing";

    // Add trims the text into a chip and empties the field, which disables Add.
    press("Add");
    const Node* chips = tree().find<kind::FlowStack>();
    ASSERT_NE(chips, nullptr);
    EXPECT_EQ(chips->as<kind::FlowStack>()->spacing, 8);
    EXPECT_NE(chips->findText("example.com"), nullptr);
    EXPECT_FALSE(host->press(*button("Add"))) << "disabled while the field is empty";

    // Each chip is a button named by its site, and pressing it removes that site.
    press("example.com");
    EXPECT_EQ(tree().find<kind::FlowStack>(), nullptr);
}

TEST_F(OnboardingViewTest, TheReviewCountsAppsSitesAndCategories) {
    show(onboarding(MacAccountOnboardingMode::full,
                    {{.id = "social", .name = "Social"}, {.id = "news", .name = "News"}}));
    pressPrimary();
    chooseAnApp();
    // Toggles News on; the filters are drawn as checkboxes.
    host->toggle(*tree().findText("News")->enclosing<kind::Toggle>());
    settle();
    EXPECT_EQ(tree().findText("News")->enclosing<kind::Toggle>()->environment.toggleStyle,
              platform::ui::ToggleStyle::checkbox);
    // Three presses lead from distractions to the review. The review line uses plural words even
    // for a count of 1.
    for (int step = 1; step < 4; ++step) pressPrimary();
    EXPECT_TRUE(shows("1 apps · 0 sites · 1 categories"));
}

TEST_F(OnboardingViewTest, TimesAndGoalsStartFromTheDraftAndStayInRange) {
    show(onboarding(MacAccountOnboardingMode::full));
    // Choosing the app first lets the distractions step pass, so two presses reach the day step.
    chooseAnApp();
    pressPrimary();
    pressPrimary();
    // The eight pickers hold four hour and minute pairs taken from the draft's defaults. Each hour
    // picker offers "00" to "23".
    EXPECT_EQ(pickerValues(), (std::vector<std::string>{"07", "00", "23", "00", "09", "00", "17", "00"}));
    const auto* hour = tree().find<kind::Picker>()->as<kind::Picker>();
    EXPECT_EQ(hour->options.size(), 24u);
    EXPECT_EQ(hour->options.front(), "00");

    pressPrimary();
    EXPECT_TRUE(shows("3h"));
    EXPECT_TRUE(shows("5h"));
    // Twenty presses drive each stepper to its limit. The goal hours clamp to 1h through 8h and
    // the days to 1 through 7.
    for (int press = 0; press < 20; ++press) host->decrement(*stepper("Baseline hours"));
    for (int press = 0; press < 20; ++press) host->increment(*stepper("Ideal hours"));
    for (int press = 0; press < 20; ++press) host->increment(*stepper("Days per week"));
    settle();
    EXPECT_TRUE(shows("1h"));
    EXPECT_TRUE(shows("8h"));
    EXPECT_TRUE(shows("7"));
    host->increment(*stepper("Baseline hours"));
    settle();
    // One step adds half an hour.
    EXPECT_TRUE(shows("1.5h"));
    for (int press = 0; press < 20; ++press) host->increment(*stepper("Baseline hours"));
    for (int press = 0; press < 20; ++press) host->decrement(*stepper("Days per week"));
    settle();
    // Texts inside steppers, in tree order: baseline, ideal, days.
    EXPECT_EQ(texts([](const Node& node) { return node.enclosing<kind::Stepper>() != nullptr; }),
              (std::vector<std::string>{"8h", "8h", "1"}));
}

TEST_F(OnboardingViewTest, CompletionThatFailsKeepsTheStepAndThatSucceedsFinishesOnce) {
    show(onboarding(MacAccountOnboardingMode::desktopApps));
    EXPECT_EQ(primaryTitle(), "Set up this Mac");
    // Without an app the desktop completion is not called.
    pressPrimary();
    EXPECT_TRUE(shows("Choose at least one app for this Mac to continue."));
    EXPECT_EQ(desktopCompletions, 0);

    chooseAnApp();
    completionAnswer = false;
    // A failed completion leaves the step in place with no overlay and no message. The button
    // stays usable.
    pressPrimary();
    EXPECT_EQ(desktopCompletions, 1);
    EXPECT_EQ(finishes, 0);
    EXPECT_FALSE(shows("Creating your routines"));
    EXPECT_FALSE(shows("Choose at least one app for this Mac to continue."));
    EXPECT_TRUE(shows("Choose apps for this Mac"));

    completionAnswer = true;
    EXPECT_TRUE(pressPrimary()) << "the button is enabled again";
    EXPECT_EQ(desktopCompletions, 2);
    EXPECT_EQ(finishes, 1);
}

TEST_F(OnboardingViewTest, TheFullCompletionAwaitsTheHostWithTheOverlayAndTheButtonDisabled) {
    auto view = onboarding(MacAccountOnboardingMode::full);
    // The timer never expires on its own, so the completion waits until cancel releases it.
    // redirect_error swallows the cancellation error.
    auto release =
        std::make_shared<boost::asio::steady_timer>(mainActor.context(), boost::asio::steady_timer::time_point::max());
    view.onCompleteFullOnboarding = [this, release](MacAccountOnboardingDraft draft) -> boost::asio::awaitable<bool> {
        completedDrafts.push_back(std::move(draft));
        boost::system::error_code ignored;
        co_await release->async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ignored));
        co_return true;
    };
    show(view);
    chooseAnApp();
    // Four presses cross steps 0 to 3, and the fifth starts the completion from the review.
    for (int step = 0; step < 5; ++step) pressPrimary();
    EXPECT_TRUE(shows("Creating your routines"));
    EXPECT_TRUE(shows("Setting up your plan."));
    // The primary button is refused while the completion is running.
    EXPECT_FALSE(host->press(*primaryButton()));
    ASSERT_EQ(completedDrafts.size(), 1u);
    // Only an app was chosen, and apps live in the selection store, so the draft equals a default
    // one.
    EXPECT_EQ(completedDrafts.front(), MacAccountOnboardingDraft{});

    release->cancel();
    settle();
    EXPECT_FALSE(shows("Creating your routines"));
    EXPECT_EQ(finishes, 1);
}

TEST_F(OnboardingViewTest, APreviewFinishesAtOnceWithoutCompleting) {
    auto view = onboarding(MacAccountOnboardingMode::desktopApps);
    view.isPreviewMode = true;
    show(view);
    chooseAnApp();
    // A preview calls onFinish directly and skips the completion callback.
    pressPrimary();
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(desktopCompletions, 0);
    EXPECT_FALSE(shows("Creating your routines"));
}

TEST_F(OnboardingViewTest, TheBannerShowsTheStepsMessageBeforeTheHostsErrorAndClosesThroughTheHost) {
    auto view = onboarding(MacAccountOnboardingMode::desktopApps);
    view.setupError = "Tidewell could not save your app selections.";
    show(view);
    EXPECT_TRUE(shows("Review setup"));
    EXPECT_TRUE(shows("Tidewell could not save your app selections."));

    // The failed step's message replaces the host's error in the banner.
    pressPrimary();
    EXPECT_TRUE(shows("Choose at least one app for this Mac to continue."));
    EXPECT_FALSE(shows("Tidewell could not save your app selections."));

    // Closing calls the host's dismissal callback. The view cannot drop the host's error itself,
    // so that error shows again while the host still passes it.
    press("Close review notice");
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(shows("Tidewell could not save your app selections.")) << "the host still passes it";
}

TEST_F(OnboardingViewTest, TheAppsStepOpensTheSelectionScreenOnTheOnboardingsOwnBlocklist) {
    writeEntry(systemApps, "org.example.Editor", "Editor");
    show(onboarding(MacAccountOnboardingMode::desktopApps));
    press("Select apps");
    EXPECT_TRUE(shows("Choose apps"));
    EXPECT_TRUE(shows("Pick the apps you want Tidewell to block on this Mac."));
    // finishScan lets the app scan end, so the Add button for the written entry appears.
    finishScan();
    press("Add Editor");
    EXPECT_EQ(selectionStore->apps(selectionId).size(), 1u);

    // Done goes back to the apps step with the count updated.
    press("Done");
    EXPECT_TRUE(shows("1 app selected."));
    EXPECT_TRUE(shows("Choose apps for this Mac"));
}

TEST_F(OnboardingViewTest, TheCompletionScreenFinishesThroughItsButton) {
    show(MacAccountOnboardingCompletionView{.buttonTitle = "Go to Focus", .onFinish = [this] { ++finishes; }});
    EXPECT_TRUE(shows("Welcome to Tidewell"));
    EXPECT_TRUE(shows("You're all ready to go."));
    EXPECT_TRUE(shows("Your blocks and routines are ready."));
    press("Go to Focus");
    EXPECT_EQ(finishes, 1);
}

// The seal's white check stands out (3:1, as a symbol must) on the seal, and the seal on the window, in both
// appearances.
TEST_F(OnboardingViewTest, TheSealsCheckAndTheSealStandOutInBothAppearances) {
    // Finds the seal as the Image with that system name. Its colour is resolved in each scheme and
    // compared against white for the check and against the window background for the seal.
    show(MacAccountOnboardingCompletionView{.buttonTitle = "Go to Focus", .onFinish = [] {}});
    const Node* seal = tree().find([](const Node& node) {
        const auto* image = node.as<kind::Image>();
        return image && image->systemName == "checkmark.seal.fill";
    });
    ASSERT_NE(seal, nullptr);
    ASSERT_TRUE(seal->environment.foregroundColor.has_value());
    const platform::ui::Rgba white{1, 1, 1, 1};
    const platform::ui::Rgba clear{0, 0, 0, 0};
    for (const auto scheme : {platform::ui::ColorScheme::light, platform::ui::ColorScheme::dark}) {
        const platform::ui::Rgba fill = seal->environment.foregroundColor->resolve(scheme);
        const platform::ui::Rgba window = tidewellBackground().resolve(scheme);
        const char* appearance = scheme == platform::ui::ColorScheme::dark ? "dark" : "light";
        EXPECT_GE(contrast(white, clear, fill), 3) << "the check in " << appearance;
        EXPECT_GE(contrast(fill, clear, window), 3) << "the seal in " << appearance;
    }
}

TEST_F(OnboardingViewTest, TheWebOnboardingPageOpensOnceOnAppearAndOnEveryPress) {
    std::vector<std::string> opened;
    const auto url = *platform::URL::fromString("https://tidewell.app/onboarding");
    // The view calls openOnboarding with its URL.
    show(MacWebOnboardingRequiredView{.onboardingURL = url, .openOnboarding = [&](const platform::URL& page) {
                                          opened.push_back(page.absoluteString());
                                      }});
    settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://tidewell.app/onboarding"}));
    EXPECT_TRUE(shows("Finish setup on the web"));
    press("Open Tidewell on the web");
    press("Open Tidewell on the web");
    // One open on appear plus one for each of the two presses makes three.
    EXPECT_EQ(opened.size(), 3u);
}

}  // namespace
}  // namespace tidewell
