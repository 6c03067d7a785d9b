// One half-second poll of the browser redirect controller: ten browsers whose
// front tabs are checked against 20,000 blocked domains.

#include "SmokeRun.h"
#include "blocking/browser/BrowserRedirectBlockingController.h"

#include "support/platform/async/ManualClock.h"
#include "support/platform/logging/MemoryLogSink.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

namespace {

using namespace std::chrono_literals;
using tidewell::platform::URL;

// A browser tab answering at once, so that only the controller's own work is measured.
class InstantTab final : public tidewell::BrowserTabControlling {
public:
    explicit InstantTab(std::string_view url) : url_(URL::fromString(url).value()) {}

    std::expected<std::optional<URL>, tidewell::BrowserAutomationError> currentTabURL() override { return url_; }
    std::expected<void, tidewell::BrowserAutomationError> setCurrentTabURL(const URL& url) override {
        url_ = url;
        return {};
    }

private:
    URL url_;
};

void BM_BrowserRedirectPoll(benchmark::State& state) {
    std::vector<std::string> domains;
    for (int index = 0; index < tidewell::bench::fullOrSmoke(20'000, 2'000); ++index)
        domains.push_back(fmt::format("site{}.example{}.com", index, index % 7));

    // Nine tabs on deep hosts that are not blocked, one already on the blocked page.
    std::vector<std::shared_ptr<tidewell::BrowserTabControlling>> tabs;
    for (int index = 0; index < 9; ++index)
        tabs.push_back(std::make_shared<InstantTab>(fmt::format(
            "https://www.media.cdn{}.static.news.example{}.org/articles/2025/story?id={}", index, index, index)));
    tabs.push_back(
        std::make_shared<InstantTab>("https://tidewell.example/blocked-page?type=focus&domain=site1.example1.com"));

    tidewell::platform::ManualClock clock{tidewell::platform::Clock::TimePoint{}};
    tidewell::platform::MainActor mainActor;
    const auto controller = tidewell::BrowserRedirectBlockingController::create(
        tidewell::BrowserTabSources::fixed(std::move(tabs)),
        URL::fromString("https://tidewell.example/blocked-page").value(),
        tidewell::platform::Logger{"com.tidewellworks.macos", "BrowserRedirectBlocking",
                                   std::make_shared<tidewell::platform::MemoryLogSink>()},
        500ms, true, 10s, clock, mainActor);
    controller->apply(domains);

    for (auto _ : state) {
        clock.advance(500ms);
        mainActor.runUntilIdle();
    }
}
BENCHMARK(BM_BrowserRedirectPoll)->Unit(benchmark::kMicrosecond);

}  // namespace
