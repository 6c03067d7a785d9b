#include "app/settings/LaunchAtLoginSettingsControl.h"
#include "app/settings/TidewellSettingsView.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/SystemAppComponents.h"

#include "app/support/ServedMenuBarFixture.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/ui/ViewHost.h"
#include "support/browser/AccessibilityAudit.h"
#include "support/browser/HeldPageSockets.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tidewell::app {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using testing::BrowserTab;
using testing::countdownSession;
using testing::startOfTest;

// Both windows served on one loopback server, over in-memory stores except for
// the login item: the real autostart entry in a config home of the test's own.
class SettingsPageTest : public testing::ServedMenuBarFixture {
protected:
    SettingsPageTest() {
        components.launchAtLogin = system.launchAtLoginController();
        window->openSettings = [this] { settings.open(); };
        launchSignedIn();
    }

    asio::awaitable<BrowserTab> openSettingsPage() {
        BrowserTab tab = co_await browser.open(served.server().pageURL(SettingsWindow::pageName));
        co_await tab.waitFor("document.body.innerText.includes('Check for Updates')");
        co_return tab;
    }

    std::filesystem::path autostartEntry() const { return home / "config" / "autostart" / "tidewell.desktop"; }
    static std::string buttonIs(std::string_view title, bool enabled) {
        return fmt::format(
            "[...document.querySelectorAll('button')].find((b) => b.innerText.trim() === {})?.ariaDisabled === {}",
            js(title), enabled ? "null" : "'true'");
    }
    static std::string shows(std::string_view text, bool shown = true) {
        return fmt::format("{}document.body.innerText.includes({})", shown ? "" : "!", js(text));
    }
    static std::string loginToggleIs(bool on) {
        return fmt::format("document.querySelector('input[type=checkbox]')?.checked === {}", on ? "true" : "false");
    }
    // The browser turns a switch at the click; only Tidewell writes the entry, and then shows the switch, at rest,
    // in a render of its own after the one the click was made on.
    asio::awaitable<void> waitForTheLoginItem(BrowserTab& tab, bool on, int clickedOn) {
        co_await platform::untilTrue([&] { return std::filesystem::exists(autostartEntry()) == on; });
        co_await tab.waitFor(fmt::format(
            "Number(document.documentElement.dataset.version) > {} && {} && "
            "!document.querySelector('input[type=checkbox]').disabled && !document.querySelector('progress')",
            clickedOn, loginToggleIs(on)));
    }
    static asio::awaitable<int> shownVersion(BrowserTab& tab) {
        co_return std::stoi((co_await tab.evaluate("document.documentElement.dataset.version")).get<std::string>());
    }
    // GCC 12 cannot keep an initializer list in a coroutine frame, hence the pack.
    template <class... Conditions>
    static std::string allOf(const std::string& first, const Conditions&... rest) {
        return (first + ... + (" && " + std::string(rest)));
    }

    testing::TemporaryFolder home;
    platform::InMemoryProcessEnvironment environment{{{"HOME", home.path().string()},
                                                      {"XDG_CONFIG_HOME", (home / "config").string()},
                                                      {"XDG_DATA_HOME", (home / "data").string()}}};
    SystemAppComponents system{mainActor, clock, environment, runtime.path(), nullptr};
    SettingsWindow settings{served,
                            TidewellSettingsView{.commandCenter = commandCenter,
                                                 .launchAtLoginController = system.launchAtLoginController()},
                            mainActor,
                            clock,
                            runtime.path(),
                            recordOpened,
                            components.logger()};
};

