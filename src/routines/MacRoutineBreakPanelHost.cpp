#include "routines/MacRoutineBreakPanelHost.h"

#include "platform/async/ClockSleep.h"
#include "platform/ui/ObservedObject.h"
#include "routines/MacRoutineBreakPanel.h"

#include <chrono>
#include <variant>

namespace tidewell {

using namespace platform::ui;
using namespace std::chrono_literals;

View MacRoutineBreakPanelHost::body(BuildContext& context) const {
    observeObject(context, "routineBreakStore", store);
    // Read once: the task below moves it on while the panel ticks, and a view
    // that read the clock at every build would be built again at every tick.
    const auto now = context.state(StateKey<platform::Clock::TimePoint>{"now"}, [&context] { return context.now(); });
    const MacRoutineBreakPanelState panelState = macRoutineBreakPanelState(
        store->activeBreak(), store->nextEligibleAt(), snapshot, focusSession, platform::Instant(*now));
    const bool isTicking = std::holds_alternative<MacRoutineBreakPanelState::Active>(panelState.state) ||
                           std::holds_alternative<MacRoutineBreakPanelState::Cooldown>(panelState.state);

    const std::weak_ptr<MacRoutineBreakStore> weakStore = store;
    return View(MacRoutineBreakPanel{.state = panelState,
                                     .now = platform::Instant(*now),
                                     .errorMessage = store->errorMessage(),
                                     .onTakeBreak = onTakeBreak,
                                     .onEndBreak =
                                         [weakStore] {
                                             if (const auto routineBreaks = weakStore.lock()) routineBreaks->endBreak();
                                         }})
        // Keyed by whether it ticks, so moving from a break to its cooldown keeps the same task.
        .task(isTicking, [isTicking, now, clock = &clock]() -> boost::asio::awaitable<void> {
            if (!isTicking) co_return;
            for (;;) {
                co_await platform::sleepOnClock(*clock, 1s);
                if (co_await platform::isTaskCancelled()) co_return;
                now.set(clock->now());
            }
        });
}

}  // namespace tidewell
