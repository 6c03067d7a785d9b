// The focus controls' answer to a new session: from the facade's callback,
// through the store's publication, until the controls' tree is rendered again.
#include "focus/support/FocusTab.h"
#include "focus/support/InMemoryFocusSessionClient.h"
#include "platform/appkit/InMemoryPasteboard.h"
#include "platform/async/MainActor.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace tidewell {
namespace {

using namespace std::chrono_literals;

void BM_NewSessionUntilControlsRendered(benchmark::State& state) {
    platform::MainActor mainActor;
    platform::ManualClock clock{platform::Clock::TimePoint{} + 1000h};
    const auto client = std::make_shared<testing::InMemoryFocusSessionClient>(mainActor);
    const auto store = FocusSessionStore::create(client, 2s, mainActor, clock);
    // The pasteboard is in memory and openURL does nothing, so rendering the controls has no
    // effect outside the process.
    const auto services = std::make_shared<const ErrorDetailsServices>(ErrorDetailsServices{
        .pasteboard = std::make_shared<platform::InMemoryPasteboard>(),
        .signInURL = platform::URL::fromString("https://tidewell.example/sign-in").value(),
        .openURL = [](const platform::URL&) {},
        .logger = platform::Logger("bench", "ErrorDetails"),
    });
    const AuthToken token("token");
    // Observing with the token is what gives the in-memory client the session query that the
    // benchmark takes as its last one below.
    store->observe(token, false);
    const auto host =
        platform::ui::ViewHost::create(testing::FocusTab{token, store, services, mainActor, clock}, mainActor, clock);

    const platform::Instant now = clock.now();
    // The session began 60 seconds ago and ends 1,440 seconds from now, which makes a 25-minute
    // focus period.
    FocusSession session{.id = "session-1",
                         .state = FocusSessionState::focus,
                         .periodStartTime = now - 60s,
                         .periodEndTime = now + 1440s,
                         .timerMode = TimerMode::countdown};
    auto& query = *client->sessionQueries.back();
    // A first session is delivered and rendered before timing, so the loop measures an update of
    // the controls rather than their first appearance.
    query.deliver(session);
    mainActor.runUntilIdle();
    host->tree();

    for (auto _ : state) {
        // Each session differs from the one before, as a moved end time would.
        *session.periodEndTime += 1s;
        query.deliver(session);
        // Draining the main actor carries the delivery through the store's publication to the
        // host's rebuild, and reading the tree afterwards makes that build part of the timed work.
        mainActor.runUntilIdle();
        benchmark::DoNotOptimize(&host->tree());
    }
}
BENCHMARK(BM_NewSessionUntilControlsRendered)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tidewell
