#pragma once

#include "blocking/breaks/MacRoutineBreakPanelState.h"
#include "platform/foundation/Instant.h"
#include "platform/ui/BuildContext.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tidewell {

// The routines tab's card that offers a routine break, counts one down, or
// says when the next is allowed. It starts nothing itself: taking a break
// hands the routine names to whoever shows the breathing pause.
struct MacRoutineBreakPanel {
    MacRoutineBreakPanelState state;
    // The time every text and bar is computed for.
    platform::Instant now;
    std::optional<std::string> errorMessage;
    std::function<void(const std::vector<std::string>& routineNames)> onTakeBreak;
    std::function<void()> onEndBreak;

    platform::ui::View body(platform::ui::BuildContext& context) const;
};

}  // namespace tidewell
