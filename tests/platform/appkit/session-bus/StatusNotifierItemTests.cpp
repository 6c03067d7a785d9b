/*
 * Tests StatusNotifierItem against StatusNotifierPanel, a test panel on the bus that plays the
 * watcher and host and can read properties, count signals and send clicks. startItem starts an
 * item on the main actor with a fixed id and icon theme path, an appearance and a Logger into an
 * in-memory sink. An empty bus address reaches the fixture's panel; the last tests pass another
 * address. Registration and bus traffic are asynchronous, so tests wait with panel->runUntil or
 * mainActor.runUntilIdle before checking. The tests cover the properties shown and the signals
 * sent on change. They also cover clicks, registering again, an absent panel, leaving the bus, a
 * missing bus and a bus that goes away.
 */
#include "platform/appkit/StatusNotifierItem.h"

#include "platform/async/MainActor.h"
#include "support/desktop/PrivateBus.h"
#include "support/desktop/StatusNotifierPanel.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tidewell::platform {
namespace {

using ::testing::ElementsAre;
using tidewell::testing::PrivateBus;
using tidewell::testing::StatusNotifierPanel;

// The look used when nothing is running: no label and no label guide.
const StatusNotifierAppearance idle{
    .iconName = "tidewell-symbolic", .title = "Tidewell", .toolTip = "Tidewell", .label = "", .labelGuide = ""};

class StatusNotifierItemTest : public ::testing::Test {
protected:
    std::unique_ptr<StatusNotifierItem> startItem(StatusNotifierAppearance appearance = idle,
                                                  std::string busAddress = "") {
        return StatusNotifierItem::start(
            mainActor, {.id = "tidewell", .iconThemePath = "/run/icons", .busAddress = std::move(busAddress)},
            std::move(appearance), Logger("test", "StatusItem", log));
    }

    // Registered with the panel's watcher, under its own name.
    std::unique_ptr<StatusNotifierItem> startRegisteredItem() {
        auto item = startItem();
        // Registration happens only after the item has been served on the bus and a watcher seen,
        // so the panel's loop has to run until it arrives.
        panel->runUntil([&] { return panel->registrations().size() == 1; });
        return item;
    }

    // Counts log lines that mention unavailability; tests use it to check that a lost bus is
    // reported exactly once and a normal shutdown not at all.
    long unavailableReports() const {
        const auto messages = log->messages();
        return std::count_if(messages.begin(), messages.end(), [](const std::string& message) {
            return message.find("status item is unavailable") != std::string::npos;
        });
    }

