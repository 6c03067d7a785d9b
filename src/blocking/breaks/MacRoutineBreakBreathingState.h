#pragma once

namespace tidewell {

// How long the breathing pause before a routine break has lasted, 0 to 10 seconds.
struct MacRoutineBreakBreathingState {
    double elapsedSeconds = 0;

    bool operator==(const MacRoutineBreakBreathingState&) const = default;
};

}  // namespace tidewell
