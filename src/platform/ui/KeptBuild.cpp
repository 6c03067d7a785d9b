/*
 * Decides whether a kept node's last build can stand in for the next render, and whether one path
 * lies inside another. `matches` first refuses on the clock, then compares the inputs, the
 * proposed size, the pressed buttons and every environment value.
 */
#include "platform/ui/KeptBuild.h"

#include "platform/ui/View.h"

namespace tidewell::platform::ui {

namespace {

// Every value handed down; the actions count as the same where both are set or both are not.
bool sameEnvironment(const EnvironmentValues& a, const EnvironmentValues& b) {
    return a.font == b.font && a.foregroundColor == b.foregroundColor && a.tint == b.tint &&
           a.accentColor == b.accentColor && a.colorScheme == b.colorScheme && a.isEnabled == b.isEnabled &&
           a.reduceMotion == b.reduceMotion && a.locale == b.locale && a.lineLimit == b.lineLimit &&
           a.minimumScaleFactor == b.minimumScaleFactor && a.truncationMode == b.truncationMode &&
           a.toggleStyle == b.toggleStyle && a.multilineTextAlignment == b.multilineTextAlignment &&
           a.tracking == b.tracking && a.monospacedDigit == b.monospacedDigit && a.scenePhase == b.scenePhase &&
           a.buttonStyle == b.buttonStyle && a.alertStyle == b.alertStyle &&
           static_cast<bool>(a.dismiss) == static_cast<bool>(b.dismiss) &&
           static_cast<bool>(a.submit) == static_cast<bool>(b.submit);
}

}  // namespace

bool KeptBuild::matches(const KeptInputs& newInputs, const EnvironmentValues& newEnvironment, Size newProposed,
                        const std::vector<std::string>& newPressedPaths, Clock::TimePoint now) const {
    // The time checks come first. A timeline whose next render date has come, or content that read
    // a different time, must be rebuilt even when every input is equal.
    if (nextRenderDate && now >= *nextRenderDate) return false;
    if (clockRead && now != *clockRead) return false;
    // Inputs match only when both hold the same `equal`, so values of different kept types are
    // never handed to each other's comparison.
    return inputs->equal == newInputs.equal && inputs->equal(inputs->value, newInputs.value) &&
           proposed == newProposed && pressedPaths == newPressedPaths && sameEnvironment(environment, newEnvironment);
}

bool isWithinPath(std::string_view candidate, std::string_view path) {
    if (!candidate.starts_with(path)) return false;
    if (candidate.size() == path.size()) return true;
    // A child's position, a hook's modifier or a composite's type follows; "root.1" holds "root.1.0", not "root.10".
    const char next = candidate[path.size()];
    // For example, "root.1#viewport" against "root.1" is true, while "root.10" sees '0' after the
    // prefix and is false.
    return next == '.' || next == '#' || next == '<';
}

}  // namespace tidewell::platform::ui
