#include "app/popover/DetailScreens.h"
#include "app/settings/TidewellSettingsView.h"
#include "app/shell/MenuBarWindow.h"
#include "app/shell/ServedMenuBarWindow.h"
#include "app/support/KeyboardWalk.h"
#include "app/support/PopoverFixture.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/appkit/PageServer.h"
#include "platform/appkit/ServedWindow.h"
#include "support/browser/ChromiumRequirement.h"
#include "support/browser/FocusRing.h"
#include "support/browser/HeadlessChromium.h"
#include "support/browser/PagePixels.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace tidewell::app {
namespace {

namespace asio = boost::asio;
using testing::BrowserTab;
using testing::HeadlessChromium;

class FocusRingPageTest;

// The media the page sees under forced colours, in either appearance.
nlohmann::json forcedColours(bool dark) {
    return {
        {"features", nlohmann::json::array({{{"name", "forced-colors"}, {"value", "active"}},
                                            {{"name", "prefers-color-scheme"}, {"value", dark ? "dark" : "light"}}})}};
}

// A state forced colours must still show: the element in it (a script) and one like it not in it, or, for a
// control that shows its state itself (a switch), none.
struct ShownState {
    std::string what;
    std::string marked;
    std::string peer;
};

// A screen as the application shows it, words it shows once it is in the page, and the states it shows.
struct RingScreen {
    std::string name;
    std::string shows;
    std::function<platform::ui::View(FocusRingPageTest&)> make;
    std::vector<ShownState> states{};
};

// Every screen with controls served on loopback, its popover screens in the menu-bar window's panel.
class FocusRingPageTest : public testing::PopoverFixture, public ::testing::WithParamInterface<RingScreen> {
public:
    // Signed in over two blocklists and a routine that runs now, Steam chosen for the focus session's.
    void signedInWithAnAppChosen() {
        // Monday 10:00 in the account's zone: inside the routine's window.
        clock.setNow(launch + std::chrono::hours(1));
        signIn();
        loadAccount({{.id = "deep-work", .name = "Deep Work"}, {.id = "workday", .name = "Workday"}},
                    {routineOver("workday")});
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "deep-work"));
        EXPECT_TRUE(selectionStore->add(app("steam", "Steam"), "workday"));
        focusSessionStore->state = FocusSessionStore::State::loaded(FocusSession{.id = "session-1"});
        // Installed, so the picker lists it as chosen, beside one that is not.
        std::filesystem::create_directories(folder / "share" / "applications");
        std::ofstream(folder / "share" / "applications" / "steam.desktop")
            << "[Desktop Entry]\nType=Application\nName=Steam\nExec=steam\n";
        std::ofstream(folder / "share" / "applications" / "slack.desktop")
            << "[Desktop Entry]\nType=Application\nName=Slack\nExec=slack\n";
    }
    ContentView popover(PopoverState state = {}) { return contentView(std::move(state)); }
    TidewellSettingsView settingsWindow() {
        return {.commandCenter = std::make_shared<TidewellCommandCenter>(),
                .launchAtLoginController = launchAtLoginController};
    }
    PopoverDetailScreen routineScreen() {
        return {PopoverDetailScreen::Routine{macRoutines(*routineStore->snapshot, std::nullopt).front()}};
    }

protected:
    void SetUp() override {
        if (const auto missing = testing::chromiumMissing()) GTEST_SKIP() << *missing;
        if (GetParam().name == "Settings window") {
            host = platform::ui::ViewHost::create(GetParam().make(*this), mainActor, clock);
            server->serve("settings", std::make_shared<platform::ServedWindow>(host, "Settings", logger));
            page = server->pageURL("settings");
            return;
        }
        panel->setContent(GetParam().make(*this));
        panel->setAppearance({.image = std::nullopt, .title = std::nullopt, .toolTip = "Tidewell"});
        panel->show();
        servedPanel = std::make_unique<ServedMenuBarWindow>(
            panel, mainActor, clock, folder.path(), [](const platform::URL&) { return true; }, logger);
        page = servedPanel->server().pageURL(ServedMenuBarWindow::pageName);
    }

    void run(asio::awaitable<void> steps) { platform::runSteps(mainActor, std::move(steps)); }

    std::unique_ptr<platform::PageServer> server = platform::PageServer::start(mainActor, logger);
    std::shared_ptr<MenuBarWindow> panel = std::make_shared<MenuBarWindow>(std::make_shared<TidewellCommandCenter>());
    std::unique_ptr<ServedMenuBarWindow> servedPanel;
    std::string page;
    HeadlessChromium browser{mainActor.context()};
};