    MainActor mainActor;
    std::shared_ptr<MemoryLogSink> log = std::make_shared<MemoryLogSink>();
    std::unique_ptr<StatusNotifierPanel> panel = std::make_unique<StatusNotifierPanel>(mainActor);
};

TEST_F(StatusNotifierItemTest, RegistersWithThePanelAndShowsItsProperties) {
    const auto item = startRegisteredItem();
    EXPECT_THAT(panel->registrations(), ElementsAre(item->busName()));
    // The name carries this process's id and a further suffix after it.
    EXPECT_THAT(item->busName(), ::testing::StartsWith("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-"));

    const std::string& name = item->busName();
    struct Expected {
        const char* property;
        std::string value;
    };
    for (const auto& [property, value] : std::vector<Expected>{{"Category", "ApplicationStatus"},
                                                               {"Id", "tidewell"},
                                                               {"Title", "Tidewell"},
                                                               {"Status", "Active"},
                                                               {"IconName", "tidewell-symbolic"},
                                                               {"IconThemePath", "/run/icons"},
                                                               {"XAyatanaLabel", ""}})
        EXPECT_EQ(panel->stringProperty(name, property), value) << property;
    EXPECT_EQ(panel->toolTipTitle(name), "Tidewell");
    EXPECT_FALSE(panel->booleanProperty(name, "ItemIsMenu"));
    EXPECT_TRUE(item->available());
}

TEST_F(StatusNotifierItemTest, TellsThePanelOnlyWhatChanged) {
    const auto item = startRegisteredItem();
    const std::string& name = item->busName();
    struct Step {
        StatusNotifierAppearance shown;
        std::map<std::string, int> signalsSoFar;
    };
    const StatusNotifierAppearance focus{.iconName = "tidewell-symbolic",
                                         .title = "Tidewell",
                                         .toolTip = "Tidewell focus",
                                         .label = "24:59",
                                         .labelGuide = "88:88"};
    StatusNotifierAppearance nextSecond = focus;
    nextSecond.label = "24:58";
    StatusNotifierAppearance breakLook = nextSecond;
    breakLook.iconName = "tidewell-break";
    breakLook.toolTip = "Tidewell break";
    StatusNotifierAppearance renamed = breakLook;
    renamed.title = "Tidewell (paused)";
    // Counts are cumulative. Showing focus again adds nothing. nextSecond changes only the label,
    // breakLook the icon and tooltip, renamed the title. idle to focus changes the label guide
    // too, yet only one XAyatanaNewLabel follows.
    const std::vector<Step> steps{
        {idle, {}},
        {focus, {{"NewToolTip", 1}, {"XAyatanaNewLabel", 1}}},
        {focus, {{"NewToolTip", 1}, {"XAyatanaNewLabel", 1}}},
        {nextSecond, {{"NewToolTip", 1}, {"XAyatanaNewLabel", 2}}},
        {breakLook, {{"NewIcon", 1}, {"NewToolTip", 2}, {"XAyatanaNewLabel", 2}}},
        {renamed, {{"NewIcon", 1}, {"NewTitle", 1}, {"NewToolTip", 2}, {"XAyatanaNewLabel", 2}}},
    };
    for (std::size_t index = 0; index < steps.size(); ++index) {
        item->show(steps[index].shown);
        // The answer comes after every signal the item sent before it.
        EXPECT_EQ(panel->stringProperty(name, "XAyatanaLabel"), steps[index].shown.label) << "step " << index;
        for (const char* signal : {"NewIcon", "NewTitle", "NewToolTip", "XAyatanaNewLabel"}) {
            const auto expected = steps[index].signalsSoFar.find(signal);
            EXPECT_EQ(panel->signalCount(signal), expected == steps[index].signalsSoFar.end() ? 0 : expected->second)
                << signal << " after step " << index;
        }
    }
    EXPECT_EQ(panel->stringProperty(name, "IconName"), "tidewell-break");
    EXPECT_EQ(panel->stringProperty(name, "XAyatanaLabelGuide"), "88:88");
    EXPECT_EQ(panel->stringProperty(name, "Title"), "Tidewell (paused)");
    EXPECT_EQ(panel->toolTipTitle(name), "Tidewell break");
}

TEST_F(StatusNotifierItemTest, ClicksReachTheirCallbacksOnTheMainActor) {
    const auto item = startRegisteredItem();
    std::vector<std::string> calls;
    item->onActivate = [&] { calls.push_back("activate"); };
    item->onSecondaryActivate = [&] { calls.push_back("secondary"); };
    item->onContextMenu = [&] { calls.push_back("menu"); };

    // Activate is sent twice, and both must arrive in order.
    for (const char* method : {"Activate", "SecondaryActivate", "ContextMenu", "Activate"})
        panel->click(item->busName(), method);
    // The scroll must reach none of the three callbacks.
    panel->scroll(item->busName());
    panel->runUntil([&] { return calls.size() == 4; });
    // Draining the main actor after four calls shows that no fifth call, such as one from the
    // scroll, follows.
    mainActor.runUntilIdle();
    EXPECT_THAT(calls, ElementsAre("activate", "secondary", "menu", "activate"));
}

TEST_F(StatusNotifierItemTest, RegistersAgainEachTimeAWatcherAppears) {
    const auto item = startRegisteredItem();
    // While the panel is away, the item is shown a new label; after the panel returns, that label
    // must be what it reads.
    panel->leave();
    item->show({.iconName = "tidewell-symbolic",
                .title = "Tidewell",
                .toolTip = "Tidewell focus",
                .label = "9:59",
                .labelGuide = "8:88"});
    panel->returnToBus();
    panel->runUntil([&] { return panel->registrations().size() == 2; });
    // The same name registers twice, once per appearance of the watcher.
    EXPECT_THAT(panel->registrations(), ElementsAre(item->busName(), item->busName()));
    EXPECT_EQ(panel->stringProperty(item->busName(), "XAyatanaLabel"), "9:59");
}

TEST_F(StatusNotifierItemTest, AnItemStartedBeforeThePanelRegistersWhenThePanelArrives) {
    panel->leave();
    const auto item = startItem();
    // Lets the item finish starting while no watcher exists, so its registration must come from
    // noticing the panel's return.
    mainActor.runUntilIdle();
    panel->returnToBus();
    panel->runUntil([&] { return panel->registrations().size() == 1; });
    EXPECT_THAT(panel->registrations(), ElementsAre(item->busName()));
}

// With no panel's watcher on the bus nobody listens; the panel that comes
// reads the item's state when the item registers.
TEST_F(StatusNotifierItemTest, SignalsNothingWhileNoPanelWatches) {
    panel->leave();
    const auto item = startItem();
    // Waits until the item's name answers on the bus, so the shows below happen to an item already
    // on the bus.
    panel->runUntil([&] { return panel->reaches(item->busName()); });
    StatusNotifierAppearance countdown{.iconName = "tidewell-break",
                                       .title = "Tidewell",
                                       .toolTip = "Tidewell break",
                                       .label = "",
                                       .labelGuide = "8:88"};
    for (const char* label : {"4:59", "4:58", "4:57"}) {
        countdown.label = label;
        item->show(countdown);
    }
    panel->returnToBus();
    panel->runUntil([&] { return panel->registrations().size() == 1; });
    EXPECT_EQ(panel->stringProperty(item->busName(), "XAyatanaLabel"), "4:57");
    EXPECT_EQ(panel->stringProperty(item->busName(), "IconName"), "tidewell-break");
    // No change signals were sent while nobody watched, yet the panel reads the latest values
    // after registering.
    for (const char* signal : {"NewIcon", "NewToolTip", "XAyatanaNewLabel"})
        EXPECT_EQ(panel->signalCount(signal), 0) << signal;

    countdown.label = "4:56";
    item->show(countdown);
    EXPECT_EQ(panel->stringProperty(item->busName(), "XAyatanaLabel"), "4:56");
    // Once a watcher is back, a change sends its signal again, exactly once.
    EXPECT_EQ(panel->signalCount("XAyatanaNewLabel"), 1);
}

TEST_F(StatusNotifierItemTest, LeavesTheBusWhenDestroyed) {
    auto item = startRegisteredItem();
    const std::string name = item->busName();
    item.reset();
    // Destroying the item releases its bus name, and a deliberate shutdown is not reported as
    // unavailability.
    EXPECT_FALSE(panel->reaches(name));
    EXPECT_EQ(unavailableReports(), 0);
}

TEST_F(StatusNotifierItemTest, WithoutABusItSaysSoOnceAndGoesOnShowing) {
    // An address to a socket that does not exist, so the connection fails.
    const auto item = startItem(idle, "unix:path=/nonexistent/tidewell-bus");
    panel->runUntil([&] { return !item->available(); });
    StatusNotifierAppearance focus = idle;
    focus.label = "25:00";
    item->show(focus);
    item->show(idle);
    mainActor.runUntilIdle();

    // The item keeps the last appearance shown even without a bus.
    EXPECT_EQ(item->appearance(), idle);
    // Two shows after the failure still give a single report.
    EXPECT_EQ(unavailableReports(), 1);
    EXPECT_TRUE(panel->registrations().empty());
}

TEST_F(StatusNotifierItemTest, ABusThatGoesAwayIsLoggedOnceAndNothingFails) {
    PrivateBus bus;
    StatusNotifierPanel privatePanel(mainActor, bus.address());
    const auto item = startItem(idle, bus.address());
    privatePanel.runUntil([&] { return privatePanel.registrations().size() == 1; });

    // Stopping the private bus under a registered item; the wait below lasts until the item
    // notices.
    bus.stop();
    privatePanel.runUntil([&] { return !item->available(); });
    StatusNotifierAppearance focus = idle;
    focus.label = "25:00";
    item->show(focus);
    mainActor.runUntilIdle();

    // The shown appearance is still taken in after the bus is gone, and the loss is reported once.
    EXPECT_EQ(item->appearance(), focus);
    EXPECT_EQ(unavailableReports(), 1);
}

}  // namespace
}  // namespace tidewell::platform
