// The popover left open on one tab of a large account: every once-a-second
// refresh publishes the enforcement states, which the popover observes, so
// each one renders the tab again (on the routines tab, with all its rows and
// markers). And a second of the popover left open on the focus tab as its
// page shows it: the app's own timers fire, the tab's timeline ticks, and the
// served window writes what changed.
#include "SmokeRun.h"
#include "app/LargeAccountPopover.h"
#include "platform/appkit/ServedWindow.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;

// Of which half run now.
const LargeAccountSize accountSize =
    bench::fullOrSmoke(LargeAccountSize{.routines = 300, .blocklists = 20, .sitesPerBlocklist = 40},
                       LargeAccountSize{.routines = 30, .blocklists = 4, .sitesPerBlocklist = 8});

void refreshWithTheTabOpen(benchmark::State& state, PopoverTab tab, std::string_view shownText) {
    LargeAccountPopover popover(tab, accountSize);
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
    state.counters["routines"] = accountSize.routines;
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
    LargeAccountPopover popover(PopoverTab::focus, accountSize);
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
