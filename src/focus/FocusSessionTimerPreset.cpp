/*
 * Maps each timer preset to its identifier, its focus and break minutes and a label built from
 * those two numbers.
 */
#include "focus/FocusSessionTimerPreset.h"

#include <fmt/format.h>

namespace tidewell {

std::string_view rawValue(FocusSessionTimerPreset preset) {
    switch (preset) {
        case FocusSessionTimerPreset::standard:
            return "standard";
        case FocusSessionTimerPreset::long_:
            return "long";
    }
    return {};
}

int focusMinutes(FocusSessionTimerPreset preset) {
    return preset == FocusSessionTimerPreset::long_ ? 50 : 25;
}

int breakMinutes(FocusSessionTimerPreset preset) {
    return preset == FocusSessionTimerPreset::long_ ? 10 : 5;
}

std::string label(FocusSessionTimerPreset preset) {
    // For long_ this gives "50 min focus, 10 min break"; every other preset gives 25 and 5.
    return fmt::format("{} min focus, {} min break", focusMinutes(preset), breakMinutes(preset));
}

}  // namespace tidewell
