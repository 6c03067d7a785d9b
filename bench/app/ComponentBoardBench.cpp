// The component board in the page: presenting it (its first render and the
// page body written from it), and the once-a-second render that the break
// takeover sample's timeline causes for as long as the board is open.
#include "app/board/TidewellComponentBoardView.h"
#include "platform/appkit/InMemoryPasteboard.h"
#include "platform/async/MainActor.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace tidewell::app {
namespace {

using namespace std::chrono_literals;
using namespace platform::ui;

struct Board {
    platform::MainActor mainActor;
    platform::ManualClock clock{platform::Clock::TimePoint{} + 500'000h};
    std::shared_ptr<const ErrorDetailsServices> errorDetails =
        std::make_shared<const ErrorDetailsServices>(ErrorDetailsServices{
            std::make_shared<platform::InMemoryPasteboard>(),
            platform::URL::fromString("https://tidewell.app/desktop-auth").value(), [](const platform::URL&) {},
            platform::Logger{"bench", "board", std::make_shared<platform::MemoryLogSink>()}});

    std::shared_ptr<ViewHost> present() {
        auto host = ViewHost::create(TidewellComponentBoardView{mainActor, errorDetails}, mainActor, clock);
        host->tree();
        mainActor.runUntilIdle();
        return host;
    }
};

void BM_ComponentBoardPresentAndPageBody(benchmark::State& state) {
    Board board;
    for (auto _ : state) {
        const auto host = board.present();
        benchmark::DoNotOptimize(HtmlPage::body(host->tree()).html.size());
    }
}
BENCHMARK(BM_ComponentBoardPresentAndPageBody)->Unit(benchmark::kMillisecond);

void BM_ComponentBoardRenderAndPageBodyPerTick(benchmark::State& state) {
    Board board;
    const auto host = board.present();
    for (auto _ : state) {
        board.clock.advance(1s);
        board.mainActor.runUntilIdle();
        benchmark::DoNotOptimize(HtmlPage::body(host->tree()).html.size());
    }
}
BENCHMARK(BM_ComponentBoardRenderAndPageBodyPerTick)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::app