// Tab goes through every control of the screen in its order, in light and in dark, and the ring round each
// reads against what is next to it, whatever the control's state (chosen, selected, disabled) and surface.
TEST_P(FocusRingPageTest, EveryControlsRingReadsAgainstWhatIsNextToItInBothAppearances) {
    // Held outside the coroutine: GCC 12 cannot keep an initializer list in its frame.
    const std::array<bool, 2> appearances{false, true};
    const nlohmann::json windowSize{{"width", 1000}, {"height", 900}, {"deviceScaleFactor", 1}, {"mobile", false}};
    const nlohmann::json focusEmulation{{"enabled", true}};
    run([&]() -> asio::awaitable<void> {
        std::vector<std::string> faults;
        for (const bool dark : appearances) {
            const std::string appearance = dark ? "dark" : "light";
            BrowserTab tab = co_await browser.open(page);
            co_await tab.call("Emulation.setDeviceMetricsOverride", windowSize);
            co_await tab.call("Emulation.setFocusEmulationEnabled", focusEmulation);
            co_await tab.preferDark(dark);
            co_await tab.waitFor("document.body.innerText.includes(" + nlohmann::json(GetParam().shows).dump() + ")");
            // The page takes its appearance from Tidewell's next render: a ring shot before it would be measured
            // against the other appearance's colours.
            co_await tab.waitFor("document.documentElement.dataset.appearance === '" + appearance + "'");
            co_await tab.waitUntilSettled();
            const std::string controls = testing::keyboardControls("document");
            const int count = (co_await tab.evaluate(controls + ".length")).get<int>();
            EXPECT_GT(count, 0) << appearance;
            for (int index = 0; index < count; ++index) {
                co_await tab.press("Tab");
                co_await tab.waitUntilSettled();
                // Each Tab reaches the next control in the page's order, from where the last one lost its focus.
                EXPECT_EQ((co_await tab.evaluate(controls + ".indexOf(document.activeElement)")).get<int>(), index)
                    << appearance << ", Tab " << index + 1;
                const testing::FocusRingShot shot = co_await testing::shootFocusRing(tab);
                if (const auto fault = co_await testing::focusRingFault(tab, shot))
                    faults.push_back(appearance + ": " + *fault);
            }
            co_await tab.close();
        }
        EXPECT_EQ(faults, std::vector<std::string>{}) << GetParam().name;
    }());
}

// Held outside the coroutine: GCC 12 cannot keep an initializer list in its frame.
const RingScreen screens[] = {
    {"signed out", "Sign in with your existing Tidewell account.",
     [](FocusRingPageTest& test) { return platform::ui::View(test.popover()); }},
    {"focus tab", "Start focus",
     [](FocusRingPageTest& test) {
         test.signedInWithAnAppChosen();
         return platform::ui::View(test.popover());
     }},
    {"routines tab", "Available blocking routines.",
     [](FocusRingPageTest& test) {
         test.signedInWithAnAppChosen();
         return platform::ui::View(test.popover({.selectedTab = PopoverTab::routines}));
     }},
    {"settings tab", "Profile and account settings are managed on the website.",
     [](FocusRingPageTest& test) {
         test.signedInWithAnAppChosen();
         return platform::ui::View(test.popover({.isAdminPanelExpanded = true, .selectedTab = PopoverTab::settings}));
     }},
    {"routine editor", "Custom sites",
     [](FocusRingPageTest& test) {
         test.signedInWithAnAppChosen();
         return platform::ui::View(test.popover({.detailScreen = test.routineScreen()}));
     }},
    {"app picker", "Slack",
     [](FocusRingPageTest& test) {
         test.signedInWithAnAppChosen();
         return platform::ui::View(test.popover({.detailScreen = PopoverDetailScreen{PopoverDetailScreen::AppSelection{
                                                     AppSelectionSource{AppSelectionSource::Focus{}}}}}));
     }},
    {"Deep Work settings", "Deep Work Settings",
     [](FocusRingPageTest& test) {
         test.signedInWithAnAppChosen();
         return platform::ui::View(
             test.popover({.detailScreen = PopoverDetailScreen{PopoverDetailScreen::DeepWorkSettings{}}}));
     }},
    {"onboarding", "Choose apps for this Mac",
     [](FocusRingPageTest& test) {
         test.signedInWithAnAppChosen();
         return platform::ui::View(test.popover({.onboardingPreviewMode = MacAccountOnboardingMode::desktopApps}));
     }},
    {"Settings window", "Check for Updates",
     [](FocusRingPageTest& test) { return platform::ui::View(test.settingsWindow()); }},
};

