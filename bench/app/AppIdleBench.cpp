// What the signed-in program costs while nothing happens: processor time over
// a minute, resident memory and threads, with its seven connections to the
// deployment, its page closed, and its page open in a browser with the
// popover shown on the focus or the settings tab, or with the component board
// presented over it. Run it with a Secret Service of its own:
//   tests/support/with-secret-service.sh build/release/bench/app/tidewell_app_process_bench
#include "app/MenuBarPage.h"
#include "app/SignedInApp.h"

#include "platform/appkit/MainActorSteps.h"
#include "support/ProcessStatus.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace tidewell::bench {
namespace {

using namespace std::chrono_literals;

// Long enough for the start-up's own work to end: the first loads, the
// page's fonts and styles, the first renders.
constexpr auto settle = 5s;
constexpr auto idleWindow = 60s;

void measureIdle(benchmark::State& state, std::optional<PopoverShown> shown) {
    SignedInApp app;
    platform::MainActor mainActor;
    std::optional<testing::HeadlessChromium> browser;
    if (shown) {
        browser.emplace(mainActor.context());
        platform::runSteps(mainActor, [&]() -> boost::asio::awaitable<void> {
            co_await showMenuBarPage(*browser, app.pageAskedFor(), *shown);
        }());
    }
    platform::runSteps(mainActor, pause(settle));
    const double cpuBefore = testing::processCpuSeconds(app.process());
    platform::runSteps(mainActor, pause(idleWindow));
    const double cpuSeconds = testing::processCpuSeconds(app.process()) - cpuBefore;
    state.counters["cpu_ms_per_minute"] = cpuSeconds * 1000.0 * 60.0 / static_cast<double>(idleWindow.count());
    state.counters["resident"] = benchmark::Counter(testing::processResidentBytes(app.process()),
                                                    benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["threads"] = testing::processThreadCount(app.process());
}

// With `shown`, the page is open in a browser showing it.
void IdleSignedIn(benchmark::State& state, std::optional<PopoverShown> shown) {
    for (auto _ : state) {
        try {
            measureIdle(state, shown);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
        }
    }
}
BENCHMARK_CAPTURE(IdleSignedIn, page_closed, std::nullopt)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleSignedIn, popover_on_focus_tab, PopoverShown::focusTab)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleSignedIn, popover_on_settings_tab, PopoverShown::settingsTab)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleSignedIn, component_board_open, PopoverShown::componentBoard)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tidewell::bench
