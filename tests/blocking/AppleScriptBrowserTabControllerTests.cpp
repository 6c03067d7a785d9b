#include "blocking/browser/AppleScriptBrowserTabController.h"
#include "blocking/support/InMemoryBrowsers.h"

#include <gtest/gtest.h>

namespace tidewell {
namespace {

using platform::URL;

// The address read, or a failed test when the read fails.
std::optional<URL> readTab(AppleScriptBrowserTabController& tab) {
    auto url = tab.currentTabURL();
    EXPECT_TRUE(url.has_value()) << url.error().errorDescription();
    return url.value_or(std::nullopt);
}

class AppleScriptBrowserTabControllerTest : public ::testing::Test {
protected:
    AppleScriptBrowserTabController controller(std::size_t index) {
        return AppleScriptBrowserTabController{BrowserAutomationTarget::supportedBrowsers().at(index), workspace,
                                               browsers};
    }

    std::shared_ptr<platform::InMemoryWorkspace> workspace = std::make_shared<platform::InMemoryWorkspace>();
    std::shared_ptr<testing::InMemoryBrowsers> browsers = std::make_shared<testing::InMemoryBrowsers>(workspace);
};

TEST_F(AppleScriptBrowserTabControllerTest, ScriptsNameTheCurrentTabForSafariAndTheActiveTabForChromium) {
    struct Case {
        std::size_t index;
        std::string read;
        std::string set;
    };
    for (const auto& [index, read, set] : std::initializer_list<Case>{
             {0,
              "tell application id \"com.apple.Safari\"\n"
              "    if (count of windows) = 0 then return \"\"\n"
              "    return URL of current tab of front window\n"
              "end tell",
              "tell application id \"com.apple.Safari\"\n"
              "    if (count of windows) = 0 then return\n"
              "    set URL of current tab of front window to \"https://tidewell.example/blocked-page?type=focus\"\n"
              "end tell"},
             {1,
              "tell application id \"com.google.Chrome\"\n"
              "    if (count of windows) = 0 then return \"\"\n"
              "    return URL of active tab of front window\n"
              "end tell",
              "tell application id \"com.google.Chrome\"\n"
              "    if (count of windows) = 0 then return\n"
              "    set URL of active tab of front window to \"https://tidewell.example/blocked-page?type=focus\"\n"
              "end tell"},
         }) {
        auto tab = controller(index);
        browsers->launch(tab.target().bundleIdentifier, "https://example.com/");
        browsers->sources.clear();

        EXPECT_EQ(readTab(tab), URL::fromString("https://example.com/"));
        ASSERT_TRUE(tab.setCurrentTabURL(URL::fromString("https://tidewell.example/blocked-page?type=focus").value()));

        EXPECT_EQ(browsers->sources, (std::vector{read, set}));
        EXPECT_EQ(browsers->browser(tab.target().bundleIdentifier).frontTab,
                  "https://tidewell.example/blocked-page?type=focus");
    }
}

TEST_F(AppleScriptBrowserTabControllerTest, BrowserThatIsNotRunningIsNeverScripted) {
    auto tab = controller(1);
    browsers->launch("com.apple.Safari", "https://example.com/");
    browsers->launch("com.google.Chrome.canary", "https://example.com/");

    EXPECT_EQ(readTab(tab), std::nullopt);
    EXPECT_TRUE(tab.setCurrentTabURL(URL::fromString("https://example.com/").value()));
    EXPECT_TRUE(browsers->sources.empty());
}

TEST_F(AppleScriptBrowserTabControllerTest, ReadGivesTheTrimmedURLOrNothing) {
    struct Case {
        std::optional<std::string> frontTab;
        std::optional<URL> expected;
    };
    for (const auto& [frontTab, expected] : std::initializer_list<Case>{
             {" \n https://example.com/path?q=1\r\n\t", URL::fromString("https://example.com/path?q=1")},
             {std::nullopt, std::nullopt},  // no window
             {"", std::nullopt},
             {" \n\t\u00a0", std::nullopt},
             {"not a url at all", std::nullopt},
             {"about:blank", URL::fromString("about:blank")},
         }) {
        auto tab = controller(1);
        browsers->launch("com.google.Chrome", frontTab);
        EXPECT_EQ(readTab(tab), expected) << frontTab.value_or("<no window>");
    }
}

TEST_F(AppleScriptBrowserTabControllerTest, SettingWithoutAWindowChangesNothing) {
    auto tab = controller(0);
    browsers->launch("com.apple.Safari", std::nullopt);

    EXPECT_TRUE(tab.setCurrentTabURL(URL::fromString("https://example.com/").value()));
    EXPECT_EQ(browsers->browser("com.apple.Safari").frontTab, std::nullopt);
}

TEST_F(AppleScriptBrowserTabControllerTest, FailuresReachTheCallerWithTheirDescriptions) {
    auto tab = controller(2);
    const auto url = URL::fromString("https://example.com/").value();
    auto& canary = browsers->launch("com.google.Chrome.canary", "https://example.com/");

    canary.failure =
        "{NSAppleScriptErrorMessage = \"Not authorized to send Apple events.\"; "
        "NSAppleScriptErrorNumber = -1743}";
    const auto refused = BrowserAutomationError::appleScript(*canary.failure);
    EXPECT_EQ(tab.currentTabURL().error(), refused);
    EXPECT_EQ(tab.setCurrentTabURL(url).error(), refused);
    EXPECT_EQ(refused.errorDescription(), *canary.failure);

    canary.failure.reset();
    browsers->refusesSources = true;
    const auto uncompiled = BrowserAutomationError::scriptInitializationFailed();
    EXPECT_EQ(tab.currentTabURL().error(), uncompiled);
    EXPECT_EQ(tab.setCurrentTabURL(url).error(), uncompiled);
    EXPECT_EQ(uncompiled.errorDescription(), "Unable to initialize browser automation script.");
}

}  // namespace
}  // namespace tidewell
