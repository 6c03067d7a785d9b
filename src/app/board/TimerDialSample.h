#pragma once

#include "design/TidewellTimerDialTone.h"
#include "platform/ui/View.h"

#include <string>

namespace tidewell::app {

// One state of the focus timer on the component board: a compact dial over its caption.
struct TimerDialSample {
    std::string title;
    std::string time;
    std::string detail;
    TidewellTimerDialTone tone = TidewellTimerDialTone::setup;
    double value = 0;

    platform::ui::View body() const;
};

}  // namespace tidewell::app
