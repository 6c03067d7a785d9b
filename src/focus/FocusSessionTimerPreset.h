#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tidewell {

// The fixed focus-and-break pairs the focus controls offer (`long_`: `long` is a keyword).
enum class FocusSessionTimerPreset { standard, long_ };

inline constexpr std::array allFocusSessionTimerPresets{FocusSessionTimerPreset::standard,
                                                        FocusSessionTimerPreset::long_};

// Also the preset's identifier.
std::string_view rawValue(FocusSessionTimerPreset preset);
int focusMinutes(FocusSessionTimerPreset preset);
int breakMinutes(FocusSessionTimerPreset preset);
// "25 min focus, 5 min break".
std::string label(FocusSessionTimerPreset preset);

}  // namespace tidewell
