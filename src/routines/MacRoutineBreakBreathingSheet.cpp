/*
 * Hosts the breathing pause as a sheet. It observes three stores, so their changes rebuild it, and
 * it fixes the pause's start in view state on the first build. A timeline redraws the content
 * every 250 ms with the elapsed time clamped to pauseSeconds. A record kept in view state
 * subscribes once to the application's resign-active notice and calls whichever dismiss action the
 * latest build stored in it. The start action asks the break store for a break at the clock's
 * current time and calls onBreakStarted only when the store reports success.
 */
#include "routines/MacRoutineBreakBreathingSheet.h"

#include "design/TidewellColors.h"
#include "platform/appkit/ApplicationNotices.h"
#include "platform/ui/ObservedObject.h"
#include "platform/ui/TimelineView.h"
#include "routines/MacRoutineBreakBreathingContent.h"

#include <algorithm>
#include <chrono>

namespace tidewell {

using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

// Closes the sheet when the application resigns active, with the dismiss
// action of the sheet's latest render.
struct ResignActiveDismissal {
    // Overwritten on every build, so the notice closes the sheet with the environment's latest
    // dismiss.
    std::function<void()> dismiss;
    platform::Cancellable subscription;
    // Set on the first build that subscribes; later builds see it and do not subscribe a second
    // time.
    bool isSubscribed = false;
};

}  // namespace

View MacRoutineBreakBreathingSheet::body(BuildContext& context) const {
    observeObject(context, "routineBreakStore", routineBreakStore);
    observeObject(context, "blockingDataStore", blockingDataStore);
    observeObject(context, "focusSessionStore", focusSessionStore);
    // The stored value wins after the first build, so a later startedAt does not restart the
    // countdown.
    const auto pauseStart = context.state(StateKey<platform::Clock::TimePoint>{"startedAt"}, startedAt);

    const auto dismissal = context.state(StateKey<std::shared_ptr<ResignActiveDismissal>>{"resignActive"},
                                         std::make_shared<ResignActiveDismissal>());
    ResignActiveDismissal& onResign = *dismissal.get();
    onResign.dismiss = context.environment().dismiss;
    if (!onResign.isSubscribed) {
        onResign.isSubscribed = true;
        onResign.subscription = platform::ApplicationNotices::shared().didResignActive().sink(
            [held = std::weak_ptr(dismissal.get())](const auto&) {
                if (const auto resign = held.lock()) resign->dismiss();
            });
    }

    const auto startBreak = [routineBreaks = routineBreakStore, routines = blockingDataStore, focus = focusSessionStore,
                             onStarted = onBreakStarted, clock = &clock] {
        // The break is dated by the clock at the moment of the press, not by the timeline's date.
        if (routineBreaks->takeBreak(*routines->snapshot, focus->session(), platform::Instant(clock->now())))
            onStarted();
    };
    const std::optional<std::string> errorMessage = routineBreakStore->errorMessage();
    return TimelineView(*pauseStart, 250ms,
                        [names = routineNames, errorMessage, startBreak, start = *pauseStart,
                         dismiss = context.environment().dismiss](platform::Clock::TimePoint date) -> View {
                            // Clamped so that a date before the start shows 0 and anything past
                            // ten seconds stays at 10. This keeps the ring between 0 and 100
                            // percent.
                            const double elapsed = std::clamp(std::chrono::duration<double>(date - start).count(), 0.0,
                                                              MacRoutineBreakBreathingContent::pauseSeconds);
                            return MacRoutineBreakBreathingContent{.routineNames = names,
                                                                   .state = {.elapsedSeconds = elapsed},
                                                                   .errorMessage = errorMessage,
                                                                   .onCancel = dismiss,
                                                                   .onStartBreak = startBreak};
                        })
        .frame(Frame::fixed(440, 460))
        .background(View(tidewellBackground()).ignoresSafeArea());
}

}  // namespace tidewell
