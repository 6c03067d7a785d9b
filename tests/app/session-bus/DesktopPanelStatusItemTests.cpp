/*
 * Runs the signed-in application with its status item exported on the session bus to a panel the
 * test owns, and checks what that panel sees. Focus sessions are delivered through the in-memory
 * focus client, and virtual time advances one second at a time. At each step the item's icon,
 * tooltip and label properties are compared with the menu-bar window's own appearance. Clicks sent
 * through the panel are checked against the window's popover, menu and page-opening state.
 */
#include "app/shell/AppDelegate.h"
#include "app/shell/DesktopPanelStatusItem.h"
#include "app/shell/MenuBarWindow.h"

#include "app/MenuBarTesting.h"
#include "platform/ui/Text.h"
#include "support/desktop/StatusNotifierPanel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;
using testing::countdownSession;
using testing::startOfTest;
using testing::StatusNotifierPanel;

// The whole file as a string; a file that cannot be opened reads as empty.
std::string contents(const std::filesystem::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The application signed in over in-memory stores on virtual time, its status
// item the real menu-bar window together with the item in a panel of our own
// on the session bus. The page's opening is recorded rather than served.
class DesktopPanelStatusItemTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the status item and delegate already exist here.
    // The body wires the window's page callbacks to the test's counters and hands the components
    // this window and item. It then launches signed in, answers the first session query with no
    // session, and waits until the panel holds exactly one registration.
    DesktopPanelStatusItemTest() {
        window->openPage = [this] { ++pagesOpened; };
        window->isPageOpen = [this] { return pageOpen; };
        components.shownStatusItem = statusItem;
        components.shownPopover = window;
        components.makePopoverContent = [](const PopoverContentInputs&) {
            return platform::ui::Text("Popover content");
        };
        testing::launchSignedIn(components, delegate, mainActor);
        deliver(std::nullopt);
        panel.runUntil([&] { return panel.registrations().size() == 1; });
    }

    // Answers the newest session query, then runs the main actor so the update reaches the item
    // and the window.
    void deliver(std::optional<FocusSession> value) {
        components.focusClient->sessionQueries.back()->deliver(std::move(value));
        mainActor.runUntilIdle();
    }
    // Moves virtual time, then runs whatever fell due.
    void advance(platform::Clock::Duration duration) {
        clock.advance(duration);
        mainActor.runUntilIdle();
    }
    const std::string& item() const { return statusItem->panelItem().busName(); }
    std::string property(const std::string& name) { return panel.stringProperty(item(), name); }
    // Sent before the property's answer, so read after one.
    int labelSignals() {
        property("XAyatanaLabel");
        return panel.signalCount("XAyatanaNewLabel");
    }

    platform::MainActor mainActor;
    platform::ManualClock clock{startOfTest};
    testing::InMemoryAppComponents components{mainActor, clock};
    std::shared_ptr<TidewellCommandCenter> commandCenter = std::make_shared<TidewellCommandCenter>();
    std::shared_ptr<MenuBarWindow> window = std::make_shared<MenuBarWindow>(commandCenter);
    testing::TemporaryFolder runtime;
    StatusNotifierPanel panel{mainActor};
    // Declared after the window, runtime folder and components it uses; its icons are written
    // under the runtime folder.
    std::shared_ptr<DesktopPanelStatusItem> statusItem = DesktopPanelStatusItem::start(
        mainActor, window, {.runtimeFolder = runtime.path(), .busAddress = {}}, components.logger());
    AppDelegate delegate{components, *commandCenter, mainActor, clock};
    int pagesOpened = 0;
    bool pageOpen = false;
};