// Under forced colours the browser paints every fill in the window's one colour and keeps outlines and borders:
// a switch still shows itself and its state, and a chosen tab, a chosen app and the running routine are framed
// more than the others.
class ForcedColoursPageTest : public FocusRingPageTest {};

TEST_P(ForcedColoursPageTest, StatesShownByColourAreAlsoShownByTheirFrame) {
    const std::array<bool, 2> appearances{false, true};
    const nlohmann::json windowSize{{"width", 1000}, {"height", 900}, {"deviceScaleFactor", 1}, {"mobile", false}};
    run([&]() -> asio::awaitable<void> {
        for (const bool dark : appearances) {
            const std::string appearance = dark ? "dark" : "light";
            BrowserTab tab = co_await browser.open(page);
            co_await tab.call("Emulation.setDeviceMetricsOverride", windowSize);
            co_await tab.call("Emulation.setEmulatedMedia", forcedColours(dark));
            co_await tab.waitFor("document.body.innerText.includes(" + nlohmann::json(GetParam().shows).dump() +
                                 ") && matchMedia('(forced-colors: active)').matches");
            for (const ShownState& state : GetParam().states) {
                if (state.peer.empty()) {
                    EXPECT_GE(co_await testing::inkAgainstSurroundings(tab, state.marked), 0.2)
                        << state.what << " is not drawn, " << appearance;
                    continue;
                }
                const double marked = co_await testing::edgeInk(tab, state.marked);
                const double peer = co_await testing::edgeInk(tab, state.peer);
                // At least most of a pixel thicker all along its edge.
                EXPECT_GE(marked, peer + 0.75) << state.what << ", " << appearance << ": its frame is " << marked
                                               << " px thick, the other's " << peer;
            }
            co_await tab.close();
        }
    }());
}

void PrintTo(const RingScreen& screen, std::ostream* out) {
    *out << screen.name;
}

std::string testName(const ::testing::TestParamInfo<RingScreen>& info) {
    std::string name;
    for (const char c : info.param.name)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, FocusRingPageTest, ::testing::ValuesIn(screens), testName);

// The element round the app row whose button is `button`: the one that draws the row's fill and outline.
std::string appRow(std::string_view button) {
    return fmt::format(
        "(b => {{ for (let e = b.parentElement; e; e = e.parentElement) if (e.querySelector(':scope > "
        ".tw-layer')) return e; }})(document.querySelector('[title={}]'))",
        nlohmann::json(button).dump());
}

const RingScreen screensWithStates[] = {
    {screens[2].name,
     screens[2].shows,
     screens[2].make,
     {{"the chosen tab", "document.querySelector('[role=tab][aria-selected=true]')",
       "document.querySelector('[role=tab][aria-selected=false]')"},
      {"the running routine", "document.querySelector('[title=\"Edit Workday Routine\"]')",
       "document.querySelector('[title=\"Edit Deep Work\"]')"}}},
    {screens[5].name,
     screens[5].shows,
     screens[5].make,
     {{"the chosen app", appRow("Remove Steam"), appRow("Add Slack")}}},
    {screens[4].name,
     screens[4].shows,
     screens[4].make,
     {{"the routine's switch", "document.querySelector('input[role=switch]')", ""}}},
    {screens[8].name,
     screens[8].shows,
     screens[8].make,
     {{"the switch to open Tidewell at login", "document.querySelector('input[role=switch]')", ""}}},
};

INSTANTIATE_TEST_SUITE_P(ScreensWithStates, ForcedColoursPageTest, ::testing::ValuesIn(screensWithStates), testName);

}  // namespace
}  // namespace tidewell::app
