/*
 * Drives the onboarding flow's state without any view. continueOnboarding takes the current app
 * count and a preview flag and checks the current step. It then advances the step, stays with a
 * validationMessage, or, on the last step, reports completing or finished. Full mode runs steps 0
 * to 4. In the desktop-apps cases step 0 is already the step that ends the flow. The flow's draft
 * holds the answers that the checks read. Further tests cover goBack, site entry with
 * normalizedSiteURLs, and how bannerMessage picks between the step's message and the host's setup
 * error.
 */
#include "onboarding/MacAccountOnboardingFlow.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace tidewell {
namespace {

using Continuation = MacAccountOnboardingFlow::Continuation;
using Mode = MacAccountOnboardingMode;

// The exact texts the flow puts in validationMessage; the tests compare them character for
// character.
constexpr auto noApps = "Choose at least one app for this Mac to continue.";
constexpr auto idealBelowBaseline = "Your ideal hours must be at least your baseline.";
constexpr auto sameWorkTimes = "Work start and finish cannot be the same.";

TEST(MacAccountOnboardingFlowTest, ContinueChecksTheStepThenMovesOnOrSaysHowTheFlowEnds) {
    // apps and preview are the arguments to continueOnboarding. answer edits the draft before the
    // call. The last three fields are the expected return value, step and message.
    struct Case {
        std::string name;
        Mode mode;
        int step;
        std::size_t apps;
        bool preview;
        std::function<void(MacAccountOnboardingDraft&)> answer;
        Continuation continuation;
        int stepAfter;
        std::optional<std::string> message;
    };
    const auto none = [](MacAccountOnboardingDraft&) {};
    // A few rules stand out in this table. Only the app count gates the distractions step. The day
    // step rejects only equal work hours, so 22 to 6 passes. The goal step needs the maximum at
    // least the minimum, so equal values pass. Ending a preview returns finished instead of
    // completing, and the step stays where it is.
    const Case cases[] = {
        {"desktop apps without an app", Mode::desktopApps, 0, 0, false, none, Continuation::stayed, 0, noApps},
        {"desktop apps with an app", Mode::desktopApps, 0, 1, false, none, Continuation::completing, 0, {}},
        {"desktop apps previewed", Mode::desktopApps, 0, 2, true, none, Continuation::finished, 0, {}},
        {"the introduction always moves on", Mode::full, 0, 0, false, none, Continuation::advanced, 1, {}},
        {"distractions without an app, even with sites and categories", Mode::full, 1, 0, false,
         [](auto& draft) {
             draft.urls = {"example.com"};
             draft.selectedFilterIDs = {"social"};
         },
         Continuation::stayed, 1, noApps},
        {"distractions with an app", Mode::full, 1, 1, false, none, Continuation::advanced, 2, {}},
        {"work from 9:00 to 9:00", Mode::full, 2, 1, false,
         [](auto& draft) {
             draft.workStartHour = 9;
             draft.workEndHour = 9;
         },
         Continuation::stayed, 2, sameWorkTimes},
        {"work from 22:00 to 6:00",
         Mode::full,
         2,
         1,
         false,
         [](auto& draft) {
             draft.workStartHour = 22;
             draft.workEndHour = 6;
         },
         Continuation::advanced,
         3,
         {}},
        {"bed and wake times are never checked",
         Mode::full,
         2,
         1,
         false,
         [](auto& draft) {
             draft.bedTimeHour = 7;
             draft.wakeTimeHour = 7;
         },
         Continuation::advanced,
         3,
         {}},
        {"the days step ignores the app count", Mode::full, 2, 0, false, none, Continuation::advanced, 3, {}},
        {"an ideal of 4.5 below a baseline of 5", Mode::full, 3, 1, false,
         [](auto& draft) {
             draft.balancedDayMinHours = 5.0;
             draft.balancedDayMaxHours = 4.5;
         },
         Continuation::stayed, 3, idealBelowBaseline},
        {"equal hours pass",
         Mode::full,
         3,
         1,
         false,
         [](auto& draft) {
             draft.balancedDayMinHours = 4.0;
             draft.balancedDayMaxHours = 4.0;
         },
         Continuation::advanced,
         4,
         {}},
        {"the review completes", Mode::full, 4, 1, false, none, Continuation::completing, 4, {}},
        {"the review of a preview finishes", Mode::full, 4, 1, true, none, Continuation::finished, 4, {}},
    };
    for (const auto& testCase : cases) {
        MacAccountOnboardingFlow flow{.mode = testCase.mode, .step = testCase.step};
        testCase.answer(flow.draft);
        EXPECT_EQ(flow.continueOnboarding(testCase.apps, testCase.preview), testCase.continuation) << testCase.name;
        EXPECT_EQ(flow.step, testCase.stepAfter) << testCase.name;
        EXPECT_EQ(flow.validationMessage, testCase.message) << testCase.name;
        // isCompleting is set exactly when the call returns completing, so a finished preview
        // leaves it false.
        EXPECT_EQ(flow.isCompleting, testCase.continuation == Continuation::completing) << testCase.name;
    }
}

TEST(MacAccountOnboardingFlowTest, BackAndALaterSuccessClearTheMessage) {
    MacAccountOnboardingFlow flow{.mode = Mode::full, .step = 1};
    // With no app on step 1 the flow stays and sets the message.
    flow.continueOnboarding(0, false);
    ASSERT_TRUE(flow.validationMessage);
    flow.goBack();
    EXPECT_EQ(flow.step, 0);
    EXPECT_FALSE(flow.validationMessage);

    flow.step = 1;
    flow.continueOnboarding(0, false);
    // The failure is followed by a success, which advances the step and clears the message.
    flow.continueOnboarding(1, false);
    EXPECT_EQ(flow.step, 2);
    EXPECT_FALSE(flow.validationMessage);
}

TEST(MacAccountOnboardingFlowTest, SitesAreTrimmedAndExactRepeatsIgnored) {
    MacAccountOnboardingFlow flow;
    // Each call replaces the field text and then tries to add it.
    const auto type = [&](std::string text) {
        flow.siteInput = std::move(text);
        flow.addSite();
    };
    // Trimming strips spaces and the newline, and a successful add empties the field.
    type("  example.com \n");
    EXPECT_EQ(flow.siteInput, "");
    type("example.com");
    EXPECT_EQ(flow.siteInput, "example.com") << "a repeat stays in the field";
    // Text that is only whitespace cannot be added and is left in the field.
    type("   ");
    EXPECT_EQ(flow.siteInput, "   ");
    EXPECT_FALSE(flow.canAddSite());
    type("Example.com");
    type("news.example");
    EXPECT_EQ(flow.draft.urls, (std::vector<std::string>{"example.com", "Example.com", "news.example"}));
    EXPECT_EQ(normalizedSiteURLs(flow.draft.urls).size(), 3u) << "letter case makes another site";

    flow.removeSite("example.com");
    EXPECT_EQ(flow.draft.urls, (std::vector<std::string>{"Example.com", "news.example"}));
    // Trims, drops blanks and repeats, and returns "a" before "b" although "b" came first.
    EXPECT_EQ(normalizedSiteURLs({" b ", "a", "", "b", "  "}), (std::vector<std::string>{"a", "b"}));
}

TEST(MacAccountOnboardingFlowTest, TheBannerPrefersAStandingValidationMessageOverTheSetupError) {
    MacAccountOnboardingFlow flow;
    // The arguments are the host's setup error and the current app count. With no step message the
    // host's error passes through.
    EXPECT_EQ(flow.bannerMessage(std::nullopt, 0), std::nullopt);
    EXPECT_EQ(flow.bannerMessage("Host error", 0), "Host error");
    flow.step = 1;
    EXPECT_EQ(flow.continueOnboarding(0, false), MacAccountOnboardingFlow::Continuation::stayed);
    const std::string noApp = "Choose at least one app for this Mac to continue.";
    EXPECT_EQ(flow.bannerMessage("Host error", 0), noApp);
    // An app chosen afterwards puts the step right: its message goes, and comes back with the app removed.
    EXPECT_EQ(flow.bannerMessage(std::nullopt, 1), std::nullopt);
    EXPECT_EQ(flow.bannerMessage("Host error", 1), "Host error");
    EXPECT_EQ(flow.bannerMessage(std::nullopt, 0), noApp);
}

}  // namespace
}  // namespace tidewell
