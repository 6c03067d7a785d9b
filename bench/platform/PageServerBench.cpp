// The served window's two costs that run without anyone looking: the
// once-a-second refresh of a popover-sized view (render, page body, and the
// check whether the body changed), and an idle server's wake-ups.
#include "SmokeRun.h"
#include "platform/appkit/PageServer.h"
#include "platform/appkit/ServedWindow.h"
#include "platform/async/MainActor.h"
#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ViewHost.h"

#include "support/platform/async/ManualClock.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>

namespace {

using namespace tidewell::platform;
using namespace tidewell::platform::ui;
using namespace std::chrono_literals;

// About what the focus popover shows: a ticking timer, its buttons, and a list of routines.
View popover(Clock::TimePoint start) {
    // Rebuilt for each tick's `now`; `left` counts down from 25 minutes, so at start + 90s it is
    // 1410 seconds.
    return TimelineView(start, 1s, [start](Clock::TimePoint now) {
        const auto left = 25min - std::chrono::duration_cast<std::chrono::seconds>(now - start);
        std::vector<View> routines;
        // Twelve rows are rebuilt on every tick, so each refresh pays for the whole list as well
        // as the timer text.
        for (int index = 0; index < 12; ++index)
            routines.push_back(
                HStack({VStack({Text(fmt::format("Routine {}", index + 1)), Text("Weekdays 9:00 - 17:00")},
                               HorizontalAlignment::leading, 2),
                        Spacer(), Text("4 sites"), Button("Edit", [] {})},
                       VerticalAlignment::center, 8)
                    .padding(8));
        // Minutes and seconds with two digits each: 1410 seconds shows as "23:30".
        return VStack({Text(fmt::format("{:02}:{:02}", left.count() / 60, left.count() % 60)).font(Font::system(34)),
                       HStack({Button("Pause", [] {}), Button("Stop focusing", [] {})}),
                       Toggle(Text("Block apps"), Binding<bool>::constant(true)), VStack(std::move(routines))},
                      HorizontalAlignment::leading, 12)
            .padding(16)
            .frame(Frame::fixed(360, std::nullopt));
    });
}

// Each iteration is one second of the popover: advance the clock, drain the main actor, then ask
// the window for its body and note whether it differs from the last one.
void BM_PopoverTick(benchmark::State& state) {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};
    const auto host = ViewHost::create(popover(clock.now()), mainActor, clock);
    ServedWindow window(host, "Tidewell", Logger("bench", "page"));
    // Taken before the loop so the first tick is compared with the body as it stood at start.
    std::shared_ptr<const PageBodyTree> shown = window.body().tree;
    // Baseline, so the counter reports only the bytes written during ticks.
    const std::size_t writtenBefore = window.bytesWritten();
    std::size_t changed = 0;
    for (auto _ : state) {
        clock.advance(1s);
        // Drains the work the advance made due before the body is read, so each read sees that
        // second's view.
        mainActor.runUntilIdle();
        PageBody body = window.body();
        // Compared by pointer: a tick counts as changed only when the window hands back a
        // different tree object.
        if (body.tree != shown) {
            ++changed;
            shown = std::move(body.tree);
        }
    }
    state.counters["bodyBytes"] = static_cast<double>(shown->html().size());
    // Divided by iterations, so this is bytes written per tick.
    state.counters["writtenBytes"] = benchmark::Counter(static_cast<double>(window.bytesWritten() - writtenBefore),
                                                        benchmark::Counter::kAvgIterations);
    // Changed ticks per tick: 1.0 when every second produced a new body.
    state.counters["changedTicks"] =
        benchmark::Counter(static_cast<double>(changed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PopoverTick)->Unit(benchmark::kMicrosecond);

// With no page connected, nothing on the main actor should run at all.
void BM_IdleServerWakeUps(benchmark::State& state) {
    MainActor mainActor;
    ManualClock clock{Clock::TimePoint{} + 1000h};
    const auto host = ViewHost::create(popover(clock.now()), mainActor, clock);
    // The window is served but no page connects, so anything the loop runs is the server's own
    // idle work.
    const auto server = PageServer::start(mainActor, Logger("bench", "page"));
    server->serve("popover", std::make_shared<ServedWindow>(host, "Tidewell", Logger("bench", "page")));
    // Setup work is drained first so it is not counted as a wake-up.
    mainActor.runUntilIdle();
    std::size_t handlers = 0;
    // `run_for` returns the number of handlers it ran, so the sum is the handlers seen over the
    // measured seconds.
    for (auto _ : state) handlers += mainActor.context().run_for(1s);
    state.counters["wakeUpsPerSecond"] =
        benchmark::Counter(static_cast<double>(handlers), benchmark::Counter::kAvgIterations);
}
// Fixed iterations because each one can wait up to a second; smoke runs use one.
BENCHMARK(BM_IdleServerWakeUps)->Iterations(tidewell::bench::fullOrSmoke(3, 1))->Unit(benchmark::kMillisecond);

}  // namespace
