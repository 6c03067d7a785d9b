#pragma once

#include "design/TidewellTimerDialTone.h"
#include "platform/ui/View.h"

namespace tidewell {

// A progress ring: a faint track and, over it, an arc from twelve o'clock
// clockwise to the share of the ring that `value` percent stands for.
struct TidewellCircularProgress {
    double value = 0;
    TidewellTimerDialTone tone = TidewellTimerDialTone::focus;
    double size = 0;
    double strokeWidth = 0;

    platform::ui::View body() const;
};

}  // namespace tidewell
