// The once-a-second cost of the focus screen's design components: a card
// holding a header and the timer dial, built again with a new time text on
// each tick of a one-second timeline; alone, and with the page body written.
#include "design/TidewellCardHeader.h"
#include "design/TidewellDesign.h"
#include "design/TidewellTimerDial.h"
#include "platform/async/MainActor.h"
#include "platform/ui/Button.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/Stack.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>

namespace {

using namespace tidewell;
using namespace tidewell::platform;
using namespace tidewell::platform::ui;
using namespace std::chrono_literals;

// Each tick rebuilds the card from the timeline's current time: the seconds since start give both
// the remaining time of a 25-minute period and the dial's percentage.
View focusCard(Clock::TimePoint start) {
    return TimelineView(start, 1s, [start](Clock::TimePoint now) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
        // Remaining time counts down from 1,500 seconds; for example, at 90 seconds elapsed, left
        // is 1,410, formatted as "23:30", and the dial value is 6.0.
        const auto left = 25 * 60 - elapsed;
        return VStack({TidewellCardHeader{.title = "Deep Work",
                                          .subtitle = "Focus until the timer ends",
                                          .systemImage = "timer",
                                          .actions = Button("Stop", [] {}).modifier(tidewellSecondaryButton())},
                       TidewellTimerDial{.time = fmt::format("{}:{:02}", left / 60, left % 60),
                                         .detail = "Left in this focus period",
                                         .tone = TidewellTimerDialTone::focus,
                                         .value = 100.0 * static_cast<double>(elapsed) / (25 * 60),
                                         .size = 240,
                                         .compact = false,
                                         .foregroundColor = std::nullopt}},
                      HorizontalAlignment::center, 16)
            .modifier(tidewellCard())
            .frame(Frame::fixed(360, std::nullopt));
    });
}

// Members are initialized in declaration order, so the host must stay after mainActor and clock;
// it builds the card from clock.now(), so elapsed starts at zero.
struct Ticking {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};
    std::shared_ptr<ViewHost> host = ViewHost::create(focusCard(clock.now()), mainActor, clock);

    // Advancing the manual clock by one second makes the one-second timeline due, and draining the
    // main actor runs the rebuild before the host's tree is read.
    const Node& tick() {
        clock.advance(1s);
        mainActor.runUntilIdle();
        return host->tree();
    }
};

void BM_TimerCardRenderPerTick(benchmark::State& state) {
    Ticking ticking;
    // The first tree is built outside the timed loop, so each iteration measures only one tick's
    // rebuild.
    ticking.host->tree();
    for (auto _ : state) benchmark::DoNotOptimize(&ticking.tick());
}
BENCHMARK(BM_TimerCardRenderPerTick)->Unit(benchmark::kMicrosecond);

void BM_TimerCardRenderAndPageBodyPerTick(benchmark::State& state) {
    Ticking ticking;
    ticking.host->tree();
    // This also writes the page body's HTML from the ticked tree, and using its size keeps that
    // work from being optimized away.
    for (auto _ : state) benchmark::DoNotOptimize(HtmlPage::body(ticking.tick()).html.size());
}
BENCHMARK(BM_TimerCardRenderAndPageBodyPerTick)->Unit(benchmark::kMicrosecond);

}  // namespace