TEST_F(SettingsPageTest, EnabledStatesAndCaptionsFollowSignInAndBlockingWithinOneRefresh) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openSettingsPage();
        co_await tab.waitFor(allOf(buttonIs("Advance Focus Timer", true), shows("Uses the current timer state."),
                                   buttonIs("Quit Tidewell", true), buttonIs("Clear Local App Blocking Data", false),
                                   shows("Clears local app selections stored on this Mac."),
                                   shows("Quit is unavailable while Tidewell is actively blocking.", false)));
        co_await testing::expectAccessibleLightAndDark(tab, "Settings window");
        // The window's title, then its sections, one level below.
        const auto levels = co_await testing::headingLevels(tab);
        EXPECT_EQ(levels.empty() ? 0 : levels.front(), 1);
        for (std::size_t index = 1; index < levels.size(); ++index)
            EXPECT_LE(levels[index], levels[index - 1] + 1) << "heading " << index;

        deliver(countdownSession(FocusSessionState::focus, 1500s));
        co_await tab.waitFor(allOf(buttonIs("Quit Tidewell", false),
                                   shows("Quit is unavailable while Tidewell is actively blocking."),
                                   shows("Local app blocking data can be cleared after the active block ends.")));

        // The period ends: the next tick of the one-second refresh lifts the block.
        clock.advance(1500s);
        co_await tab.waitFor(allOf(buttonIs("Quit Tidewell", true),
                                   shows("Quit is unavailable while Tidewell is actively blocking.", false),
                                   shows("Clears local app selections stored on this Mac.")));

        components.auth->signOut();
        co_await tab.waitFor(allOf(buttonIs("Advance Focus Timer", false),
                                   shows("Sign in from the menu bar before using timer commands.")));
        EXPECT_FALSE(commandCenter->canAdvanceTimer());
        EXPECT_TRUE(commandCenter->canQuit());
    }());
}

// A quit asked for in the Settings window while a change waits asks there, with the menu-bar page closed; with no
// page open at all, the alert opens the menu-bar page.
TEST_F(SettingsPageTest, AQuitWhileAChangeWaitsAsksWhereItWasAskedForOrOpensThePage) {
    const std::string alert = "document.querySelector('[role=alertdialog]')";
    const std::string asks = alert + "?.innerText.includes('Quit and lose your routine change?') === true";
    testing::holdARoutineChange(components, delegate, mainActor);
    commandCenter->quit();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].ends_with("/" + std::string(ServedMenuBarWindow::pageName) + ".html"));
    window->dismissAlert();
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openSettingsPage();
        co_await tab.evaluate(
            "[...document.querySelectorAll('button')].find(b => b.innerText.trim() === 'Quit Tidewell').click()");
        co_await tab.waitFor(asks);
        co_await tab.waitUntilSettled();
        EXPECT_TRUE((co_await tab.evaluate("document.activeElement?.innerText.trim() === 'Keep Running'")).get<bool>());
        co_await testing::expectAccessibleLightAndDark(tab, "quit alert in the Settings window");
        co_await tab.press("Escape");
        co_await tab.waitFor(alert + " === null");
    }());
    EXPECT_EQ(opened.size(), 1u) << "the page that asked shows the alert: no other opens";
    EXPECT_EQ(terminations, 0);
}

TEST_F(SettingsPageTest, TheToggleWritesAndRemovesTheAutostartEntry) {
    // The first launch turned launching at login on by itself; the user then removes the entry by hand.
    ASSERT_TRUE(std::filesystem::exists(autostartEntry()));
    std::filesystem::remove(autostartEntry());
    run([&]() -> asio::awaitable<void> {
        // Opening the page reads the login item again.
        BrowserTab tab = co_await openSettingsPage();
        co_await tab.waitFor(loginToggleIs(false));

        int version = co_await shownVersion(tab);
        co_await tab.click("input[type=checkbox]");
        co_await waitForTheLoginItem(tab, true, version);
        std::ifstream file(autostartEntry());
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_NE(text.str().find("\nExec="), std::string::npos);
        EXPECT_EQ(std::filesystem::status(autostartEntry()).permissions() & std::filesystem::perms::group_all,
                  std::filesystem::perms::none);

        version = co_await shownVersion(tab);
        co_await tab.click("input[type=checkbox]");
        co_await waitForTheLoginItem(tab, false, version);
    }());
}

