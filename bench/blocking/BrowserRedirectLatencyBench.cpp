// How soon a navigation to a blocked site in headless Chromium, with our
// extension loaded and its host connected to the app's bridge, ends on the
// blocked page, and how many requests reached the blocked site on the way (a
// loopback server stands in for every site and counts them). Two clocks:
// the browser's own navigation timing, from the navigation's start to the
// blocked page's first byte, which is what a user sees; and this program's,
// from asking for the navigation until the loopback server has been asked
// for the blocked page, which adds the debugging protocol's round trips and
// so grows with the machine's load.
#include "SmokeRun.h"
#include "blocking/browser/BrowserRedirectBlockingController.h"
#include "blocking/support/ExtensionBrowserSetup.h"
#include "platform/appkit/MainActorSteps.h"
#include "platform/async/SystemClock.h"
#include "support/LatencyPercentiles.h"
#include "support/TemporaryFolder.h"
#include "support/browser/HeadlessChromium.h"

#include "support/platform/logging/MemoryLogSink.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

namespace tidewell::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int navigationCount = 50;

void NavigationToBlockedPage(benchmark::State& state) {
    std::vector<double> latencies;
    std::vector<double> browserLatencies;
    std::size_t blockedSiteRequests = 0;
    for (auto _ : state) {
        try {
            testing::TemporaryFolder folder;
            platform::MainActor mainActor;
            platform::SystemClock clock{mainActor};
            const auto logs = std::make_shared<platform::MemoryLogSink>();
            testing::ExtensionBrowserSetup setup(mainActor, folder.path(), platform::Logger("bench", "Bridge", logs));
            testing::HeadlessChromium browser(mainActor.context(),
                                              {.profile = folder / "profile",
                                               .arguments = setup.chromiumArguments(folder / "profile"),
                                               .environment = setup.chromiumEnvironment()});
            const auto redirector = BrowserRedirectBlockingController::create(
                setup.server, *platform::URL::fromString(testing::ExtensionBrowserSetup::blockedPage),
                platform::Logger("bench", "BrowserRedirectBlocking", logs), 500ms, true, 10s, clock, mainActor);
            platform::runSteps(mainActor, [&]() -> boost::asio::awaitable<void> {
                const std::string neutralPage = "http://other.example/";
                auto tab = co_await browser.open(neutralPage);
                co_await platform::untilTrue([&] { return !setup.server->connections().empty(); });
                redirector->apply({"blocked.example"});
                co_await platform::untilTrue([&] {
                    const auto connections = setup.server->connections();
                    return std::ranges::all_of(connections,
                                               [](const auto& host) { return host->hasAnsweredLatestRedirects(); });
                });
                const auto requestsBefore = setup.pages->requestsTo("blocked.example");
                for (int index = 0; index < samples(navigationCount); ++index) {
                    const auto blockedPagesServed = setup.pages->requestsTo("tidewell.example", "/blocked-page");
                    const auto started = Clock::now();
                    nlohmann::json navigation{{"url", fmt::format("http://blocked.example/{}", index)}};
                    co_await tab.call("Page.navigate", std::move(navigation));
                    co_await platform::untilTrue([&] {
                        return setup.pages->requestsTo("tidewell.example", "/blocked-page") > blockedPagesServed;
                    });
                    latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
                    co_await tab.waitFor("location.pathname === '/blocked-page'");
                    const auto firstByte =
                        co_await tab.evaluate("performance.getEntriesByType('navigation')[0].responseStart");
                    browserLatencies.push_back(firstByte.get<double>() * 1000);
                    co_await tab.navigate(neutralPage);
                }
                blockedSiteRequests += setup.pages->requestsTo("blocked.example") - requestsBefore;
            }());
        } catch (const std::exception& failure) {
            state.SkipWithError(failure.what());
        }
    }
    reportLatencyPercentiles(state, std::move(browserLatencies));
    reportLatencyPercentiles(state, std::move(latencies), "harness_");
    state.counters["blocked_site_requests"] = static_cast<double>(blockedSiteRequests);
}
BENCHMARK(NavigationToBlockedPage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tidewell::bench
