// What the signed-in program costs while nothing happens: processor time over
// a minute, resident memory and threads, with its seven connections to the
// deployment, its page closed, and its page open in a browser with the
// popover shown on a given tab. Run it with a Secret Service of its own:
//   tests/support/with-secret-service.sh build/release/bench/app/tidewell_app_process_bench
#include "app/MenuBarPage.h"
#include "app/SignedInApp.h"

#include "platform/appkit/MainActorSteps.h"
#include "support/ProcessStatus.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace tidewell::bench {
namespace {

using namespace std::chrono_literals;

// Long enough for the start-up's own work to end: the first loads, the
// page's fonts and styles, the first renders.
constexpr auto settle = 5s;
constexpr auto idleWindow = 60s;

boost::asio::awaitable<testing::BrowserTab> showPopover(testing::HeadlessChromium& browser, std::string page,
                                                        std::string tab) {
    testing::BrowserTab shown = co_await openMenuBarPage(browser, std::move(page));
    co_await shown.click("#tw-status-item");
    // The tabs show once the account has loaded.
    const std::string tabButton =
        "[...document.querySelectorAll('#tw-popover button')].find((b) => b.innerText.trim() === " +
        nlohmann::json(tab).dump() + ")";
    co_await shown.waitFor(tabButton + " !== undefined");
    co_await shown.evaluate(tabButton + ".setAttribute('data-bench-tab', '')");
    co_await shown.click("[data-bench-tab]");
    co_return shown;
}

void measureIdle(benchmark::State& state, const std::optional<std::string>& popoverTab) {
    SignedInApp app;
    platform::MainActor mainActor;
    std::optional<testing::HeadlessChromium> browser;
    if (popoverTab) {
        browser.emplace(mainActor.context());
        platform::runSteps(mainActor, [&]() -> boost::asio::awaitable<void> {
            co_await showPopover(*browser, app.pageAskedFor(), *popoverTab);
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

// With `popoverTab`, the page is open with the popover shown on that tab.
void IdleSignedIn(benchmark::State& state, std::optional<std::string> popoverTab) {
    for (auto _ : state) {
        try {
            measureIdle(state, popoverTab);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
        }
    }
}
BENCHMARK_CAPTURE(IdleSignedIn, page_closed, std::nullopt)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(IdleSignedIn, popover_on_focus_tab, "Focus")->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tidewell::bench
