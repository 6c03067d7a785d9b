#pragma once

#include "platform/ui/Color.h"

#include <array>
#include <string_view>

namespace tidewell {

// The phases the timer dial and the progress ring are coloured by, in declaration order.
enum class TidewellTimerDialTone { setup, focus, breakSession, complete, warning, neutral };

inline constexpr std::array<TidewellTimerDialTone, 6> allTidewellTimerDialTones{
    TidewellTimerDialTone::setup,    TidewellTimerDialTone::focus,   TidewellTimerDialTone::breakSession,
    TidewellTimerDialTone::complete, TidewellTimerDialTone::warning, TidewellTimerDialTone::neutral};

struct TidewellTimerDialToneStyle {
    platform::ui::Color arc;
    platform::ui::Color timeText;
    platform::ui::Color detailText;
    // What assistive technology calls the phase, such as "Break".
    std::string_view accessibilityName;
};

TidewellTimerDialToneStyle style(TidewellTimerDialTone tone);

// `value` held to 0...`upper`; a value that is not a number counts as 0.
double tidewellClamped(double value, double upper);
// Progress in percent as a fraction of the ring: 0...1, a value that is not a number counting as 0.
double tidewellProgressFraction(double percent);
// The whole number of percent that progress stands for, 0...100, truncated towards zero.
int tidewellWholePercent(double percent);

}  // namespace tidewell
