#pragma once

#include "blocking/routines/MacRoutine.h"
#include "platform/ui/View.h"

#include <functional>

namespace tidewell {

// One card of the routines list: the routine's title and schedule in the
// colours its title calls for, outlined in the primary colour with an "On"
// pill while it blocks. The whole card is one button.
struct RoutineRow {
    MacRoutine routine;
    bool isCurrentlyActive = false;
    std::function<void()> onEdit;

    platform::ui::View body() const;
};

}  // namespace tidewell
