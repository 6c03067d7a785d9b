#pragma once

#include "blocking/records/FocusSession.h"

namespace tidewell {

// The timer mode and minutes that the next focus and break periods get.
struct FocusSessionTimerSelection {
    TimerMode timerMode = TimerMode::countdown;
    int countUpLimitMinutes = 25;
    int countDownDurationMinutes = 25;
    int breakDurationMinutes = 5;

    bool operator==(const FocusSessionTimerSelection&) const = default;
};

}  // namespace tidewell