TEST_F(DesktopPanelStatusItemTest, ThePanelShowsIdleFocusAndBreakAndCountsDownOncePerSecond) {
    EXPECT_EQ(property("IconThemePath"), (runtime / "icons").string());
    for (const char* icon : {"tidewell.svg", "tidewell-break.svg"})
        EXPECT_TRUE(contents(runtime / "icons" / icon).starts_with("<svg")) << icon;
    // Only the break icon is checked for this colour string.
    EXPECT_NE(contents(runtime / "icons" / "tidewell-break.svg").find("#34c759"), std::string::npos);

    const struct {
        const char* name;
        std::optional<FocusSession> session;
        platform::Clock::Duration elapsed;
        const char* icon;
        const char* toolTip;
        const char* label;
        const char* labelGuide;
        int newLabels;
    } steps[] = {
        {"idle", std::nullopt, 0s, "tidewell", "Tidewell", "", "", 0},
        {"idle a while", std::nullopt, 5s, "tidewell", "Tidewell", "", "", 0},
        {"focus starts", countdownSession(FocusSessionState::focus, 1505s), 0s, "tidewell", "Tidewell focus", "25:00",
         "88:88", 1},
        {"three seconds of focus", countdownSession(FocusSessionState::focus, 1505s), 3s, "tidewell", "Tidewell focus",
         "24:57", "88:88", 3},
        {"a break", countdownSession(FocusSessionState::breakSession, 130s), 0s, "tidewell-break", "Tidewell break",
         "2:02", "8:88", 1},
        {"two seconds of break", countdownSession(FocusSessionState::breakSession, 130s), 2s, "tidewell-break",
         "Tidewell break", "2:00", "8:88", 2},
        // Every second of the break, then the idle look.
        {"the break ends", countdownSession(FocusSessionState::breakSession, 130s), 120s, "tidewell", "Tidewell", "",
         "", 120},
        {"idle after it", countdownSession(FocusSessionState::breakSession, 130s), 4s, "tidewell", "Tidewell", "", "",
         0},
    };
    // Each step reads the label signal count before delivering its session, so newLabels counts
    // only that step's signals. Redelivering an unchanged session adds none: the two-second break
    // step counts 2, one per second, and the idle step after the break counts 0.
    for (const auto& step : steps) {
        const int before = labelSignals();
        deliver(step.session);
        // One second per advance, so each second's tick runs before the next; for example, 24:57
        // after three ticks from 25:00.
        for (auto elapsed = 0s; elapsed < step.elapsed; elapsed += 1s) advance(1s);
        EXPECT_EQ(labelSignals() - before, step.newLabels) << step.name;
        EXPECT_EQ(property("IconName"), step.icon) << step.name;
        EXPECT_EQ(panel.toolTipTitle(item()), step.toolTip) << step.name;
        EXPECT_EQ(property("Title"), "Tidewell") << step.name;
        EXPECT_EQ(property("XAyatanaLabel"), step.label) << step.name;
        // The guide mirrors the label's digit layout, as 88:88 for 25:00 and 8:88 for 2:02.
        EXPECT_EQ(property("XAyatanaLabelGuide"), step.labelGuide) << step.name;
        // The page's strip shows the same.
        EXPECT_EQ(window->appearance->toolTip, step.toolTip) << step.name;
        // A missing title counts as an empty label.
        EXPECT_EQ(window->appearance->title ? window->appearance->title->text : "", step.label) << step.name;
    }
}

TEST_F(DesktopPanelStatusItemTest, ClicksOpenThePageOrToggleItsPopover) {
    const struct {
        const char* method;
        bool pageOpen;
        bool popoverShown;
        bool menuOpen;
        int pagesOpened;
    } steps[] = {
        {"Activate", false, true, false, 1},  {"Activate", true, false, false, 1},
        {"Activate", true, true, false, 1},   {"SecondaryActivate", false, true, false, 2},
        {"ContextMenu", true, true, true, 2}, {"SecondaryActivate", true, true, false, 2},
        {"Activate", true, false, false, 2},  {"ContextMenu", false, true, true, 3},
    };
    // The steps share one window, so each begins from the previous step's popover and menu state.
    // With the page closed, any click opens it and shows the popover. With the page open, Activate
    // toggles the popover, SecondaryActivate leaves it as it is, ContextMenu opens the menu, and
    // the next other click closes the menu.
    for (std::size_t index = 0; index < std::size(steps); ++index) {
        const auto& step = steps[index];
        // Read by the window's isPageOpen callback during the click.
        pageOpen = step.pageOpen;
        // The click's callback is queued before the panel has its answer.
        panel.click(item(), step.method);
        mainActor.runUntilIdle();
        EXPECT_EQ(*window->isPopoverShown, step.popoverShown) << "step " << index << ": " << step.method;
        EXPECT_EQ(*window->isMenuOpen, step.menuOpen) << "step " << index << ": " << step.method;
        EXPECT_EQ(pagesOpened, step.pagesOpened) << "step " << index << ": " << step.method;
    }
}

}  // namespace
}  // namespace tidewell::app
