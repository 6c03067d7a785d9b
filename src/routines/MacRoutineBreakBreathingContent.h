#pragma once

#include "blocking/breaks/MacRoutineBreakBreathingState.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tidewell {

// The breathing pause as drawn for one moment: the phase word over a ring that
// fills in ten seconds, a countdown until then, and the start button, which is
// enabled only once the pause is over. All timing comes from whoever draws it.
struct MacRoutineBreakBreathingContent {
    static constexpr double pauseSeconds = 10;

    std::vector<std::string> routineNames;
    MacRoutineBreakBreathingState state;
    std::optional<std::string> errorMessage;
    std::function<void()> onCancel;
    std::function<void()> onStartBreak;

    platform::ui::View body() const;
};

}  // namespace tidewell
