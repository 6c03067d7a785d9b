// The popover left open on one tab of a large account: every once-a-second
// refresh publishes the enforcement states, which the popover observes, so
// each one renders the tab again (on the routines tab, with all its rows and
// markers). And a second of the popover left open on the focus tab as its
// page shows it: the app's own timers fire, the tab's timeline ticks, and the
// served window writes what changed.
#include "app/popover/ContentView.h"

#include "app/InMemoryApp.h"
#include "app/LargeAccount.h"
#include "platform/appkit/InMemoryPasteboard.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/foundation/ProcessEnvironment.h"
#include "platform/ui/ViewHost.h"
#include "support/platform/appkit/InMemoryOpenPanel.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;

constexpr int routineCount = 300;
constexpr int blocklistCount = 20;
constexpr int sitesPerShownBlocklist = 40;

// The app signed in to the large account with the popover's content on `tab`.
struct LargeAccountPopover {
    // The popover's services keep it by reference, so it outlives the app.
    platform::InfoDictionary info{{{"CFBundleVersion", std::string("42")}}};
    InMemoryApp app;
    std::shared_ptr<platform::ui::ViewHost> host;

    explicit LargeAccountPopover(PopoverTab tab);
};

LargeAccountPopover::LargeAccountPopover(PopoverTab tab) {
    const auto url = *platform::URL::fromString("https://tidewell.test/desktop-auth");
    const auto services = std::make_shared<const PopoverServices>(PopoverServices{
        std::make_shared<const AppSelectionServices>(AppSelectionServices{
            app.mainActor, app.clock, app.environment, std::make_shared<platform::InMemoryOpenPanel>(), "tidewell"}),
        info, [](const platform::URL&) {},
        std::make_shared<const ErrorDetailsServices>(
            ErrorDetailsServices{std::make_shared<platform::InMemoryPasteboard>(), url, [](const platform::URL&) {},
                                 platform::Logger("bench", "popover", std::make_shared<platform::MemoryLogSink>())})});
    app.components.makePopoverContent = [services, tab](const PopoverContentInputs& inputs) {
        return ContentView{.inputs = inputs, .initialState = {.selectedTab = tab}, .services = services};
    };
    app.launchSignedIn();

    // Every blocklist has an application, so the popover shows its tabs rather than the onboarding.
    const std::vector<WebsiteBlocklist> blocklists = largeAccountBlocklists(
        blocklistCount, sitesPerShownBlocklist, 1, *app.controller().stores().appBlockingSelectionStore,
        platform::Instant(app.clock.now()));
    // Half of them run now, half not, in windows that each need the calendar.
    std::vector<ScheduledWebsiteBlockingSession> routines;
    for (int routine = 0; routine < routineCount; ++routine)
        routines.push_back(ScheduledWebsiteBlockingSession{
            .id = "routine-" + std::to_string(routine),
            .name = "Routine " + std::to_string(routine),
            .activated = true,
            .startTimeHour = routine % 2 == 0 ? 0 : 22,
            .endTimeHour = 23,
            .repeatOn = {allWebsiteBlockingWeekdays.begin(), allWebsiteBlockingWeekdays.end()},
            .blocklistIds = {"blocklist-" + std::to_string(routine % blocklistCount)}});
    app.deliverAccount(blocklists, routines,
                       WebsiteBlockingUserSettings{.timezone = "Europe/Berlin", .hasCompletedOnboarding = true},
                       FocusSession{.id = "session"});

    host = platform::ui::ViewHost::create(app.components.popover->content, app.mainActor, app.clock);
}

void refreshWithTheTabOpen(benchmark::State& state, PopoverTab tab, std::string_view shownText) {
    LargeAccountPopover popover(tab);
    InMemoryApp& app = popover.app;
    const auto& host = popover.host;
    if (!host->tree().findText(shownText)) {
        state.SkipWithError("the tab is not shown");
        return;
    }
    MenuBarController& controller = app.controller();
    const std::uint64_t firstRender = host->renderVersion();
    for (auto _ : state) {
        app.clock.setNow(app.clock.now() + 1s);
        controller.refresh(platform::Instant(app.clock.now()));
        benchmark::DoNotOptimize(&host->tree());
    }
    state.counters["routines"] = routineCount;
    // One render per refresh, or the figure would not be what it claims.
    state.counters["renders/refresh"] =
        static_cast<double>(host->renderVersion() - firstRender) / static_cast<double>(state.iterations());
}
void refreshWithTheRoutinesTabOpen(benchmark::State& state) {
    refreshWithTheTabOpen(state, PopoverTab::routines, "Available blocking routines.");
}
void refreshWithTheFocusTabOpen(benchmark::State& state) {
    refreshWithTheTabOpen(state, PopoverTab::focus,
                          "Start a timed session. Your devices block distractions while you focus.");
}
void refreshWithTheSettingsTabOpen(benchmark::State& state) {
    refreshWithTheTabOpen(state, PopoverTab::settings, "Update user settings");
}

void secondWithTheFocusTabShown(benchmark::State& state) {
    LargeAccountPopover popover(PopoverTab::focus);
    InMemoryApp& app = popover.app;
    platform::ServedWindow window(popover.host, "Tidewell",
                                  platform::Logger("bench", "page", std::make_shared<platform::MemoryLogSink>()));
    std::shared_ptr<const platform::PageBodyTree> shown = window.body().tree;
    const std::uint64_t firstRender = popover.host->renderVersion();
    const std::size_t writtenBefore = window.bytesWritten();
    std::size_t changed = 0;
    for (auto _ : state) {
        app.clock.advance(1s);
        app.mainActor.runUntilIdle();
        if (const auto body = window.body(); body.tree != shown) {
            ++changed;
            shown = body.tree;
        }
    }
    const auto perSecond = [&](double amount) {
        return benchmark::Counter(amount, benchmark::Counter::kAvgIterations);
    };
    state.counters["renders"] = perSecond(static_cast<double>(popover.host->renderVersion() - firstRender));
    state.counters["writtenBytes"] = perSecond(static_cast<double>(window.bytesWritten() - writtenBefore));
    state.counters["changedBodies"] = perSecond(static_cast<double>(changed));
}

BENCHMARK(refreshWithTheRoutinesTabOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshWithTheFocusTabOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshWithTheSettingsTabOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(secondWithTheFocusTabShown)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidewell::app
