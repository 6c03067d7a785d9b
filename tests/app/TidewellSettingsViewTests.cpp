/*
 * Checks the settings form built from the command center, a launch-at-login controller and the
 * version info. It renders the form in a ViewHost and reads its texts, buttons and toggle. A fake
 * login item stands in for the system side; its state lives in shared counters, so the copies
 * handed to the controller and the test's own copy see the same values. The tests cover enabled
 * states and captions for each set of facts, rebuilding only on a change, the login toggle, and
 * reading the login item again when the window opens or becomes active.
 */
#include "app/settings/TidewellSettingsView.h"

#include "platform/async/MainActor.h"
#include "platform/ui/ViewHost.h"
#include "support/ViewButtons.h"
#include "support/platform/async/ManualClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tidewell::app {
namespace {

using platform::ui::Node;
namespace kind = platform::ui::kind;

// A login item whose status the test changes behind the controller's back,
// as the user does in the desktop's own settings.
struct LoginItem final : LaunchAtLoginServicing, LaunchAtLoginPreferences {
    // Status is whatever the shared counter holds. Register sets it to 1 and unregister sets it to
    // 0, and both always succeed.
    int status() const override { return *current; }
    std::expected<void, std::string> registerLoginItem() override {
        *current = 1;
        return {};
    }
    std::expected<void, std::string> unregisterLoginItem() override {
        *current = 0;
        return {};
    }
    void openSystemSettings() override { ++*settingsOpened; }
    // Reports the default as already applied and ignores requests to mark it.
    bool hasAppliedDefault() const override { return true; }
    void markDefaultApplied() override {}

    // Shared, so every copy of this item reads and writes the same status and the same settings
    // count.
    std::shared_ptr<int> current = std::make_shared<int>(0);
    std::shared_ptr<int> settingsOpened = std::make_shared<int>(0);
};

class TidewellSettingsViewTest : public ::testing::Test {
protected:
    // Each handler records its name in ran, so a press is checked by which name appears.
    TidewellSettingsViewTest() {
        center->showTidewellHandler = [this] { ran.push_back("show"); };
        center->advanceTimerHandler = [this] { ran.push_back("advance"); };
        center->checkForUpdatesHandler = [this] { ran.push_back("updates"); };
        center->reportIssueHandler = [this] { ran.push_back("report"); };
        center->clearLocalAppBlockingDataHandler = [this] { ran.push_back("clear"); };
        center->quitHandler = [this] { ran.push_back("quit"); };
    }

    // Builds a fresh host around the current center and controller; version 1.4.0 with build 212
    // shows as "v1.4.0 (212)".
    std::shared_ptr<platform::ui::ViewHost> open() {
        return platform::ui::ViewHost::create(
            TidewellSettingsView{.commandCenter = center,
                                 .launchAtLoginController = launchAtLogin,
                                 .info = platform::InfoDictionary(
                                     {{"CFBundleShortVersionString", "1.4.0"}, {"CFBundleVersion", "212"}})},
            mainActor, clock);
    }

    // The form's texts in order; a disabled button's title is marked.
    static std::vector<std::string> shown(platform::ui::ViewHost& host) {
        std::vector<std::string> texts;
        // Texts come in tree order, and a text inside a disabled button is prefixed with
        // "(disabled) ".
        for (const auto* node : host.tree().findAll([](const Node& node) { return node.is<kind::Text>(); })) {
            const auto* button = node->enclosing<kind::Button>();
            const bool disabled = button != nullptr && !button->environment.isEnabled;
            texts.push_back((disabled ? "(disabled) " : "") + node->accessibilityLabel());
        }
        return texts;
    }

    // Takes the first toggle in the tree and dereferences it, so the form must contain one.
    static const Node& loginToggle(platform::ui::ViewHost& host) { return *host.tree().find<kind::Toggle>(); }

