#pragma once

#include "blocking/breaks/MacRoutineBreakStore.h"
#include "blocking/records/FocusSession.h"
#include "blocking/records/WebsiteBlockingSnapshot.h"
#include "platform/async/Clock.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidewell {

// Shows the routine-break panel for the state the break store, the snapshot
// and the focus session give at the host's own time, which moves once a
// second while a break or its cooldown is shown and stands still otherwise.
struct MacRoutineBreakPanelHost {
    std::shared_ptr<MacRoutineBreakStore> store;
    WebsiteBlockingSnapshot snapshot;
    std::optional<FocusSession> focusSession;
    std::function<void(const std::vector<std::string>& routineNames)> onTakeBreak;
    // The clock the host's time follows and its ticks sleep on.
    platform::Clock& clock;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
