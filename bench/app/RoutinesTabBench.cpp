// The popover left open on one tab of a large account: every once-a-second
// refresh publishes the enforcement states, which the popover observes, so
// each one renders the tab again (on the routines tab, with all its rows and
// markers).
#include "app/popover/ContentView.h"

#include "app/InMemoryApp.h"
#include "app/LargeAccount.h"
#include "platform/appkit/InMemoryPasteboard.h"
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
constexpr int sitesPerBlocklist = 40;

void refreshWithTheTabOpen(benchmark::State& state, PopoverTab tab, std::string_view shownText) {
    InMemoryApp app;
    platform::InMemoryProcessEnvironment environment;
    platform::InfoDictionary info{{{"CFBundleVersion", std::string("42")}}};
    const auto url = *platform::URL::fromString("https://tidewell.test/desktop-auth");
    const auto services = std::make_shared<const PopoverServices>(PopoverServices{
        std::make_shared<const AppSelectionServices>(AppSelectionServices{
            app.mainActor, app.clock, environment, std::make_shared<platform::InMemoryOpenPanel>(), "tidewell"}),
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
        blocklistCount, sitesPerBlocklist, 1, *app.controller().stores().appBlockingSelectionStore,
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

    const auto host = platform::ui::ViewHost::create(app.components.popover->content, app.mainActor, app.clock);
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
BENCHMARK(refreshWithTheRoutinesTabOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshWithTheFocusTabOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(refreshWithTheSettingsTabOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidewell::app
