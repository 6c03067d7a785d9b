#include "account/Configuration.h"
#include "app/popover/DetailScreens.h"
#include "app/settings/TidewellSettingsView.h"
#include "app/shell/MenuBarWindow.h"
#include "app/shell/ServedMenuBarWindow.h"
#include "app/support/KeyboardWalk.h"
#include "app/support/PopoverFixture.h"
#include "blocking/policy/BlockingTerminationGuard.h"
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
using nlohmann::json;
using testing::BrowserTab;
using testing::HeadlessChromium;

class FocusRingPageTest;

// What of the focused control (with its ring, 6 px beyond it) lies under the floating tab bar (its capsule, 8 px
// beyond its tabs), or null. A tab bar behind an open sheet covers nothing in it.
const std::string coveredByTabBar = R"js((() => {
  const focused = document.activeElement;
  const bar = document.querySelector('[role=tablist]');
  if (!focused || !bar || bar.contains(focused) || focused.closest('.tw-modal') !== bar.closest('.tw-modal'))
    return null;
  const control = (focused.closest('.tw-ring') ?? focused).getBoundingClientRect();
  const capsule = bar.getBoundingClientRect();
  const across = Math.min(control.right + 6, capsule.right + 8) - Math.max(control.left - 6, capsule.left - 8);
  const down = Math.min(control.bottom + 6, capsule.bottom + 8) - Math.max(control.top - 6, capsule.top - 8);
  if (across <= 0 || down <= 0) return null;
  const name = focused.getAttribute('aria-label') || focused.innerText?.trim() || focused.outerHTML.slice(0, 80);
  return `${JSON.stringify(name)}: ${Math.round(down)} px of it lie under the tab bar`;
})())js";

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