    platform::MainActor mainActor;
    platform::ManualClock clock{platform::Clock::TimePoint{}};
    std::shared_ptr<TidewellCommandCenter> center = std::make_shared<TidewellCommandCenter>();
    LoginItem loginItem;
    // Built after loginItem, which it copies twice; the copies share its counters, so the test's
    // writes to loginItem reach the controller.
    std::shared_ptr<LaunchAtLoginController> launchAtLogin = std::make_shared<LaunchAtLoginController>(
        std::make_unique<LoginItem>(loginItem), std::make_unique<LoginItem>(loginItem));
    std::vector<std::string> ran;
};

TEST_F(TidewellSettingsViewTest, EnabledStatesAndCaptionsFollowSignInAndBlocking) {
    const std::string explanation = "Starts Tidewell automatically after you sign in to this Mac.";
    const std::string updates(TidewellSettingsView::updatesCaption);
    // Builds the full list of texts in form order; the quit caption is appended only when blocking
    // forbids quitting.
    const auto form = [&](std::string advance, std::string focusCaption, std::string apps, std::string clear,
                          std::string localCaption, std::string quit, std::vector<std::string> quitCaption) {
        std::vector<std::string> texts{"Version",
                                       "v1.4.0 (212)",
                                       "Menu Bar",
                                       "Show Tidewell",
                                       "Open Tidewell at login",
                                       explanation,
                                       std::move(advance),
                                       std::move(focusCaption),
                                       "Check for Updates",
                                       updates,
                                       "Selected Apps",
                                       std::move(apps),
                                       std::move(clear),
                                       std::move(localCaption),
                                       "Report Issue",
                                       std::move(quit)};
        texts.insert(texts.end(), quitCaption.begin(), quitCaption.end());
        return texts;
    };
    const std::string timerCaption = "Uses the current timer state.";
    const std::string signInCaption = "Sign in from the menu bar before using timer commands.";
    const std::string clearable = "Clears local app selections stored on this Mac. Website routines stay in Tidewell.";
    const std::string held = "Local app blocking data can be cleared after the active block ends.";
    const std::string noQuit = "Quit is unavailable while Tidewell is actively blocking.";
    // Signing out disables advance and swaps its caption. Clear is enabled only with apps selected
    // and no block. Blocking disables quit and adds its caption.
    const struct {
        bool signedIn;
        bool blocking;
        std::int64_t apps;
        std::vector<std::string> texts;
        std::vector<std::string> pressesThatRun;
    } cases[] = {
        {false,
         false,
         0,
         form("(disabled) Advance Focus Timer", signInCaption, "0", "(disabled) Clear Local App Blocking Data",
              clearable, "Quit Tidewell", {}),
         {"show", "updates", "report", "quit"}},
        {true,
         false,
         0,
         form("Advance Focus Timer", timerCaption, "0", "(disabled) Clear Local App Blocking Data", clearable,
              "Quit Tidewell", {}),
         {"show", "advance", "updates", "report", "quit"}},
        {true,
         false,
         12,
         form("Advance Focus Timer", timerCaption, "12", "Clear Local App Blocking Data", clearable, "Quit Tidewell",
              {}),
         {"show", "advance", "updates", "clear", "report", "quit"}},
        {true,
         true,
         3,
         form("Advance Focus Timer", timerCaption, "3", "(disabled) Clear Local App Blocking Data", held,
              "(disabled) Quit Tidewell", {noQuit}),
         {"show", "advance", "updates", "report"}},
        {false,
         true,
         0,
         form("(disabled) Advance Focus Timer", signInCaption, "0", "(disabled) Clear Local App Blocking Data", held,
              "(disabled) Quit Tidewell", {noQuit}),
         {"show", "updates", "report"}},
    };
    // One window follows every change of the facts, as an open one does between refreshes.
    const auto host = open();
    for (const auto& [signedIn, blocking, apps, texts, pressesThatRun] : cases) {
        center->update(signedIn, blocking, apps);
        EXPECT_EQ(shown(*host), texts) << signedIn << blocking << apps;
        ran.clear();
        // Every button is pressed in this order, disabled ones included, so "clear" precedes
        // "report" in the expected list, and a disabled press must run nothing.
        for (const char* title : {"Show Tidewell", "Advance Focus Timer", "Check for Updates",
                                  "Clear Local App Blocking Data", "Report Issue", "Quit Tidewell"})
            host->press(*testing::findButton(host->tree(), title));
        EXPECT_EQ(ran, pressesThatRun) << signedIn << blocking << apps;
    }
}

// The refresh writes the facts every second, mostly unchanged: only a change is worth building the form again.
TEST_F(TidewellSettingsViewTest, BuiltAgainOnlyWhenAFactChanges) {
    center->update(true, false, 3);
    const auto host = open();
    // Builds the tree and drains the main actor before measuring, so the first write starts from a
    // settled render.
    host->tree();
    mainActor.runUntilIdle();
    const struct {
        bool signedIn;
        bool blocking;
        std::int64_t apps;
        bool builtAgain;
    } writes[] = {
        {true, false, 3, false}, {false, false, 3, true}, {false, false, 3, false},
        {false, true, 3, true},  {false, true, 4, true},  {false, true, 4, false},
    };
    for (const auto& [signedIn, blocking, apps, builtAgain] : writes) {
        const auto before = host->renderVersion();
        center->update(signedIn, blocking, apps);
        mainActor.runUntilIdle();
        // A write equal to the previous facts leaves the render version unchanged, and each real
        // change bumps it.
        EXPECT_EQ(host->renderVersion() != before, builtAgain) << signedIn << blocking << apps;
    }
    // The final app count of 4 is on screen.
    EXPECT_NE(host->tree().findText("4"), nullptr);
}

TEST_F(TidewellSettingsViewTest, WithoutHandlersEveryButtonDoesNothing) {
    // A fresh center replaces the one with handlers before open reads it, so the form has nothing
    // to run.
    center = std::make_shared<TidewellCommandCenter>();
    const auto host = open();
    // With the fresh center's defaults these four buttons are enabled, so each press is accepted
    // yet records nothing; advance and clear stay disabled while signed out with no apps.
    for (const char* title : {"Show Tidewell", "Check for Updates", "Report Issue", "Quit Tidewell"})
        EXPECT_TRUE(host->press(*testing::findButton(host->tree(), title))) << title;
    EXPECT_TRUE(ran.empty());
}

TEST_F(TidewellSettingsViewTest, TheToggleChangesTheLoginItem) {
    const auto host = open();
    // The login item starts at status 0, so the toggle starts off.
    ASSERT_FALSE(loginToggle(*host).as<kind::Toggle>()->isOn.get());
    // Turning the toggle on registers the item (status 1); turning it off again unregisters it
    // (status 0).
    ASSERT_TRUE(host->toggle(loginToggle(*host)));
    EXPECT_EQ(*loginItem.current, 1);
    EXPECT_TRUE(loginToggle(*host).as<kind::Toggle>()->isOn.get());
    ASSERT_TRUE(host->toggle(loginToggle(*host)));
    EXPECT_EQ(*loginItem.current, 0);
    EXPECT_FALSE(loginToggle(*host).as<kind::Toggle>()->isOn.get());
}

TEST_F(TidewellSettingsViewTest, ComingBackToTheWindowReadsTheLoginItemAgain) {
    *loginItem.current = 2;
    // A status of 2, neither 0 nor 1, is read by refresh before the window opens.
    launchAtLogin->refresh();
    const auto host = open();
    EXPECT_FALSE(loginToggle(*host).as<kind::Toggle>()->isOn.get());
    // In that state the toggle is off and refuses a change, and an "Open Login Items Settings"
    // button is offered.
    EXPECT_FALSE(host->toggle(loginToggle(*host)));
    ASSERT_TRUE(host->press(*testing::findButton(host->tree(), "Open Login Items Settings")));
    EXPECT_EQ(*loginItem.settingsOpened, 1);

    // Approved elsewhere while the window is in the background: nothing shows until it is active again.
    host->setScenePhase(platform::ui::ScenePhase::background);
    // Renders once in the background, so the status change below happens while the window is not
    // active.
    host->tree();
    *loginItem.current = 1;
    host->setScenePhase(platform::ui::ScenePhase::inactive);
    // Becoming inactive does not read the login item again.
    EXPECT_FALSE(loginToggle(*host).as<kind::Toggle>()->isOn.get());
    host->setScenePhase(platform::ui::ScenePhase::active);
    mainActor.runUntilIdle();
    // Only becoming active reads it again, once the main actor runs. With status 1 the toggle is
    // on and the settings button is gone.
    EXPECT_TRUE(loginToggle(*host).as<kind::Toggle>()->isOn.get());
    EXPECT_EQ(host->tree().findText("Open Login Items Settings"), nullptr);
}

TEST_F(TidewellSettingsViewTest, OpeningTheWindowReadsTheLoginItem) {
    *loginItem.current = 1;
    const auto host = open();
    // Opening the window reads the status once the main actor runs.
    mainActor.runUntilIdle();
    EXPECT_TRUE(loginToggle(*host).as<kind::Toggle>()->isOn.get());
}

}  // namespace
}  // namespace tidewell::app
