// The once-a-second refresh on a large account: 500 routines over 20,000
// sites at 1×, all active, with a focus session counting down, and the same
// account at 4× and 16×. A steady tick changes nothing but the timer's text;
// the last benchmark measures a tick whose routines did change, for contrast.
#include "SmokeRun.h"
#include "app/InMemoryApp.h"
#include "app/LargeAccount.h"

#include <benchmark/benchmark.h>

#include <string>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;

// At 1×; every count grows with the scale.
const int routinesPerScale = bench::fullOrSmoke(500, 50);
const int blocklistsPerScale = bench::fullOrSmoke(100, 10);
const int sitesPerBlocklist = bench::fullOrSmoke(200, 20);  // 20,000 sites
constexpr int appsPerBlocklist = 1;

std::vector<ScheduledWebsiteBlockingSession> largeAccountRoutines(int count, int blocklistCount) {
    std::vector<ScheduledWebsiteBlockingSession> routines;
    for (int routine = 0; routine < count; ++routine)
        routines.push_back(ScheduledWebsiteBlockingSession{
            .id = "routine-" + std::to_string(routine),
            .name = "Routine",
            .isPermanent = true,
            .repeatOn = {allWebsiteBlockingWeekdays.begin(), allWebsiteBlockingWeekdays.end()},
            .blocklistIds = {"blocklist-" + std::to_string(routine % blocklistCount),
                             "blocklist-" + std::to_string((routine + 1) % blocklistCount)}});
    return routines;
}

// The app signed in on the large account at `scale`, a focus session counting down.
void launchLargeAccount(InMemoryApp& app, int scale) {
    app.launchSignedIn();
    const int blocklistCount = blocklistsPerScale * scale;
    std::vector<WebsiteBlocklist> blocklists = largeAccountBlocklists(
        blocklistCount, sitesPerBlocklist, appsPerBlocklist, *app.controller().stores().appBlockingSelectionStore,
        platform::Instant(app.clock.now()));
    app.deliverAccount(std::move(blocklists), largeAccountRoutines(routinesPerScale * scale, blocklistCount),
                       WebsiteBlockingUserSettings{.timezone = "Europe/Berlin"},
                       FocusSession{.id = "session",
                                    .state = FocusSessionState::focus,
                                    .periodStartTime = platform::Instant(app.clock.now()),
                                    .periodEndTime = platform::Instant(app.clock.now() + 24h),
                                    .blockingEnabled = true,
                                    .timerMode = TimerMode::countdown,
                                    .blocklistIds = {"blocklist-0"}});
}

void countEnforced(benchmark::State& state, MenuBarController& controller) {
    state.counters["domains"] =
        static_cast<double>(controller.stores().blockingEnforcementStore->state().blockedDomains.size());
    state.counters["apps"] = static_cast<double>(controller.appBlockingEnforcementStore()->state().blockedApps.size());
}

void steadyRefresh(benchmark::State& state) {
    InMemoryApp app;
    launchLargeAccount(app, static_cast<int>(state.range(0)));
    MenuBarController& controller = app.controller();
    platform::Instant now(app.clock.now());
    for (auto _ : state) {
        now += std::chrono::seconds(1);
        controller.refresh(now);
    }
    countEnforced(state, controller);
}
BENCHMARK(steadyRefresh)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

// Each tick the account's routines change between all and a tenth of them, so
// the enforced lists change and reach the stores.
void refreshAfterAChange(benchmark::State& state) {
    InMemoryApp app;
    launchLargeAccount(app, static_cast<int>(state.range(0)));
    MenuBarController& controller = app.controller();
    auto& routines = *controller.stores().blockingDataStore;
    WebsiteBlockingSnapshot withRoutines = *routines.snapshot;
    WebsiteBlockingSnapshot withoutRoutines = withRoutines;
    // A tenth of the routines block about half the blocklists.
    withoutRoutines.scheduledSessions.resize(withoutRoutines.scheduledSessions.size() / 10);
    bool fewer = false;
    platform::Instant now(app.clock.now());
    for (auto _ : state) {
        state.PauseTiming();
        fewer = !fewer;
        routines.snapshot = fewer ? withoutRoutines : withRoutines;
        state.ResumeTiming();
        now += std::chrono::seconds(1);
        controller.refresh(now);
    }
    countEnforced(state, controller);
}
BENCHMARK(refreshAfterAChange)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidewell::app