// A screen as the application shows it, words it shows once it is in the page, its section titles in order, and
// the states it shows; the Settings window's screens are a page of their own.
struct RingScreen {
    std::string name;
    std::string shows;
    std::function<platform::ui::View(FocusRingPageTest&)> make;
    std::vector<std::string> headings{};
    std::vector<ShownState> states{};
    bool isSettingsWindow = false;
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
    // A local development build, which shows the admin panel.
    void inALocalBuild() { environment.set(std::string(signInURLVariable), "http://127.0.0.1:3210/desktop-auth"); }
    // The alert the application shows when quitting is refused, over every page of the server.
    void refuseQuit() {
        panel->present(BlockingTerminationGuard::blockedQuitAlert(), [](std::size_t) {});
    }

protected:
    void SetUp() override {
        if (const auto missing = testing::chromiumMissing()) GTEST_SKIP() << *missing;
        if (GetParam().isSettingsWindow) {
            // As the program serves it: under the application's alerts.
            host = platform::ui::ViewHost::create(panel->presentingAlerts(GetParam().make(*this)), mainActor, clock);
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
// reads against what is next to it, whatever the control's state (chosen, selected, disabled) and surface; the
// list under the floating tab bar scrolls each control clear of it.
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
                if (const json covered = co_await tab.evaluate(coveredByTabBar); !covered.is_null())
                    faults.push_back(appearance + ": " + covered.get<std::string>());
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
    {
        .name = "signed out",
        .shows = "Sign in with your existing Tidewell account.",
        .make = [](FocusRingPageTest& test) { return platform::ui::View(test.popover()); },
    },
    {.name = "focus tab",
     .shows = "Start focus",
     .make =
         [](FocusRingPageTest& test) {
             test.signedInWithAnAppChosen();
             return platform::ui::View(test.popover());
         },
     .headings = {"Deep Work"}},
    {.name = "routines tab",
     .shows = "Available blocking routines.",
     .make =
         [](FocusRingPageTest& test) {
             test.signedInWithAnAppChosen();
             return platform::ui::View(test.popover({.selectedTab = PopoverTab::routines}));
         },
     .headings = {"Routines", "Workday Routine is active"}},
    {.name = "settings tab",
     .shows = "Profile and account settings are managed on the website.",
     .make =
         [](FocusRingPageTest& test) {
             test.signedInWithAnAppChosen();
             test.inALocalBuild();
             return platform::ui::View(
                 test.popover({.isAdminPanelExpanded = true, .selectedTab = PopoverTab::settings}));
         },
     .headings = {"General", "Account", "Help", "Session", "Onboarding previews", "Diagnostics", "Menu bar preview"}},
    {.name = "routine editor",
     .shows = "Custom sites",
     .make =
         [](FocusRingPageTest& test) {
             test.signedInWithAnAppChosen();
             return platform::ui::View(test.popover({.detailScreen = test.routineScreen()}));
         },
     .headings = {"Workday Routine", "Enabled", "Apps", "Custom sites", "Filters"}},
    {.name = "app picker",
     .shows = "Slack",
     .make =
         [](FocusRingPageTest& test) {
             test.signedInWithAnAppChosen();
             return platform::ui::View(
                 test.popover({.detailScreen = PopoverDetailScreen{PopoverDetailScreen::AppSelection{
                                   AppSelectionSource{AppSelectionSource::Focus{}}}}}));
         },
     .headings = {"Deep Work apps", "Apps"}},
    {.name = "Deep Work settings",
     .shows = "Deep Work Settings",
     .make =
         [](FocusRingPageTest& test) {
             test.signedInWithAnAppChosen();
             return platform::ui::View(
                 test.popover({.detailScreen = PopoverDetailScreen{PopoverDetailScreen::DeepWorkSettings{}}}));
         },
     .headings = {"Deep Work Settings", "Balanced deep work", "Distractions"}},
    {.name = "Deep Work explained",
     .shows = "Deep Work",
     .make =
         [](FocusRingPageTest& test) {
             test.signedInWithAnAppChosen();
             return platform::ui::View(test.popover({.isDeepWorkInfoPresented = true}));
         },
     .headings = {"Deep Work", "Starting a session", "Session lengths", "Your targets"}},
    {.name = "onboarding",
     .shows = "Choose apps for this Mac",
     .make =
         [](FocusRingPageTest& test) {
             test.signedInWithAnAppChosen();
             return platform::ui::View(test.popover({.onboardingPreviewMode = MacAccountOnboardingMode::desktopApps}));
         },
     .headings = {"Choose apps for this Mac", "Apps"}},
    {.name = "full onboarding",
     .shows = "Your plan",
     .make =
         [](FocusRingPageTest& test) {
             test.signedInWithAnAppChosen();
             return platform::ui::View(test.popover({.onboardingPreviewMode = MacAccountOnboardingMode::full}));
         },
     .headings = {"Protect your time", "Your plan"}},
    {.name = "Settings window",
     .shows = "Check for Updates",
     .make = [](FocusRingPageTest& test) { return platform::ui::View(test.settingsWindow()); },
     .headings = {"General", "Focus", "Updates", "Local App Blocking", "Support"},
     .isSettingsWindow = true},
    {.name = "Settings window's quit alert",
     .shows = "Tidewell is protecting an active boundary",
     .make =
         [](FocusRingPageTest& test) {
             test.refuseQuit();
             return platform::ui::View(test.settingsWindow());
         },
     .headings = {"Tidewell is protecting an active boundary"},
     .isSettingsWindow = true},
};

void PrintTo(const RingScreen& screen, std::ostream* out) {
    *out << screen.name;
}

std::string testName(const ::testing::TestParamInfo<RingScreen>& info) {
    std::string name;
    for (const char c : info.param.name)
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    return name;
}

// The screens in four groups, each a suite of its own and so a CTest entry of its own: CTest runs them side by
// side, and no one entry walks every screen.
auto screenGroup(std::size_t first, std::size_t last) {
    return ::testing::ValuesIn(std::begin(screens) + first, std::begin(screens) + last);
}
const auto signedOutFocusAndRoutines = screenGroup(0, 3);
const auto settingsTabAndEditor = screenGroup(3, 5);
const auto pickerAndDeepWork = screenGroup(5, 8);
const auto onboardingAndSettingsWindow = screenGroup(8, std::size(screens));

INSTANTIATE_TEST_SUITE_P(SignedOutFocusAndRoutines, FocusRingPageTest, signedOutFocusAndRoutines, testName);
INSTANTIATE_TEST_SUITE_P(SettingsTabAndEditor, FocusRingPageTest, settingsTabAndEditor, testName);
INSTANTIATE_TEST_SUITE_P(PickerAndDeepWork, FocusRingPageTest, pickerAndDeepWork, testName);
INSTANTIATE_TEST_SUITE_P(OnboardingAndSettingsWindow, FocusRingPageTest, onboardingAndSettingsWindow, testName);

// Heading navigation finds every section of the screen by its title, in the screen's order.
class HeadingsPageTest : public FocusRingPageTest {};

TEST_P(HeadingsPageTest, SectionTitlesAreHeadings) {
    run([&]() -> asio::awaitable<void> {
        BrowserTab tab = co_await browser.open(page);
        co_await tab.waitFor("document.body.innerText.includes(" + json(GetParam().shows).dump() + ")");
        co_await tab.waitUntilSettled();
        // The page's own unseen title comes first on every page.
        const json headings = co_await tab.evaluate(
            "[...document.querySelectorAll('h1, h2, h3, [role=heading]')].filter(e => "
            "!e.classList.contains('tw-unseen') && !e.closest('[aria-hidden=true], [inert]')).map(e => "
            "e.textContent.trim())");
        EXPECT_EQ(headings.get<std::vector<std::string>>(), GetParam().headings) << GetParam().name;
        co_await tab.close();
    }());
}

INSTANTIATE_TEST_SUITE_P(SignedOutFocusAndRoutines, HeadingsPageTest, signedOutFocusAndRoutines, testName);
INSTANTIATE_TEST_SUITE_P(SettingsTabAndEditor, HeadingsPageTest, settingsTabAndEditor, testName);
INSTANTIATE_TEST_SUITE_P(PickerAndDeepWork, HeadingsPageTest, pickerAndDeepWork, testName);
INSTANTIATE_TEST_SUITE_P(OnboardingAndSettingsWindow, HeadingsPageTest, onboardingAndSettingsWindow, testName);

// Under forced colours the browser paints every fill in the window's one colour and keeps outlines and borders:
// every button and sheet keeps a frame, a switch still shows itself and its state, and a chosen tab, preset and
// app and the running routine are framed more than the others.
class ForcedColoursPage : public FocusRingPageTest {
protected:
    // Opens the page under forced colours in each appearance and runs `check` on it.
    void inForcedColours(std::function<asio::awaitable<void>(BrowserTab&, const std::string&)> check) {
        const std::array<bool, 2> appearances{false, true};
        const json windowSize{{"width", 1000}, {"height", 900}, {"deviceScaleFactor", 1}, {"mobile", false}};
        run([&]() -> asio::awaitable<void> {
            for (const bool dark : appearances) {
                BrowserTab tab = co_await browser.open(page);
                co_await tab.call("Emulation.setDeviceMetricsOverride", windowSize);
                co_await tab.call("Emulation.setEmulatedMedia", forcedColours(dark));
                co_await tab.waitFor("document.body.innerText.includes(" + json(GetParam().shows).dump() +
                                     ") && matchMedia('(forced-colors: active)').matches");
                const std::string appearance = dark ? "dark" : "light";
                co_await check(tab, appearance);
                co_await tab.close();
            }
        }());
    }
};

class ForcedColoursFramePageTest : public ForcedColoursPage {};

TEST_P(ForcedColoursFramePageTest, EveryButtonAndSheetKeepsAFrame) {
    inForcedColours([](BrowserTab& tab, const std::string& appearance) -> asio::awaitable<void> {
        const std::string framed =
            "[...document.querySelectorAll('button, [role=dialog]')].filter(e => !e.closest('[aria-hidden=true], "
            "[inert]') && e.getBoundingClientRect().width > 8 && e.getBoundingClientRect().height > 8)";
        const int count = (co_await tab.evaluate(framed + ".length")).get<int>();
        EXPECT_GT(count, 0) << appearance;
        for (int index = 0; index < count; ++index) {
            const std::string element = framed + "[" + std::to_string(index) + "]";
            const double frame = co_await testing::edgeInk(tab, element);
            if (frame >= 0.75) continue;
            const json html = co_await tab.evaluate(element + ".outerHTML.slice(0, 160)");
            ADD_FAILURE() << html.dump() << ", " << appearance << ": its frame is " << frame << " px thick";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(SignedOutFocusAndRoutines, ForcedColoursFramePageTest, signedOutFocusAndRoutines, testName);
INSTANTIATE_TEST_SUITE_P(SettingsTabAndEditor, ForcedColoursFramePageTest, settingsTabAndEditor, testName);
INSTANTIATE_TEST_SUITE_P(PickerAndDeepWork, ForcedColoursFramePageTest, pickerAndDeepWork, testName);
INSTANTIATE_TEST_SUITE_P(OnboardingAndSettingsWindow, ForcedColoursFramePageTest, onboardingAndSettingsWindow,
                         testName);

class ForcedColoursPageTest : public ForcedColoursPage {};

TEST_P(ForcedColoursPageTest, StatesShownByColourAreAlsoShownByTheirFrame) {
    inForcedColours([this](BrowserTab& tab, const std::string& appearance) -> asio::awaitable<void> {
        for (const ShownState& state : GetParam().states) {
            if (state.peer.empty()) {
                if (const auto fault = co_await testing::switchStateFault(tab, state.marked))
                    ADD_FAILURE() << state.what << ", " << appearance << ": " << *fault;
                continue;
            }
            const double marked = co_await testing::edgeInk(tab, state.marked);
            const double peer = co_await testing::edgeInk(tab, state.peer);
            // At least most of a pixel thicker all along its edge.
            EXPECT_GE(marked, peer + 0.75)
                << state.what << ", " << appearance << ": its frame is " << marked << " px thick, the other's " << peer;
        }
    });
}

// The element round the app row whose button is `button`: the one that draws the row's fill and outline.
std::string appRow(std::string_view button) {
    return fmt::format(
        "(b => {{ for (let e = b.parentElement; e; e = e.parentElement) if (e.querySelector(':scope > "
        ".tw-layer')) return e; }})(document.querySelector('[title={}]'))",
        json(button).dump());
}

// The focus controls' preset button whose duration reads `duration`.
std::string preset(std::string_view duration) {
    return fmt::format("[...document.querySelectorAll('button')].find(b => b.innerText.trim().startsWith({}))",
                       json(duration).dump());
}

RingScreen withStates(const RingScreen& screen, std::vector<ShownState> states) {
    RingScreen shown = screen;
    shown.states = std::move(states);
    return shown;
}

const RingScreen screensWithStates[] = {
    withStates(screens[1], {{"the chosen preset", preset("30m"), preset("60m")}}),
    withStates(screens[2], {{"the chosen tab", "document.querySelector('[role=tab][aria-selected=true]')",
                             "document.querySelector('[role=tab][aria-selected=false]')"},
                            {"the running routine", "document.querySelector('[title=\"Edit Workday Routine\"]')",
                             "document.querySelector('[title=\"Edit Deep Work\"]')"}}),
    withStates(screens[5], {{"the chosen app", appRow("Remove Steam"), appRow("Add Slack")}}),
    withStates(screens[4], {{"the routine's switch", "document.querySelector('input[role=switch]')", ""}}),
    withStates(screens[10],
               {{"the switch to open Tidewell at login", "document.querySelector('input[role=switch]')", ""}}),
};

INSTANTIATE_TEST_SUITE_P(ScreensWithStates, ForcedColoursPageTest, ::testing::ValuesIn(screensWithStates), testName);

}  // namespace
}  // namespace tidewell::app
