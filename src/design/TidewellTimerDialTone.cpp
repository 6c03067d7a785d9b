/*
 * Supplies each dial tone's colours and accessibility name, along with the clamping helpers that
 * turn a progress percent into a ring fraction or a whole percent. Both percent helpers go through
 * `tidewellClamped`. As a result, NaN, zero and negative inputs give 0, and inputs above the limit
 * give the limit.
 */
#include "design/TidewellTimerDialTone.h"

#include "design/TidewellColors.h"

#include <cmath>

namespace tidewell {

// Setup and focus share one colour set and differ only in their name. The fallback after the
// switch repeats the neutral case.
TidewellTimerDialToneStyle style(TidewellTimerDialTone tone) {
    switch (tone) {
        case TidewellTimerDialTone::setup:
            return {tidewellPrimaryText(), tidewellForeground(), tidewellMutedForeground(), "Setup"};
        case TidewellTimerDialTone::focus:
            return {tidewellPrimaryText(), tidewellForeground(), tidewellMutedForeground(), "Focus"};
        case TidewellTimerDialTone::breakSession:
            return {tidewellSuccess(), tidewellSuccess(), tidewellSuccess(), "Break"};
        case TidewellTimerDialTone::complete:
            return {tidewellSuccess(), tidewellSuccess(), tidewellMutedForeground(), "Complete"};
        case TidewellTimerDialTone::warning:
            return {tidewellWarningText(), tidewellWarningText(), tidewellWarningText(), "Warning"};
        case TidewellTimerDialTone::neutral:
            return {tidewellMutedForeground(), tidewellMutedForeground(), tidewellMutedForeground(), "Neutral"};
    }
    // Reached only by a value that matches no enumerator.
    return {tidewellMutedForeground(), tidewellMutedForeground(), tidewellMutedForeground(), "Neutral"};
}

double tidewellClamped(double value, double upper) {
    // `!(value > 0)` also catches NaN, because every comparison with NaN is false. So NaN → 0, −5
    // → 0 and 0 → 0.
    if (!(value > 0)) return 0;
    return value > upper ? upper : value;
}

namespace {

double clampedPercent(double percent) {
    return tidewellClamped(percent, 100);
}

}  // namespace

// For example, 58 → 0.58, 150 → 1 and −3 → 0.
double tidewellProgressFraction(double percent) {
    return clampedPercent(percent) / 100;
}

// 99.9 → 99; 100.4 → 100 once clamped.
int tidewellWholePercent(double percent) {
    // Truncated from the clamped percent rather than from the fraction, which
    // cannot hold most percents exactly (58 / 100 × 100 is just under 58).
    return static_cast<int>(std::trunc(clampedPercent(percent)));
}

}  // namespace tidewell