// A click made while the page connects again, as after a lost connection, reaches Tidewell once it opens.
TEST_F(SettingsPageTest, TheToggleClickedWhileThePageConnectsAgainWritesTheEntryOnceItOpens) {
    std::filesystem::remove(autostartEntry());
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await openSettingsPage();
        co_await testing::holdablePageSockets(tab, served.server().pageURL(SettingsWindow::pageName));
        co_await tab.waitFor(loginToggleIs(false));
        co_await testing::dropAndHoldPageSocket(tab);
        const int version = co_await shownVersion(tab);
        co_await tab.click("input[type=checkbox]");
        EXPECT_FALSE(std::filesystem::exists(autostartEntry()));

        co_await testing::releasePageSocket(tab);
        co_await waitForTheLoginItem(tab, true, version);
    }());
}

// While the login item changes, its spinner says what is under way.
TEST_F(SettingsPageTest, TheSpinnerOfAChangingLoginItemIsNamed) {
    served.server().serve("updating",
                          std::make_shared<platform::ServedWindow>(
                              platform::ui::ViewHost::create(
                                  LaunchAtLoginSettingsControl{LaunchAtLoginState::Updating{false}, [](bool) {}, [] {}},
                                  mainActor, clock),
                              "Tidewell Settings", components.logger()));
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(served.server().pageURL("updating"));
        co_await tab.waitFor(shows("Open Tidewell at login") + " && document.querySelector('progress') !== null");
        const auto read = co_await testing::readControls(tab);
        EXPECT_NE(std::ranges::find(read, testing::ReadControl{"progressbar", "Updating Open Tidewell at login", ""}),
                  read.end());
        co_await testing::expectAccessibleLightAndDark(tab, "login item changing");
    }());
}

TEST_F(SettingsPageTest, TheMenusSettingsEntryAndItsShortcutOpenTheSettingsPage) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(served.server().pageURL(ServedMenuBarWindow::pageName));
        co_await tab.waitFor("document.getElementById('tw-menu-button') !== null");
        co_await tab.click("#tw-menu-button");
        co_await tab.waitFor("document.getElementById('tw-menu').checkVisibility({opacityProperty: true})");
        co_await tab.click("#tw-menu-settings");
        co_await platform::untilTrue([&] { return opened.size() == 1; });
        co_await tab.press(",", true);
        co_await platform::untilTrue([&] { return opened.size() == 2; });

        // What the browser is sent to is the bootstrap file, never the page's secret address.
        EXPECT_EQ(opened[0], opened[1]);
        EXPECT_TRUE(opened[0].starts_with("file://" + runtime.path().string()));
        EXPECT_EQ(opened[0].find(served.server().pageURL(SettingsWindow::pageName)), std::string::npos);
        BrowserTab settingsTab = co_await browser.open(opened[0]);
        co_await settingsTab.waitFor(allOf("document.title === 'Tidewell Settings'", shows("Check for Updates")));
    }());
    EXPECT_EQ(served.server().connectionCount(SettingsWindow::pageName), 1u);
}

TEST_F(SettingsPageTest, AWrongSecretOrHostIsRefused) {
    const std::string page = served.server().pageURL(SettingsWindow::pageName);
    const std::string origin = fmt::format("http://127.0.0.1:{}", served.server().port());
    const std::string secret = page.substr(origin.size() + 1, 64);
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(origin + "/" + std::string(64, '0') + "/settings/");
        co_await tab.waitFor(shows("This Tidewell page has expired"));
        co_await tab.navigate(fmt::format("http://localhost:{}/{}/settings/", served.server().port(), secret));
        co_await tab.waitFor(shows("Wrong address"));
    }());
    EXPECT_EQ(served.server().connectionCount(SettingsWindow::pageName), 0u);
}

}  // namespace
}  // namespace tidewell::app
