// The panel's status item: what a countdown's label costs each second, and
// what the registered item costs while nothing runs. Needs a session bus:
// run it under dbus-run-session.
#include "SmokeRun.h"
#include "platform/appkit/StatusNotifierItem.h"
#include "platform/async/MainActor.h"
#include "support/desktop/StatusNotifierPanel.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace tidewell::platform;
using tidewell::testing::StatusNotifierPanel;
using namespace std::chrono_literals;

struct RegisteredItem {
    MainActor mainActor;
    std::unique_ptr<StatusNotifierPanel> panel;
    std::unique_ptr<StatusNotifierItem> item;
};

std::unique_ptr<RegisteredItem> registeredItem(benchmark::State& state) {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        state.SkipWithError("no session bus: run under dbus-run-session");
        return nullptr;
    }
    auto setup = std::make_unique<RegisteredItem>();
    setup->panel = std::make_unique<StatusNotifierPanel>(setup->mainActor);
    setup->item = StatusNotifierItem::start(
        setup->mainActor, {.id = "tidewell", .iconThemePath = "", .busAddress = ""},
        {.iconName = "tidewell-symbolic", .title = "Tidewell", .toolTip = "Tidewell", .label = "", .labelGuide = ""},
        Logger("bench", "StatusItem"));
    setup->panel->runUntil([&] { return setup->panel->registrations().size() == 1; });
    return setup;
}

// One second of a countdown: a new label, its signal, and the panel hearing it.
void BM_CountdownLabelChange(benchmark::State& state) {
    const auto setup = registeredItem(state);
    if (!setup) return;
    int second = 25 * 60;
    for (auto _ : state) {
        --second;
        setup->item->show({.iconName = "tidewell-symbolic",
                           .title = "Tidewell",
                           .toolTip = "Tidewell focus",
                           .label = fmt::format("{}:{:02}", second / 60, second % 60),
                           .labelGuide = "88:88"});
        const int heard = setup->panel->signalCount("XAyatanaNewLabel");
        setup->panel->runUntil([&] { return setup->panel->signalCount("XAyatanaNewLabel") > heard; });
        if (second == 0) second = 25 * 60;
    }
}
BENCHMARK(BM_CountdownLabelChange)->Unit(benchmark::kMicrosecond);

// Registered, with nothing running: the main actor should have nothing to do.
void BM_IdleItemWakeUps(benchmark::State& state) {
    const auto setup = registeredItem(state);
    if (!setup) return;
    // The watcher's answer to the registration is still on its way.
    setup->mainActor.context().run_for(tidewell::bench::settleTime(200ms));
    std::size_t handlers = 0;
    for (auto _ : state) handlers += setup->mainActor.context().run_for(1s);
    state.counters["wakeUpsPerSecond"] =
        benchmark::Counter(static_cast<double>(handlers), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_IdleItemWakeUps)->Iterations(tidewell::bench::fullOrSmoke(5, 1))->Unit(benchmark::kMillisecond);

}  // namespace
