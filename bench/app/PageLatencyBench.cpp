// How long a change in the deployment takes to show in the program's page:
// from the backend pushing the account's new focus session to the strip in
// the user's browser showing it, with the popover closed, open on the settings
// tab, or with the component board presented over it; and how long the board
// takes from the click that opens it to the sheet in the page. Run it with a
// Secret Service of its own:
//   tests/support/with-secret-service.sh build/release/bench/app/tidewell_app_process_bench
#include "SmokeRun.h"
#include "app/MenuBarPage.h"
#include "app/SignedInApp.h"

#include "platform/appkit/MainActorSteps.h"
#include "support/LatencyPercentiles.h"

#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>

namespace tidewell::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int changeCount = 300;
constexpr int roundTripCount = 100;
constexpr int boardOpenCount = 30;

// A session started, its end moved, and the session ended, in turn; each
// shows something the step before did not.
struct Change {
    std::optional<std::chrono::milliseconds> left;
    std::string shown;
};
const std::array<Change, 3> changes{{
    {25min + 500ms, stripText("text.startsWith('25:') || text.startsWith('24:')")},
    {50min + 500ms, stripText("text.startsWith('50:') || text.startsWith('49:')")},
    {std::nullopt, stripText("text === ''") + " && document.querySelector('#tw-status-item svg') !== null"},
}};

struct Latencies {
    std::vector<double> changes;
    // Asking the page a question that is already true: what the measuring
    // itself adds to each change.
    std::vector<double> roundTrips;
};

double microsecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

void measureChanges(Latencies& latencies, bool sessionBlocks, PopoverShown shown) {
    SignedInApp app;
    platform::MainActor mainActor;
    testing::HeadlessChromium browser(mainActor.context());
    platform::runSteps(mainActor, [&]() -> boost::asio::awaitable<void> {
        testing::BrowserTab page = co_await showMenuBarPage(browser, app.pageAskedFor(), shown);
        for (int index = 0; index < samples(roundTripCount); ++index) {
            const auto asked = Clock::now();
            co_await page.waitFor(stripText("true"));
            latencies.roundTrips.push_back(microsecondsSince(asked));
        }
        for (int index = 0; index < samples(changeCount); ++index) {
            const Change& change = changes[static_cast<std::size_t>(index) % changes.size()];
            const auto changed = Clock::now();
            app.setFocusSession(change.left, sessionBlocks);
            co_await page.waitFor(change.shown);
            latencies.changes.push_back(microsecondsSince(changed));
        }
    }());
}

// While a session blocks, the program also watches the running applications.
void DeploymentChangeToPage(benchmark::State& state, bool sessionBlocks, PopoverShown shown) {
    Latencies latencies;
    for (auto _ : state) {
        try {
            measureChanges(latencies, sessionBlocks, shown);
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
        }
    }
    reportLatencyPercentiles(state, std::move(latencies.changes));
    reportLatencyPercentiles(state, std::move(latencies.roundTrips), "browser_");
}
BENCHMARK_CAPTURE(DeploymentChangeToPage, session_blocks, true, PopoverShown::closed)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeploymentChangeToPage, session_without_blocking, false, PopoverShown::closed)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeploymentChangeToPage, session_blocks_popover_on_settings_tab, true, PopoverShown::settingsTab)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DeploymentChangeToPage, session_blocks_component_board_open, true, PopoverShown::componentBoard)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Presents the board from the settings tab and closes it with "Done", in turn.
void ComponentBoardClickToPage(benchmark::State& state) {
    std::vector<double> opened;
    for (auto _ : state) {
        try {
            SignedInApp app;
            platform::MainActor mainActor;
            testing::HeadlessChromium browser(mainActor.context());
            platform::runSteps(mainActor, [&]() -> boost::asio::awaitable<void> {
                testing::BrowserTab page =
                    co_await showMenuBarPage(browser, app.pageAskedFor(), PopoverShown::settingsTab);
                for (int index = 0; index < samples(boardOpenCount); ++index) {
                    const std::string open = co_await buttonNode(page, "Open component board");
                    co_await page.waitUntilSettled();
                    const auto clicked = Clock::now();
                    co_await page.click(open);
                    co_await page.waitFor(sheetShown);
                    opened.push_back(microsecondsSince(clicked));
                    co_await clickButton(page, "Done", "[role=dialog]");
                    co_await page.waitFor("!(" + sheetShown + ")");
                }
            }());
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
        }
    }
    reportLatencyPercentiles(state, std::move(opened));
}
BENCHMARK(ComponentBoardClickToPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::bench
