#pragma once

#include "blocking/breaks/MacRoutineBreakStore.h"
#include "focus/FocusSessionStore.h"
#include "platform/async/Clock.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"
#include "routines/WebsiteBlockingStore.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tidewell {

// The ten-second breathing pause that comes before a routine break, shown as
// a sheet. Only once it is over can the user ask for the break; cancelling,
// or leaving the application, closes it without one.
struct MacRoutineBreakBreathingSheet {
    std::shared_ptr<MacRoutineBreakStore> routineBreakStore;
    std::shared_ptr<WebsiteBlockingStore> blockingDataStore;
    std::shared_ptr<FocusSessionStore> focusSessionStore;
    std::vector<std::string> routineNames;
    // Called only after the break was taken.
    std::function<void()> onBreakStarted;
    // When the pause began; kept from the first time the sheet is shown.
    platform::Clock::TimePoint startedAt;
    // Tells the time a break is asked for.
    const platform::Clock& clock;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
