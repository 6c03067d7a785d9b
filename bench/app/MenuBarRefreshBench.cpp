// The once-a-second refresh on a large account: hundreds of routines, all
// active, over thousands of sites, with a focus session counting down, so
// every run computes the blocklists, the domains and the applications again
// and redraws the timer.
#include "app/InMemoryApp.h"
#include "app/LargeAccount.h"

#include <benchmark/benchmark.h>

#include <string>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;

constexpr int routineCount = 300;
constexpr int blocklistCount = 100;
constexpr int sitesPerBlocklist = 40;  // 4,000 sites
constexpr int appsPerBlocklist = 3;

void refreshOnALargeAccount(benchmark::State& state) {
    InMemoryApp app;
    app.launchSignedIn();

    const std::vector<WebsiteBlocklist> blocklists = largeAccountBlocklists(
        blocklistCount, sitesPerBlocklist, appsPerBlocklist, *app.controller().stores().appBlockingSelectionStore,
        platform::Instant(app.clock.now()));
    std::vector<ScheduledWebsiteBlockingSession> routines;
    for (int routine = 0; routine < routineCount; ++routine)
        routines.push_back(ScheduledWebsiteBlockingSession{
            .id = "routine-" + std::to_string(routine),
            .name = "Routine",
            .isPermanent = true,
            .repeatOn = {allWebsiteBlockingWeekdays.begin(), allWebsiteBlockingWeekdays.end()},
            .blocklistIds = {"blocklist-" + std::to_string(routine % blocklistCount),
                             "blocklist-" + std::to_string((routine + 1) % blocklistCount)}});
    app.deliverAccount(blocklists, routines, WebsiteBlockingUserSettings{.timezone = "Europe/Berlin"},
                       FocusSession{.id = "session",
                                    .state = FocusSessionState::focus,
                                    .periodStartTime = platform::Instant(app.clock.now()),
                                    .periodEndTime = platform::Instant(app.clock.now() + 24h),
                                    .blockingEnabled = true,
                                    .timerMode = TimerMode::countdown,
                                    .blocklistIds = {"blocklist-0"}});

    MenuBarController& controller = app.controller();
    platform::Instant now(app.clock.now());
    for (auto _ : state) {
        now += std::chrono::seconds(1);
        controller.refresh(now);
    }
    state.counters["domains"] =
        static_cast<double>(controller.stores().blockingEnforcementStore->state().blockedDomains.size());
    state.counters["apps"] = static_cast<double>(controller.appBlockingEnforcementStore()->state().blockedApps.size());
}
BENCHMARK(refreshOnALargeAccount)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidewell::app
